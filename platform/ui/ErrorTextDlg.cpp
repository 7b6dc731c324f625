/*
 * Shows a given text in a scrolling read-only editor with OK and Cancel buttons, which end the
 * dialog through OnOK and OnCancel.
 */
#include "platform/ui/ErrorTextDlg.h"

#include <QDialogButtonBox>
#include <QTextEdit>
#include <QVBoxLayout>

CDlgErrorDispaly::CDlgErrorDispaly(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Tolvane Tessarin"));
    resize(474, 292);
    auto* layout = new QVBoxLayout(this);
    m_pText = new QTextEdit;
    m_pText->setReadOnly(true);
    m_pText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(m_pText);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnOK(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this]() { OnCancel(); });
}

BOOL CDlgErrorDispaly::OnInitDialog()
{
    // Read once, as the dialog first starts, so m_strText must be set before DoModal. As plain
    // text, any markup in it shows as characters.
    m_pText->setPlainText(m_strText);
    return TRUE;
}
