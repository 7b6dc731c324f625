#pragma once
// What the grid tests share: a parent window that records the grid's notices, and a report
// laid out the way the report builders lay one out.

#include "gridctrl/GridCtrl.h"
#include "support/QtPrinters.h"

#include <QString>
#include <QWidget>

#include <memory>
#include <ostream>
#include <vector>

// The grid's parent: keeps every WM_NOTIFY code with its cell and counts the WM_COMMAND
// posts; answers the label-edit notices with a value the test chooses.
class GridHost : public CWndT<QWidget>
{
public:
    GridHost();

    struct Notice
    {
        UINT code;
        int row;
        int col;
    };
    std::vector<Notice> notices;
    int commands = 0;
    LRESULT beginEditAnswer = 0;
    LRESULT endEditAnswer = 0;

    int Count(UINT code) const;
    const Notice* Last(UINT code) const;
    void Clear() { notices.clear(); commands = 0; }
};

// A grid created in a shown host, configured as the report view configures it.
struct ReportGridFixture
{
    ReportGridFixture(int width = 640, int height = 420);
    ~ReportGridFixture();
    std::unique_ptr<GridHost> host;
    CGridCtrl* grid = nullptr; // owned by the host
};

// The rows of the sample report.
struct SampleReport
{
    static constexpr int kTitleRow = 2;
    static constexpr int kSectionRow = 4;
    static constexpr int kHeadingRow = 5;
    static constexpr int kFirstBodyRow = 6;
    static constexpr int kWrappedRow = 7; // column 1 holds a text broken over three lines
    static inline const QString kTitle = QStringLiteral("Users' Details");
    static inline const QString kSection = QStringLiteral("Organizational unit: Sales and Marketing Department");
    static inline const QString kLongText =
        QStringLiteral("CN=Alice Example,OU=Sales,OU=Europe,DC=corp,DC=example,DC=com"); // 61 characters
    int bodyRows = 0;
    int closingRow = -1;
};

// Lays out a report as the builders do: columns 0..3 of widths 0, 300, 80, 180 with column 0
// and row 0 hidden, a merged centred title, a merged section heading, a grey bold heading
// row, body rows (one with a wrapped text, one group heading in blue) and a closing line.
SampleReport BuildSampleReport(CGridCtrl& grid, int bodyRows = 6);

// The view's grid reset: columns, no rows beyond the fixed ones, then the row count, with
// column 0 and row 0 hidden.
void ResetReportGrid(CGridCtrl& grid, int rows, int cols);

// A plain table of 20-pixel rows and 90-pixel columns holding "r<row>c<col>", with column 0
// and row 0 hidden as in the reports.
void FillPlainTable(CGridCtrl& grid, int rows, int cols);

// The centre of a cell in the grid's client area.
QPoint CentreOf(CGridCtrl& grid, int row, int col);

// A report header as the main frame fills it for a built-in report.
ReportHeader SampleHeader();

// Where tests leave pictures and PDFs for a person to look at.
QString TestOutputFolder();
