#pragma once
// CA certificate files that the user names for a server's TLS certificate (the SMTP server of
// report mails, the directory).

#include <QString>

// The file as the program uses it: a relative name is taken in the program folder, so that the
// same file is meant whichever folder the program was started from; empty stays empty.
QString CaCertificateFilePath(const QString& typed);

// Empty when `path` is a readable file with at least one certificate in PEM form, else the
// one-line reason why it cannot serve as a CA certificate file.
QString CaCertificateFileProblem(const QString& path);
