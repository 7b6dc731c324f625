#pragma once
// The main view: the seven category tabs of the main window under the server bar.

#include "views/CommonBaseView.h"

class CDlgTopServer;

class CMorvikTessarinView : public CCommonBaseView
{
public:
    CMorvikTessarinView();
    const char* ViewClassName() const override { return "CMorvikTessarinView"; }
    int OnCreate() override;
    CDlgTopServer* GetServerBar() const { return m_pTopServer; }

private:
    CDlgTopServer* m_pTopServer = nullptr;
};
