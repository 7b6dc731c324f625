#pragma once
// What the wizard pages share of the library: its folder, where the settings files are
// written, and the look of the wizard.

#include <QString>

namespace volmira {

// The folder of the Volmira library itself, with a trailing separator; TESSARIN_HOME names
// the folder instead when it is set, as it does for the program, so both use one folder.
QString GetModuleFolder();

// Installs the look of a look command (210 to 218, anything else the 2007 look), under the
// wait cursor.
void ApplyApplicationLook(int lookId);

// The stored look ("ApplicationLook" of the workspace values, 0 when none is stored).
int StoredApplicationLook();

} // namespace volmira
