#pragma once
// The "Mailbox Folders" tab (tag 51). Its tree, grid and message pane come with the folder view.

#include "platform/ui/View.h"

class CFolderAnalysisView : public CView
{
public:
    const char* ViewClassName() const override { return "CFolderAnalysisView"; }
};
