#pragma once
// The main view: the seven category tabs of the main window under the server bar.

#include "app/CommonBaseView.h"

class CMorvikTessarinView : public CCommonBaseView
{
public:
    CMorvikTessarinView();
    const char* ViewClassName() const override { return "CMorvikTessarinView"; }
    int OnCreate() override;
};
