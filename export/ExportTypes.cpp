#include "export/ExportTypes.h"

#include "platform/win/ModuleFolder.h"

#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

QString ExportContext::ComputerName() const
{
    return computerName.isEmpty() ? QSysInfo::machineHostName().left(256) : computerName;
}

QString ExportContext::UserName() const
{
    if (!userName.isEmpty())
        return userName;
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name).left(256);
    return QString::fromLocal8Bit(qgetenv("USER")).left(256);
}

QString ExportContext::PictureFolder() const
{
    if (tempFolder.isEmpty())
        return GetPrivateTempFolder();
    return tempFolder.endsWith(u'/') ? tempFolder : tempFolder + u'/';
}

QDateTime ExportContext::CreationTime() const
{
    return creationTime.isValid() ? creationTime : QDateTime::currentDateTime();
}

bool VariantTable::GetItem(int row, int column, QVariant* value) const
{
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size() || !rows[row][column].isValid())
        return false;
    if (value)
        *value = rows[row][column];
    return true;
}
