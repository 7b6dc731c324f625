/*
 * Translates format codes into file patterns, extensions and schedule words, fills unset fields of
 * an export's context with defaults, and reads items of a table held in memory. Each format lookup
 * goes through FormatsOf, so a code is a 1-based position in the list for that kind of report and
 * has no meaning without the chartReport flag. Reordering kFormats would change what stored codes
 * mean.
 */
#include "export/ExportTypes.h"

#include "platform/win/LogonUser.h"
#include "platform/win/ModuleFolder.h"

#include <QSysInfo>


namespace {

// The formats in the order of the type lists: grids use all four, charts all but CSV.
struct FormatName
{
    const char* pattern;
    const char* extension;
    const char* word;
};
const FormatName kFormats[] = {
    {"*.doc", ".doc", "Word"}, {"*.html", ".html", "Html"}, {"*.csv", ".csv", "Csv"}, {"*.pdf", ".pdf", "Pdf"}};

QList<const FormatName*> FormatsOf(bool chartReport)
{
    // The pointers lead into the static kFormats array, so they outlive this list. Leaving out Csv
    // moves Pdf from code 4 for grids to code 3 for charts.
    QList<const FormatName*> list;
    for (const FormatName& f : kFormats)
        if (!chartReport || qstrcmp(f.word, "Csv") != 0)
            list << &f;
    return list;
}

} // namespace

QStringList ExportTypeList(bool chartReport)
{
    QStringList list;
    for (const FormatName* f : FormatsOf(chartReport))
        list << QString::fromLatin1(f->pattern);
    return list;
}

QString ExportFormatExtension(ExportFormat format, bool chartReport)
{
    const QList<const FormatName*> list = FormatsOf(chartReport);
    return format >= 1 && format <= list.size() ? QString::fromLatin1(list[format - 1]->extension) : QString();
}

QString ExportScheduleWord(ExportFormat format, bool chartReport)
{
    const QList<const FormatName*> list = FormatsOf(chartReport);
    return format >= 1 && format <= list.size() ? QString::fromLatin1(list[format - 1]->word) : QString();
}

ExportFormat ExportFormatOfScheduleWord(const QString& word, bool chartReport)
{
    const QList<const FormatName*> list = FormatsOf(chartReport);
    // The comparison is case-sensitive. "Pdf" gives 4 for a grid and 3 for a chart, and "Csv"
    // gives 0 for a chart.
    for (qsizetype i = 0; i < list.size(); ++i)
        if (word == QLatin1String(list[i]->word))
            return static_cast<ExportFormat>(i + 1);
    return 0;
}

QString ExportContext::ComputerName() const
{
    return computerName.isEmpty() ? QSysInfo::machineHostName().left(256) : computerName;
}

QString ExportContext::UserName() const
{
    return userName.isEmpty() ? LogonUserName() : userName;
}

QString ExportContext::PictureFolder() const
{
    if (tempFolder.isEmpty())
        return GetRunTempFolder();
    return tempFolder.endsWith(u'/') ? tempFolder : tempFolder + u'/';
}

QDateTime ExportContext::CreationTime() const
{
    // Without a set time each call reads the clock again, so code that needs a matching date and
    // time must take both from one call.
    return creationTime.isValid() ? creationTime : QDateTime::currentDateTime();
}

bool VariantTable::GetItem(int row, int column, QVariant* value) const
{
    // Rows may differ in length, so the column is checked against the row itself. A null value
    // pointer only asks whether the item exists.
    if (row < 0 || row >= rows.size() || column < 0 || column >= rows[row].size() || !rows[row][column].isValid())
        return false;
    if (value)
        *value = rows[row][column];
    return true;
}
