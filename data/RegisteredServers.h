#pragma once
// The registered servers and the files named after them. A server's name matches its add.bin
// section, the default server's name and the names of its files without regard to case, as
// on the file systems the program was made for: "ex01" finds the section [EX01] and the file
// EX01.bin. What is stored keeps its spelling; nothing is renamed, and a file that is not
// there yet gets the name as given.

#include <QString>
#include <QStringList>

// add.bin in the program folder.
QString RegisteredServersFile();

// Whether two names name the same server.
bool SameServerName(const QString& a, const QString& b);

// The file <folder>/<prefix><server><suffix>: the entry of the folder whose name is that
// without regard to case, else that name. Empty for a server name that would lead out of the
// folder (a path separator, "." or "..", nothing at all).
QString ServerFilePath(const QString& folder, const QString& prefix, const QString& server, const QString& suffix);

// A registered server's settings file, <program folder><server>.bin, found the same way.
QString ServerSettingsPath(const QString& server);
