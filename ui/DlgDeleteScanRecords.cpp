/*
 * Asks which records to delete and passes the choice to the frame, which does the work.
 * OnInitDialog preselects the date range, and clicks on the two radio buttons switch the date
 * fields through EnableDates. OnBnClickedOk then runs in a fixed order: connection, range check,
 * question, deletion, refresh. Each early return in it leaves the dialog open for another try.
 */
#include "ui/DlgDeleteScanRecords.h"

#include "data/FrameServices.h"
#include "platform/ui/MessageBox.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {
// The wait cursor for the length of the OK step.
struct WaitCursor
{
    // Qt stacks override cursors, so each set needs exactly one restore. Tying the pair to a local
    // object's lifetime covers every return in OnBnClickedOk.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

// Widgets are created without a parent; the layouts installed on the dialog make it their parent,
// so it deletes them. Sharing that parent also makes the two radio buttons exclude each other.
CDlgDeleteScanRecords::CDlgDeleteScanRecords(IMainFrame& frame, QWidget* parent) : CDialog(parent), m_frame(frame)
{
    setWindowTitle(QStringLiteral("Delete Records"));
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel(QStringLiteral(
        "You can manage database by removing old and useless data by removing old records.You can delete all records "
        "or you can select the date duration for which you want to delete records."));
    text->setWordWrap(true);
    layout->addWidget(text);
    auto* grid = new QGridLayout;
    m_pAll = new QRadioButton(QStringLiteral("Delete All Records :"));
    m_pBetween = new QRadioButton(QStringLiteral("Delete Records Between Dates :"));
    m_pStart = new QDateEdit(QDate::currentDate());
    m_pEnd = new QDateEdit(QDate::currentDate());
    m_pStart->setCalendarPopup(true);
    m_pEnd->setCalendarPopup(true);
    grid->addWidget(m_pAll, 0, 0, 1, 4);
    grid->addWidget(m_pBetween, 1, 0, 1, 4);
    grid->addWidget(new QLabel(QStringLiteral("Sart Date:")), 2, 0);
    grid->addWidget(m_pStart, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("End Date:")), 2, 2);
    grid->addWidget(m_pEnd, 2, 3);
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, this, [this]() { OnBnClickedOk(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, this, [this]() { OnCancel(); });
    // The clicked signal comes from a user's click and not from setChecked, so code that checks a
    // button itself must also call EnableDates.
    QObject::connect(m_pAll, &QRadioButton::clicked, this, [this]() { EnableDates(!m_pAll->isChecked()); });
    QObject::connect(m_pBetween, &QRadioButton::clicked, this, [this]() { EnableDates(m_pBetween->isChecked()); });
}

BOOL CDlgDeleteScanRecords::OnInitDialog()
{
    m_pBetween->setChecked(true);
    EnableDates(true);
    return TRUE;
}

void CDlgDeleteScanRecords::EnableDates(bool on)
{
    m_pStart->setEnabled(on);
    m_pEnd->setEnabled(on);
}

void CDlgDeleteScanRecords::keyPressEvent(QKeyEvent* e)
{
    // Escape never closes the dialog; Cancel and the close box do.
    if (e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    CDialog::keyPressEvent(e);
}

void CDlgDeleteScanRecords::OnBnClickedOk()
{
    WaitCursor wait;
    // Tested before any question, so nobody confirms a deletion that could not start.
    if (!m_frame.EnsureConnection()) {
        ShowProductMessage(
            QStringLiteral("Connection with database failed. Please make sure that database is connected and accessible."),
            MB_ICONINFORMATION);
        return;
    }
    if (m_pAll->isChecked()) {
        if (ShowProductMessage(QStringLiteral("Are you sure you want to delete all records?"), MB_YESNO | MB_ICONQUESTION) !=
            IDYES)
            return;
        // Mode 1 carries no range, hence the two null date-times; mode 2 below passes real ones.
        // The refresh runs only when the frame reports success.
        if (m_frame.DeleteScanRecords(1, QDateTime(), QDateTime()))
            m_frame.OnRefresh();
    } else if (m_pBetween->isChecked()) {
        // The range covers whole days: choosing 5 May in both fields gives 5 May 00:00:00 to 5 May
        // 23:59:59, so a single day passes the check below. A start of 5 May with an end of 3 May
        // is refused.
        const QDateTime start(m_pStart->date(), QTime(0, 0, 0));
        const QDateTime end(m_pEnd->date(), QTime(23, 59, 59));
        if (start.isValid() && end.isValid() && start > end) {
            ShowProductMessage(
                QStringLiteral("Please select valid date range. End date can not be lesser then the Start date."),
                MB_ICONERROR);
            return;
        }
        if (ShowProductMessage(QStringLiteral("Are you sure you want to delete all records for selected time period ?"),
                               MB_YESNO | MB_ICONQUESTION) != IDYES)
            return;
        if (m_frame.DeleteScanRecords(2, start, end))
            m_frame.OnRefresh();
    }
    // Reached after either kind of deletion, whatever DeleteScanRecords returned.
    EndDialog(IDOK);
}
