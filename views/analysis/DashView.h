#pragma once
// The "Dash View" tab (tag 57). Its tiles come with the dashboard.

#include "platform/ui/View.h"

class CExchDashView : public CView
{
public:
    const char* ViewClassName() const override { return "CExchDashView"; }
    // Recomputes the scrolling area of the tiles.
    void ResetScrollSize() {}
};
