#pragma once
// Stand-in for the per-user registry: values under key paths, kept in the UTF-16 INI file
// "Registry.ini" in the program folder, one section per key path. Tessarin and Volmira
// read and write the same file.

#include <QString>

// The product's key; the kit's workspace values live below it.
QString ProductRegistryKey();   // "Software\Tolvane Tessarin"
QString WorkspaceRegistryKey(); // the key of the workspace values ("ApplicationLook")
QString SettingsRegistryKey();  // the key of the program's own settings

int GetRegistryInt(const QString& key, const QString& name, int defaultValue);
bool WriteRegistryInt(const QString& key, const QString& name, int value);
QString GetRegistryString(const QString& key, const QString& name, const QString& defaultValue = {});
bool WriteRegistryString(const QString& key, const QString& name, const QString& value);

// A run that nobody watches changes no setting: while settings are kept unchanged, the writes
// above store nothing (and answer done, there being nothing to fail). The program keeps them
// so for the whole of a scheduled run, whatever its windows store as they close.
void KeepSettingsUnchanged(bool keep);
