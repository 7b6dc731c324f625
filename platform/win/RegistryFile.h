#pragma once
// The registry file itself: "Registry.ini" as users write it has one section per key path
// ("[Software\Tolvane Tessarin\Settings]"); sections named with the hive in front
// ("[HKEY_CURRENT_USER\Software\...]"), as earlier versions wrote them, are read too, and the
// program writes the first form.

#include <QByteArray>
#include <QString>

class CIniFile;

// The registry file of the program folder.
QString RegistryFilePath();

// What keeps a registry file from being read: empty when it holds a section of the product's
// key (in either form); otherwise the one line that the first read writes to standard error.
QString RegistryFileProblem(const CIniFile& ini, const QByteArray& bytes);
