#pragma once
// The About box of the Help menu.

#include "platform/ui/Dialog.h"

class QLabel;

class CAboutDlg : public CDialog
{
public:
    explicit CAboutDlg(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    void OnEula();
    void OnOtherProducts();

    QLabel* NameLabel() const { return m_pName; }

private:
    QLabel* m_pName;
};
