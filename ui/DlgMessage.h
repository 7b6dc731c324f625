#pragma once
// A message too long or too technical for the message box: the product's caption, an icon,
// a wrapped text and OK. The text is set between construction and DoModal.

#include "platform/ui/Dialog.h"

class QLabel;

class CDlgMessage : public CDialog
{
public:
    explicit CDlgMessage(QWidget* parent = nullptr);
    BOOL OnInitDialog() override;

    QString m_strMessage;
    QLabel* MessageLabel() const { return m_pLabel; }

private:
    QLabel* m_pLabel;
};

// Shows the text in the message dialog. A scheduled run (a message sink is installed) hands the
// text to the sink instead, so that nobody has to close a window.
void ShowMessageDialog(const QString& text, QWidget* parent = nullptr);
