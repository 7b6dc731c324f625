#pragma once
// What the filter sheets and the Filter command need of the main frame: its current filter, the
// current server's settings and directory, the window the sheets belong to, the registry of
// views by tag, the current view, and the selected report of General Reports. The frame
// implements it and hands itself to BuildFilterSheet and ShowViewFilterSheet.

#include "data/Filter.h"
#include "data/ServerSettings.h"

#include <QString>

class CView;
class QWidget;

class IFilterHost
{
public:
    virtual ~IFilterHost() = default;

    // The filter every report and analysis query reads.
    virtual CFilter& CurrentFilter() = 0;
    // The current server's settings: its Exchange server name and domain account.
    virtual const ServerSettings& CurrentServerSettings() = 0;
    // The directory server the user page reads (the current server's settings file, line 2).
    virtual QString DirectoryServerName() = 0;
    // The program's current domain name, which prefixes the directory login.
    virtual QString CurrentDomainName() = 0;
    // The window the sheets are modal over.
    virtual QWidget* SheetParent() = 0;

    // The view registered under a tag, or null.
    virtual CView* FindTagView(int tag) = 0;
    virtual CView* CurrentView() = 0;
    // Makes the view and the tag the frame's current view and current view tag.
    virtual void SetCurrentView(CView* view, int tag) = 0;
    // The id of the report selected in General Reports, which that view writes when it answers
    // UWM_FILTER_QUERY.
    virtual int SelectedReportId() = 0;
    virtual void SetSelectedReportId(int id) = 0;
};
