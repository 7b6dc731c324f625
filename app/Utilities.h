#pragma once
// The shared routines of the program, and the two that need the current server or the
// program's bitmaps: the directory server of the current server's settings file and the
// 16 x 16 image lists.

#include "data/Utilities.h"
#include "platform/ui/ErrorBoxes.h"
#include "platform/win/ErrorText.h"

#include <QString>

class CImageList;

// The directory server named on line 2 of the current server's settings file; out stays as
// it was when the file cannot be opened. Always 1.
int ReadDirectoryServerName(QString& out);

// A 16 x 16 image list from a bitmap resource, white transparent.
BOOL CreateImageList16(CImageList& list, UINT bitmapId);
