#pragma once
// The "Schedule" tab (tag 53). Its schedule list comes with the scheduling part.

#include "platform/ui/View.h"

class CCurrentSettingView : public CView
{
public:
    const char* ViewClassName() const override { return "CCurrentSettingView"; }
};
