#pragma once
// A long, multi-line error text (a mail server's diagnostic, a deletion's failure) in a
// read-only box that scrolls.

#include "platform/ui/Dialog.h"

class QTextEdit;

class CDlgErrorDispaly : public CDialog
{
public:
    explicit CDlgErrorDispaly(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;
    QString m_strText;

private:
    QTextEdit* m_pText;
};

