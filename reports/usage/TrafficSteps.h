#pragma once
// What the builders over the message-tracking and web-mail tables share: the report period
// as bound bounds, the title with its period, the server's mailbox users and the address ids
// of one, the settings step of the builders that take the server settings, and the grid
// pieces of their blocks (item headings, column headers, section headings, date cells).
//
// Every value that comes from the filter or from an earlier result reaches a statement as a
// bound parameter; the statement texts are the program's own.

#include "data/ReportText.h"
#include "data/TrafficConditions.h"
#include "platform/sqlserver/SqlParam.h"
#include "reports/usage/ReportFrame.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <functional>

struct SqlValueView;

// Event ids of the tracking rows: a message as sent, a message as received.
constexpr int kEventSent = 1027;
constexpr int kEventReceived = 1028;

// The period a report covers: whole days from the start day to the end of the end day, or
// every row.
struct TrafficPeriod : FilterPeriod
{
    // The period arguments of the traffic procedures: "YYYYMMDD 00:00:00.000" of the first
    // day and "YYYYMMDD 23:59:59.000" of the last (the procedures take the whole last day),
    // both empty for every row; unseparated digits, which the procedures' conversion to
    // datetime reads alike in every login language.
    QString ProcedureStart() const;
    QString ProcedureEnd() const;
};
// The 30 days that end on the given day, as filter dates ("M-D-YYYY"): the period of the
// growth charts when the filter covers all dates.
void LastThirtyDays(const QDate& today, QString& start, QString& end);
// The title, and " from <start> to <end>" in the filter's own date texts unless it covers
// all dates.
QString TitleWithPeriod(const QString& title, const CFilter& filter);

// The builders that take the server settings: the directory-server guard (false, no text),
// the cancel test (true) and the set-up wizard offer (false when declined). A value means the
// builder ends with it.
std::optional<bool> CheckSqlReportSettings(const ReportRequest& request);

// The mailbox users of a server (groups left out), in name order: three parallel lists.
struct ServerUsers
{
    QStringList names;
    QStringList addresses;
    QStringList ids;
};
bool ReadServerUsers(CMorvikODBCRecordSet& db, int exchangeId, ServerUsers& out);
// Whether the filter reports on the user: all users, or the name among the selected ones
// (exact, case counts).
bool IsSelectedUser(const CFilter& filter, const QString& name);
// The address ids of a user, as a subquery for "<address column> IN <it>": its markers take
// the Exchange id and the user's EXCHANGE_USER_ID, in that order. Every address of the user
// counts, however many the scans gave it.
QString UserAddressIdsSubquery();
// The four kinds of traffic that the comparison reports count: messages sent to and received
// from Exchange users of the server and Internet addresses.
enum class TrafficType { SentExchange, SentInternet, ReceivedExchange, ReceivedInternet };
// The number of messages of each kind in the period and their total size, by one statement;
// false when it failed (the record set's last error tells why). A sum over no row is 0.
// A sent message is of its recipient's kind, a received one of its sender's when its
// recipient is an Exchange user (and of no kind otherwise).
struct TrafficKindTotals
{
    qint64 count[4] = {};
    qint64 bytes[4] = {};
    qint64 Count(TrafficType t) const { return count[int(t)]; }
    qint64 Bytes(TrafficType t) const { return bytes[int(t)]; }
};
bool ReadTrafficTypeTotals(CMorvikODBCRecordSet& db, int exchangeId, const TrafficPeriod& period,
                           TrafficKindTotals& totals);

// A whole number the engine read, as a number whichever form it holds it in (a text gives its
// leading digits).
qint64 WholeNumber(const SqlValueView& v);

// Dispatches the waiting window messages at most every 50 ms, for loops over many rows where
// a dispatch per row would cost more than the row. Such a row costs hardly more than reading
// the clock, so the clock is read only every 32nd row.
class PeriodicPump
{
public:
    explicit PeriodicPump(IReportHost& host) : m_host(host) { m_timer.start(); }
    void Tick()
    {
        if (++m_rows < kRowsPerLook)
            return;
        m_rows = 0;
        if (m_timer.elapsed() < 50)
            return;
        m_host.PumpMessages();
        m_timer.restart();
    }

private:
    static constexpr int kRowsPerLook = 32;
    IReportHost& m_host;
    QElapsedTimer m_timer;
    int m_rows = 0;
};

// ---- grid pieces ---------------------------------------------------------------------------

// The item heading of a user block: merged over columns 0 to lastColumn, Tahoma 17/700 in the
// heading colour, wrapped as WriteWrappedCell does, heading mark 3.
void WriteItemHeading(CGridCtrl* grid, int row, int lastColumn, const QString& text, int charsPerLine,
                      int lineHeight, int heightCharsPerLine = 0);
// A section heading in column 0 alone: Tahoma 17/700 in the heading colour, heading mark 3.
void WriteSectionHeading(CGridCtrl* grid, int row, const QString& text);
// Column headers from column 0 on: Tahoma 13 of the weight, shaded, heading mark 4.
void WriteColumnHeaders(CGridCtrl* grid, int row, const QStringList& headers, int weight = 700);
void SetColumnWidths(CGridCtrl* grid, const QList<int>& widths);
// A body cell: Tahoma 13/400, unshaded.
void WriteBodyCell(CGridCtrl* grid, int row, int column, const QString& text);
// A wrapped body cell: Tahoma 13/400, lines of charsPerLine characters and lineHeight pixels.
void WriteWrappedBodyCell(CGridCtrl* grid, int row, int column, const QString& text, int charsPerLine,
                          int lineHeight);
// Writes count rows from the next free row on, all of them added to the grid at once (a row
// added costs the grid's bookkeeping each time): write(row, i) fills the i-th. A cancel between
// two rows takes the rows not yet written away again; false then.
bool WriteRowBlock(CGridCtrl* grid, int count, const std::function<void(int row, int index)>& write);
// The report date of a database date-time to the second; empty for the no-date value.
QString ReportDateTimeText(const QString& dbDateTime);
// The report date of a database day ("M/D/YYYY"); empty for the no-date day.
QString ReportDayText(const QString& dbDay);
// FormatByteSize of a byte count given as text.
QString ByteSizeText(const QString& bytes);
