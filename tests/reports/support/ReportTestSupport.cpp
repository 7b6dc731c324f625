/*
 * Lets report tests run a builder without the real program and judge the grid it fills as plain
 * text. FakeReportHost answers from its public members and logs or counts the calls handled here,
 * DirectoryReportFixture::Run gives a builder pointers to the fixture's own state, and DumpGrid
 * turns the filled grid into lines that SameTable compares. SetUp rebuilds host, settings, filter,
 * home and grid, so nothing one test changes in them reaches the next.
 */
#include "reports/support/ReportTestSupport.h"

#include "gridctrl/GridCell.h"

void FakeReportHost::SetReportHeader(int reportId, int viewTag)
{
    calls << QStringLiteral("header %1 %2").arg(reportId).arg(viewTag);
}

bool FakeReportHost::EnsureConnection()
{
    calls << QStringLiteral("connect");
    return connects;
}

void FakeReportHost::StoreConnectionSettings(const ServerSettings& settings)
{
    calls << QStringLiteral("store ") + settings.GetSqlServerName();
}

bool FakeReportHost::ReadServerSettings(ServerSettings& settings)
{
    calls << QStringLiteral("read settings");
    if (!settingsReadable)
        return false;
    settings = settingsFile;
    // Set after the copy, which would otherwise bring over the flag of settingsFile. When
    // settingsReadable is false the caller's settings stay untouched.
    settings.m_bLoaded = true;
    return true;
}

bool FakeReportHost::CheckServerSettings()
{
    calls << QStringLiteral("check settings");
    return settingsChecked;
}

void FakeReportHost::PumpMessages()
{
    // Pumps are counted apart from calls, so an expected call list does not depend on how often a
    // builder pumps.
    ++pumps;
    if (onPump)
        onPump();
}

namespace {

// The marks come in a fixed order, which expected tables must follow: font, grey, blue, heading,
// merge, centred. A bold merged title could read "{16/700,grey,m0-3}".
QString CellStyle(CGridCtrl& grid, const CGridCellBase* cell)
{
    QStringList style;
    const LOGFONTW* font = cell->GetFont();
    // A cell given its own font of 13/400 prints nothing, the same as a cell left on the default
    // font.
    if (font != nullptr && !cell->IsDefaultFont() && !(font->lfHeight == 13 && font->lfWeight == 400))
        style << QStringLiteral("%1/%2").arg(font->lfHeight).arg(font->lfWeight);
    if (cell->GetBackClr() == RGB(224, 224, 224))
        style << QStringLiteral("grey");
    if (cell->GetTextClr() == kGroupHeadingColour)
        style << QStringLiteral("blue");
    if (cell->GetTag() == QLatin1String("Set"))
        style << QStringLiteral("H%1").arg(cell->GetData());
    if (cell->IsMergeOwner()) {
        const CellRange r = cell->GetMergeRange();
        style << QStringLiteral("m%1-%2").arg(r.minCol).arg(r.maxCol);
    }
    if (cell->GetFormat() & DT_CENTER)
        style << QStringLiteral("c");
    Q_UNUSED(grid);
    return style.isEmpty() ? QString() : QStringLiteral("{") + style.join(QLatin1Char(',')) + QLatin1Char('}');
}

} // namespace

QStringList DumpGrid(CGridCtrl& grid)
{
    QStringList lines;
    const int defaultHeight = grid.GetDefaultCell(FALSE, FALSE)->GetHeight();
    for (int row = 2; row < grid.GetRowCount(); ++row) {
        QString line = QString::number(row) + QLatin1Char(':');
        for (int col = 0; col < grid.GetColumnCount(); ++col) {
            const CGridCellBase* cell = grid.GetCell(row, col);
            // Cells hidden under a merge are skipped; their owner shows the span, so columns 0 to
            // 3 merged appear once, as "m0-3".
            if (cell == nullptr || cell->IsCoveredCell())
                continue;
            QString text = cell->GetText();
            text.replace(QStringLiteral("\r\n"), QStringLiteral("/"));
            const QString style = CellStyle(grid, cell);
            if (text.isEmpty() && style.isEmpty())
                continue;
            // Text and style go in with one arg call, so a cell text such as "100%3" is not taken
            // for a placeholder.
            line += QStringLiteral(" | %1=%2%3").arg(col).arg(text, style);
        }
        if (grid.GetRowHeight(row) != defaultHeight)
            line += QStringLiteral(" h=%1").arg(grid.GetRowHeight(row));
        lines << line;
    }
    return lines;
}

::testing::AssertionResult SameTable(const QStringList& actual, const QStringList& expected)
{
    if (actual == expected)
        return ::testing::AssertionSuccess();
    auto result = ::testing::AssertionFailure();
    const qsizetype n = std::max(actual.size(), expected.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QString a = actual.value(i, QStringLiteral("<none>"));
        const QString e = expected.value(i, QStringLiteral("<none>"));
        result << (a == e ? "   " : "!! ") << a.toStdString();
        if (a != e)
            result << "\n   expected: " << e.toStdString();
        result << "\n";
    }
    return result;
}

// ---- the directory fixture ----------------------------------------------------------------

#include "data/CancelFlag.h"
#include "support/TestHome.h"

DirectoryReportFixture::DirectoryReportFixture() = default;
DirectoryReportFixture::~DirectoryReportFixture() = default;

QString DirectoryReportFixture::FixturePath()
{
    return QStringLiteral(TSN_REPORTS_LDIF);
}

void DirectoryReportFixture::SetUp()
{
    // The cancel flag is global and outlives the fixture, so it is cleared both here and in
    // TearDown.
    g_bCancelRequested = false;
    m_host = FakeReportHost();
    m_settings = ServerSettings();
    m_filter = CFilter();
    m_home = std::make_unique<TestHome>();
    // The database files of EX1's stores on its administrative shares (Elsewhere Store's
    // F: drive is not there).
    for (const char* file : {"Shares/EX1/C$/Data/Mailbox Store.edb", "Shares/EX1/C$/Data/Mail+Store.edb",
                             "Shares/EX1/D$/Exchange/Long.edb", "Shares/EX1/E$/Archive/Archive Database.edb"})
        m_home->WriteFile(QString::fromLatin1(file), "edb");
    m_settings.m_bLoaded = true;
    m_settings.m_strDirectoryServer = FixturePath();
    m_settings.m_strDomainUserName = QStringLiteral("aarcher");
    m_settings.m_strDomainUserPassword = QStringLiteral("Ann-Pass-1");
    m_settings.m_strExchangeServerName = QStringLiteral("EX1");
    m_window = std::make_unique<QWidget>();
    m_window->resize(900, 700);
    // Nothing here deletes the grid directly: the window is passed as its parent. Do not use
    // m_grid once TearDown has reset the window.
    m_grid = new CGridCtrl();
    m_grid->Create(QRect(0, 0, 900, 700), m_window.get());
}

void DirectoryReportFixture::TearDown()
{
    g_bCancelRequested = false;
    m_window.reset();
    m_home.reset();
}

// The request points into the fixture, so tests can see what a builder changes in filter or
// settings. No record set is assigned.
ReportRequest DirectoryReportFixture::Request(int reportId)
{
    ReportRequest r;
    r.reportId = reportId;
    r.grid = m_grid;
    r.settings = &m_settings;
    r.filter = &m_filter;
    r.host = &m_host;
    return r;
}

bool DirectoryReportFixture::Run(GridReportBuilder builder, int reportId, CErrorInfo& error)
{
    return builder(error, Request(reportId));
}
