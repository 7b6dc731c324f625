#pragma once
// The shared routines of the program, and the one that needs the current server: the
// directory server of the current server's settings file.

#include "data/Utilities.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/win/ErrorText.h"

#include <QString>

// The directory server named on line 2 of the current server's settings file; out stays as
// it was when the file cannot be opened. Always 1.
int ReadDirectoryServerName(QString& out);
