/*
 * Shows one text in a fixed-size window with an OK button, or passes it to the message sink when
 * one is installed. ShowMessageDialog stores the text in the dialog before DoModal, and
 * OnInitDialog copies it into the label.
 */
#include "ui/DlgMessage.h"

#include "platform/ui/MessageBox.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CDlgMessage::CDlgMessage(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(ProductName());
    setFixedSize(383, 146);
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
    icon->setAlignment(Qt::AlignTop);
    m_pLabel = new QLabel;
    m_pLabel->setWordWrap(true);
    m_pLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The fixed width makes long text wrap within 310 pixels; the dialog does not grow with it.
    m_pLabel->setFixedSize(310, 72);
    row->addWidget(icon);
    row->addWidget(m_pLabel, 1);
    layout->addLayout(row);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok);
    buttons->setCenterButtons(true);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnOK(); });
}

BOOL CDlgMessage::OnInitDialog()
{
    // The label is filled once here, so a later change to m_strMessage does not show.
    m_pLabel->setText(m_strMessage);
    return TRUE;
}

void ShowMessageDialog(const QString& text, QWidget* parent)
{
    if (HasMessageSink()) {
        ShowProductMessage(text, MB_ICONINFORMATION);
        return;
    }
    CDlgMessage dlg(parent);
    dlg.m_strMessage = text;
    dlg.DoModal();
}
