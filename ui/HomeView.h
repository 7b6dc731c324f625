#pragma once
// The "Settings" tab (tag 54). Its server panel and home page come with their own parts.

#include "platform/ui/View.h"

class CHomeView : public CView
{
public:
    const char* ViewClassName() const override { return "CHomeView"; }
};
