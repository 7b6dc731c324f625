/*
 * Turns a typed certificate name into a full path and tests whether the file there can be used,
 * giving the result as text to show.
 */
#include "platform/win/CertificateFile.h"

#include "platform/win/ModuleFolder.h"

#include <QDir>
#include <QFile>
#include <QSslCertificate>

QString CaCertificateFilePath(const QString& typed)
{
    const QString name = typed.trimmed();
    // absoluteFilePath leaves a name that is already absolute as it is.
    return name.isEmpty() ? QString() : QDir(GetModuleFolder()).absoluteFilePath(name);
}

QString CaCertificateFileProblem(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("The CA certificate file \"%1\" cannot be read.").arg(path);
    if (QSslCertificate::fromDevice(&file, QSsl::Pem).isEmpty())
        return QStringLiteral("The file \"%1\" holds no certificate in PEM form.").arg(path);
    return QString();
}
