#pragma once
// What the views, tab strips and bars of the main window ask of the program around them:
// the main frame as the target of their messages and commands, the current server and its
// last scan, and the registry of views by tag. The application hands one to the main view,
// and every tab host passes it on to the views it creates.

#include "platform/win/WindowMessages.h"

#include <QString>

class CView;

class IViewHost
{
public:
    virtual ~IViewHost() = default;

    // The main frame, which takes the views' messages; null while there is none.
    virtual CMsgWnd* FrameWindow() = 0;
    // The frame's commands that the tab strip's buttons run.
    virtual void SaveReport() = 0;
    virtual void PrintReport() = 0;
    virtual void ChangeFilter() = 0;
    virtual void RegisterServer() = 0;

    // The current Exchange server, empty when none is registered.
    virtual QString CurrentServer() const = 0;
    // The text of the current server's last scan ("Never" or empty before the first).
    virtual QString LastScanText() const = 0;

    // The view registry: views by tag, first registration wins.
    virtual void RegisterView(CView* view, int tag) = 0;
    virtual CView* FindView(int tag) const = 0;
};
