/*
 * Drives the scan dialog through its own buttons, with no event loop, and checks what it hands
 * back. Each case initialises a new dialog, makes its clicks, confirms, and compares the scan
 * kind, the start flag and the date text.
 */
#include "ui/ScanDlg.h"

#include <QDateEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

TEST(ScanDlgTest, TheChoicesGiveKindStartAndDate)
{
    struct Case
    {
        const char* what;
        std::function<void(CScan&)> clicks;
        int kind;
        BYTE fromLast;
        QString date;
    };
    const Case cases[] = {
        {"Scan at once", [](CScan&) {}, 1, TRUE, ""},
        {"incremental from the last scan", [](CScan& d) { d.IncrementalScan()->click(); }, 2, TRUE, ""},
        {"incremental from a date",
         [](CScan& d) {
             // Incremental is chosen first because click() does nothing on a disabled button.
             d.IncrementalScan()->click();
             d.FromDate()->click();
             // A one-digit month and day show the zero padding: 5 March 2013 becomes "2013-03-05".
             d.DatePicker()->setDate(QDate(2013, 3, 5));
         },
         2, FALSE, "2013-03-05"},
        // Back to full and again incremental: "From" stays chosen while the picker is off.
        {"full and incremental again",
         [](CScan& d) {
             d.IncrementalScan()->click();
             d.FromDate()->click();
             d.DatePicker()->setDate(QDate(2024, 12, 31));
             d.FullScan()->click();
             d.IncrementalScan()->click();
         },
         2, FALSE, "2024-12-31"},
    };
    for (const Case& c : cases) {
        // A new dialog per case, so no choice carries over.
        CScan dlg;
        dlg.OnInitDialog();
        EXPECT_FALSE(dlg.DatePicker()->isEnabled()) << c.what;
        c.clicks(dlg);
        dlg.OnScanClicked();
        EXPECT_EQ(dlg.result(), IDOK) << c.what;
        EXPECT_EQ(dlg.m_nScanType, c.kind) << c.what;
        EXPECT_EQ(dlg.m_bFromLastScan, c.fromLast) << c.what;
        EXPECT_EQ(dlg.m_strFromDate, c.date) << c.what;
    }
}
