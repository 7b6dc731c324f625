#pragma once
// The "General Reports" tab (tag 56). Its report tree and report views come with the
// built-in report views.

#include "platform/ui/View.h"

class CBuiltinReportsView : public CView
{
public:
    const char* ViewClassName() const override { return "CBuiltinReportsView"; }
    // The id of the report selected in the catalogue, 0 when none.
    int GetSelectedReportId() const { return m_nSelectedReport; }

private:
    int m_nSelectedReport = 0;
};
