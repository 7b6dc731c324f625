#include "app/Utilities.h"

#include "app/CurrentServer.h"
#include "data/ServerSettings.h"
#include "platform/ui/ImageList.h"
#include "scan/ServerSettingsReader.h"

int ReadDirectoryServerName(QString& out)
{
    ServerSettings file;
    if (ReadServerSettingsFile(file, CurrentServerSettingsPath()))
        out = file.GetDirectoryServer();
    return 1;
}

BOOL CreateImageList16(CImageList& list, UINT bitmapId)
{
    if (!list.Create(16, 16))
        return FALSE;
    list.Add(LoadBitmapResource(bitmapId), Qt::white);
    return TRUE;
}
