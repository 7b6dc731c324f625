#pragma once
// The start of "at logon" tasks: an XDG autostart entry that the desktop session runs when the
// user logs on, "<launcher> --logon <program folder>", which starts the folder's items that
// have a logon trigger. One entry per program folder, in $XDG_CONFIG_HOME/autostart/ (else
// ~/.config/autostart/); it lives as long as the store holds an item with a logon trigger,
// like the crontab line. A session without a desktop (a server reached over ssh) runs no
// autostart entries: there such tasks never start.

#include "platform/win/SystemErrors.h"

#include <QString>

// The entry's file for the program folder.
QString LogonEntryPath(const QString& programFolder);
// The entry's text: the launcher and the folder quoted for the entry's Exec key. Empty when a
// path holds a control character.
QString LogonEntryText(const QString& launcher, const QString& programFolder);

// Writes the entry (for the launcher beside the running program) unless it is there as it
// should be. S_OK, or the HRESULT of the failure to write it.
HRESULT EnsureLogonEntry(const QString& programFolder);
// Removes the entry; S_OK also when there was none.
HRESULT RemoveLogonEntry(const QString& programFolder);
