/*
 * Builds the scan choice dialog and turns its radio buttons into the three result fields. The
 * constructor creates and connects the controls, OnInitDialog sets the starting state, and the
 * handlers of the radio buttons mainly decide which start controls are enabled. The results are
 * written in one place, OnScanClicked, so cancelling leaves them as they were.
 */
#include "ui/ScanDlg.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

CScan::CScan(QWidget* parent) : CDialog(parent)
{
    setWindowTitle(QStringLiteral("Scan"));
    setMinimumWidth(380);
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral(
        "Scanning of exchange server imports log files and information store informations.It updates database with "
        "incremental or full imports of log files and information store informations."));
    text->setWordWrap(true);
    layout->addWidget(text);

    auto* typeBox = new QGroupBox(QStringLiteral("Scan Type"));
    auto* typeLayout = new QVBoxLayout(typeBox);
    m_pFull = new QRadioButton(QStringLiteral("Full Scan"));
    m_pIncremental = new QRadioButton(QStringLiteral("Incremental Scan"));
    typeLayout->addWidget(m_pFull);
    typeLayout->addWidget(m_pIncremental);
    auto* fromBox = new QGroupBox;
    auto* fromLayout = new QGridLayout(fromBox);
    m_pFromLast = new QRadioButton(QStringLiteral("From Last Scan"));
    m_pFromDate = new QRadioButton(QStringLiteral("From"));
    m_pDate = new QDateEdit(QDate::currentDate());
    m_pDate->setCalendarPopup(true);
    fromLayout->addWidget(m_pFromLast, 0, 0, 1, 2);
    fromLayout->addWidget(m_pFromDate, 1, 0);
    fromLayout->addWidget(m_pDate, 1, 1);
    typeLayout->addWidget(fromBox);
    layout->addWidget(typeBox);
    // Two separate pairs: each keeps one choice.
    auto* types = new QButtonGroup(this);
    types->addButton(m_pFull);
    types->addButton(m_pIncremental);
    auto* starts = new QButtonGroup(this);
    starts->addButton(m_pFromLast);
    starts->addButton(m_pFromDate);

    auto* buttons = new QDialogButtonBox;
    QPushButton* scan = buttons->addButton(QStringLiteral("Scan"), QDialogButtonBox::AcceptRole);
    scan->setDefault(true);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);

    // clicked comes from the user and not from setChecked, so the handlers can check buttons
    // without setting each other off, and OnInitDialog has to set the enabled states itself.
    QObject::connect(m_pFull, &QRadioButton::clicked, this, [this]() { OnFullScanClicked(); });
    QObject::connect(m_pIncremental, &QRadioButton::clicked, this, [this]() { OnIncrementalScanClicked(); });
    QObject::connect(m_pFromLast, &QRadioButton::clicked, this, [this]() { OnFromLastScanClicked(); });
    QObject::connect(m_pFromDate, &QRadioButton::clicked, this, [this]() { OnFromDateClicked(); });
    // Taken from the button itself rather than from the box's accepted signal: OnScanClicked fills
    // the results and then closes the dialog.
    QObject::connect(scan, &QPushButton::clicked, this, [this]() { OnScanClicked(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this]() { OnCancel(); });
}

BOOL CScan::OnInitDialog()
{
    m_pFull->setChecked(true);
    // Checked although disabled, so that a start is already chosen when the user turns to the
    // incremental scan.
    m_pFromLast->setChecked(true);
    m_pFromLast->setEnabled(false);
    m_pFromDate->setEnabled(false);
    m_pDate->setEnabled(false);
    return TRUE;
}

void CScan::OnFullScanClicked()
{
    m_pFull->setChecked(true);
    m_pFromLast->setEnabled(false);
    m_pFromDate->setEnabled(false);
    m_pDate->setEnabled(false);
}

void CScan::OnIncrementalScanClicked()
{
    m_pIncremental->setChecked(true);
    m_pFromLast->setEnabled(true);
    m_pFromDate->setEnabled(true);
    m_pDate->setEnabled(false);
}

void CScan::OnFromLastScanClicked()
{
    m_pDate->setEnabled(false);
}

void CScan::OnFromDateClicked()
{
    m_pDate->setEnabled(true);
}

void CScan::OnScanClicked()
{
    // A full scan leaves the date and the last-scan flag untouched, so they mean something only
    // when the type is 2.
    if (m_pFull->isChecked()) {
        m_nScanType = 1;
    } else {
        m_nScanType = 2;
        if (m_pFromLast->isChecked()) {
            m_bFromLastScan = TRUE;
        } else if (m_pFromDate->isChecked()) {
            // Month and day are padded to two digits, so 5 March 2024 gives "2024-03-05". An
            // invalid date leaves the string unchanged, while the flag still becomes FALSE.
            const QDate day = m_pDate->date();
            if (day.isValid())
                m_strFromDate = QStringLiteral("%1-%2-%3")
                                    .arg(day.year())
                                    .arg(day.month(), 2, 10, QLatin1Char('0'))
                                    .arg(day.day(), 2, 10, QLatin1Char('0'));
            m_bFromLastScan = FALSE;
        }
    }
    // Comes last, since the caller reads the results once the dialog has closed.
    OnOK();
}
