/*
 * Builds the About box in two stages: the constructor creates the widgets and wires the three
 * buttons, and OnInitDialog fills in the product name, which the label and the window title share.
 * The button handlers either show the licence text in a modal viewer or hand a web address to the
 * desktop. The links in the form need no handler, because their labels open them directly.
 */
#include "app/AboutDlg.h"

#include "app/HelpViewer.h"

#include "platform/ui/MessageBox.h"
#include "platform/win/ModuleFolder.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QUrl>
#include <QVBoxLayout>

namespace {
const char* const kWebsite = "https://www.tolvane.example/";
const char* const kSupport = "support@tolvane.example";
const char* const kSales = "sales@tolvane.example";
const char* const kProducts = "https://www.tolvane.example/products/";

// Both parts are escaped before they enter the markup, so a target holding "&" is written as
// "&amp;" and cannot break the tag. The label belongs to the parent widget, which deletes it.
QLabel* Link(const QString& target, const QString& text, QWidget* parent)
{
    auto* l = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toHtmlEscaped(), text.toHtmlEscaped()), parent);
    // Without this a click would only emit linkActivated, to which nothing here is connected.
    l->setOpenExternalLinks(true);
    return l;
}
} // namespace

CAboutDlg::CAboutDlg(QWidget* parent) : CDialog(parent)
{
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    top->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout();
    // Kept as a member because its text is set only in OnInitDialog; until then the label is
    // empty.
    m_pName = new QLabel(this);
    // Starting from the label's own font changes the weight alone and keeps the family and size of
    // the platform.
    QFont semibold = m_pName->font();
    semibold.setWeight(QFont::DemiBold);
    m_pName->setFont(semibold);
    texts->addWidget(m_pName);
    texts->addWidget(new QLabel(QStringLiteral("Copyright (C) 2009-2026 Tolvane. All rights reserved."), this));
    texts->addWidget(new QLabel(QStringLiteral("Version 13.05.01"), this));
    texts->addWidget(new QLabel(QStringLiteral("Build Number: 8053"), this));
    top->addLayout(texts, 1);
    layout->addLayout(top);

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Company Website:"), Link(QString::fromLatin1(kWebsite), QString::fromLatin1(kWebsite), this));
    form->addRow(QStringLiteral("Support Email:"), Link(QStringLiteral("mailto:") + QLatin1String(kSupport), QString::fromLatin1(kSupport), this));
    form->addRow(QStringLiteral("Sales Email:"), Link(QStringLiteral("mailto:") + QLatin1String(kSales), QString::fromLatin1(kSales), this));
    auto* warning = new QLabel(QStringLiteral("This computer program is protected by copyright law and international treaties. "
                                              "Copying or distributing this program, or any part of it, without permission "
                                              "may result in civil and criminal penalties."), this);
    // Unwrapped, the whole warning would be one line and force the dialog to that width.
    warning->setWordWrap(true);
    form->addRow(QStringLiteral("Warning:"), warning);
    layout->addLayout(form);

    auto* buttons = new QDialogButtonBox(this);
    // The action role neither accepts nor rejects the dialog, so the box stays open after EULA or
    // Other Products.
    QPushButton* eula = buttons->addButton(QStringLiteral("EULA"), QDialogButtonBox::ActionRole);
    QPushButton* other = buttons->addButton(QStringLiteral("Other Products"), QDialogButtonBox::ActionRole);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    ok->setDefault(true);
    QObject::connect(eula, &QPushButton::clicked, this, [this]() { OnEula(); });
    QObject::connect(other, &QPushButton::clicked, this, [this]() { OnOtherProducts(); });
    // OK is wired to the button itself, not to the accepted signal of the button box; OnOK comes
    // from the base class.
    QObject::connect(ok, &QPushButton::clicked, this, [this]() { OnOK(); });
    layout->addWidget(buttons);
}

BOOL CAboutDlg::OnInitDialog()
{
    m_pName->setText(ProductName());
    setWindowTitle(QStringLiteral("About %1").arg(ProductName()));
    return TRUE;
}

void CAboutDlg::OnEula()
{
    // Without the licence file beside the program nothing is shown.
    const QString file = FindShippedFile(LicenseFileName());
    if (file.isEmpty())
        return;
    // The viewer can live on the stack because DoModal returns only after it has been closed. When
    // Open fails, no window appears.
    CHelpViewer viewer(this);
    if (viewer.Open(file))
        viewer.DoModal();
}

void CAboutDlg::OnOtherProducts()
{
    QDesktopServices::openUrl(QUrl(QString::fromLatin1(kProducts)));
}
