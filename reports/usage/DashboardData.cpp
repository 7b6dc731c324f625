#include "reports/usage/DashboardData.h"

#include <QDateTime>
#include <QFileInfo>

#include "data/Archive.h"
#include "data/CancelFlag.h"
#include "data/ConnectionStrings.h"
#include "data/FrameServices.h"
#include "data/MorvikODBCRecordSet.h"
#include "data/RegisteredServers.h"
#include "data/ServerSettings.h"
#include "platform/win/ModuleFolder.h"
#include "platform/win/SmallFile.h"

#include <algorithm>

namespace {

// Lists 3 and 4 trade places in the file.
constexpr int kFileOrder[DASH_LIST_COUNT] = {0, 1, 2, 4, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};

QString SettingsFolder()
{
    return GetModuleFolder() + QStringLiteral("Settings");
}

// One tile query: its statement (bound: the Exchange id exchangeIdBinds times, then the scan id
// where it has one) and the lists its columns fill, in column order.
struct TileQuery
{
    int tile;
    const char* sql;
    int exchangeIdBinds;
    bool byScan;
    QList<int> lists;
};

// The five busiest addresses of one side of the tracking rows (the sender of sent records, the
// recipient of received ones): count, address, megabytes. The counts come from the side's
// index alone, and only the rows of those five are read for their sizes: summing the sizes
// while counting reads every row of the event, a look-up each all over the table, seconds on a
// few million rows. Of equal counts the lower id comes first.
#define TSN_TOP_ADDRESSES(column, event)                                                                      \
    "WITH T (ID, C) AS (SELECT TOP 5 " column ", Count(" column ") FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO "  \
    "WHERE SCAN_LOG_EVENT_ID = " event " AND EXCHANGE_ID = ? GROUP BY " column " ORDER BY Count(" column      \
    ") DESC, " column ") SELECT C, [dbo].[GetSenderAddByID](ID), (SELECT SUM(SCAN_LOG_TOTAL_BYTES/(1024*1024)) " \
    "FROM TOLVANE_TBL_MESSAGE_LOG_FILE_INFO WHERE SCAN_LOG_EVENT_ID = " event " AND EXCHANGE_ID = ? AND "       \
    column " = T.ID) FROM T ORDER BY C DESC, ID"

const TileQuery kTileQueries[] = {
    {TILE_TOP_SENDERS,
     TSN_TOP_ADDRESSES("SCAN_LOG_SENDER_ADD_ID", "1027"),
     2,
     false,
     {DASH_SENDER_COUNTS, DASH_SENDERS, DASH_SENDER_MB}},
    {TILE_TOP_RECEIVERS,
     TSN_TOP_ADDRESSES("SCAN_LOG_RECIP_ADD_ID", "1028"),
     2,
     false,
     {DASH_RECIPIENT_COUNTS, DASH_RECIPIENTS, DASH_RECIPIENT_MB}},
    {TILE_TOP_MAILBOXES,
     "SELECT TOP 5 MAIL_BOX_SIZE, MAIL_BOX_NAME FROM TOLVANE_TBL_EXCHANGE_MAIL_BOX_SIZE_INFO "
     "WHERE EXCHANGE_ID = ? AND SCAN_ID = ? ORDER BY MAIL_BOX_SIZE DESC",
     1,
     true,
     {DASH_MAILBOX_SIZES, DASH_MAILBOX_NAMES}},
    // The requests are counted per user id from the index first, so that each id's address is
    // looked up once and not once per request for the grouping by address.
    {TILE_TOP_OWA_USERS,
     "WITH U (ID, C) AS (SELECT OWA_USER_NAME_ID, count(OWA_USER_NAME_ID) FROM TOLVANE_TBL_IIS_LOG_FILE_INFO "
     "WHERE EXCHANGE_ID = ? GROUP BY OWA_USER_NAME_ID) SELECT TOP 5 SUM(C) AS USER_COUNT, "
     "[dbo].[GetSenderAddByID](ID) FROM U GROUP BY [dbo].[GetSenderAddByID](ID) ORDER BY USER_COUNT DESC",
     1,
     false,
     {DASH_OWA_COUNTS, DASH_OWA_USERS}},
    {TILE_STORE_FILES,
     "SELECT SUM(INFO_STORE_EDBSIZE) / 1048576.0, SUM(INFO_STORE_STMSIZE) / 1048576.0 "
     "FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO WHERE EXCHANGE_ID = ? AND SCAN_ID = ?",
     1,
     true,
     {DASH_EDB_MB, DASH_STM_MB}},
    {TILE_STORE_TYPES,
     "SELECT INFO_STORE_TYPE, SUM(INFO_STORE_SIZE) / 1048576.0 FROM TOLVANE_TBL_INFO_STORE_NAME_N_SIZE_INFO "
     "WHERE EXCHANGE_ID = ? AND SCAN_ID = ? AND (INFO_STORE_TYPE = 1 OR INFO_STORE_TYPE = 0) "
     "GROUP BY INFO_STORE_TYPE ORDER BY INFO_STORE_TYPE DESC",
     1,
     true,
     {DASH_STORE_TYPES, DASH_STORE_TYPE_MB}},
};

#undef TSN_TOP_ADDRESSES

const TileQuery* FindTileQuery(int tile)
{
    for (const TileQuery& q : kTileQueries)
        if (q.tile == tile)
            return &q;
    return nullptr;
}

// Runs a tile's query into fresh lists; false with the record set's error text.
bool RunTileQuery(CMorvikODBCRecordSet& rs, const TileQuery& q, int exchangeId, const QString& scanId,
                  QList<QStringList>& out)
{
    out = QList<QStringList>(q.lists.size());
    QList<QStringList*> targets;
    for (QStringList& list : out)
        targets << &list;
    SqlParams params(q.exchangeIdBinds, SqlParam(exchangeId));
    if (q.byScan)
        params.push_back(scanId);
    if (!rs.QueryColumns(QString::fromLatin1(q.sql), targets, params))
        return false;
    // A scan with stores of one kind only still shows both kinds, the other one empty.
    if (q.tile == TILE_STORE_TYPES && out[0].size() == 1) {
        const bool mailbox = out[0][0].compare(QLatin1String("1"), Qt::CaseInsensitive) == 0;
        out[0] << QString::fromLatin1(mailbox ? "0" : "1");
        out[1] << QStringLiteral("0");
    }
    return true;
}

// The newest scan of the server (its id, and its date when asked for); empty when there is
// none or the query fails.
QString LatestScanId(CMorvikODBCRecordSet& rs, const QString& server, QString* date = nullptr)
{
    QStringList ids, dates;
    if (!rs.QueryTwoColumns(QStringLiteral("SELECT TOP 1 SCAN_ID, SCAN_DATE FROM TOLVANE_TBL_SCAN_INFO "
                                           "WHERE SERVER_NAME = ? ORDER BY SCAN_DATE DESC"),
                            ids, dates, {server}) ||
        ids.isEmpty())
        return {};
    if (date != nullptr)
        *date = dates.value(0);
    return ids.first();
}

// The connection check of a rebuild: "Select 1", and the repair when it fails.
bool ConnectionUsable(const DashboardSource& source)
{
    if (source.recordSet.IsOpen() && source.recordSet.ExecuteSQL(QStringLiteral("Select 1")))
        return true;
    return source.reconnect && source.reconnect();
}

} // namespace

bool RunDashboardTileQuery(CMorvikODBCRecordSet& rs, int tile, int exchangeId, const QString& scanId,
                           QList<QStringList>& out)
{
    const TileQuery* q = FindTileQuery(tile);
    return q != nullptr && RunTileQuery(rs, *q, exchangeId, scanId, out);
}

bool IsDashboardCacheBehindLastScan(CMorvikODBCRecordSet& rs, const QString& server)
{
    if (server.isEmpty() || !rs.IsOpen())
        return false;
    QString date;
    if (LatestScanId(rs, server, &date).isEmpty())
        return false;
    const QFileInfo cache(DashboardCacheFile(server));
    if (!cache.exists())
        return true;
    // Scan dates are local times to the second, as the scan takes them.
    const QDateTime scanned = QDateTime::fromString(date.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return scanned.isValid() && cache.lastModified() < scanned;
}

void SerializeDashboardData(DashboardData& data, CArchive& ar)
{
    for (int list : kFileOrder) {
        if (ar.IsStoring())
            ar.WriteStringList(data[list]);
        else
            ar.ReadStringList(data[list]);
    }
}

QString DashboardCacheFile(const QString& server)
{
    return ServerFilePath(SettingsFolder(), QStringLiteral("SCAN_"), server, QStringLiteral(".info"));
}

bool LoadDashboardCache(DashboardData& data, const QString& server)
{
    if (!IsPlainFileName(server))
        return false;
    QByteArray bytes;
    if (ReadSmallFile(DashboardCacheFile(server), bytes) != SmallFileRead::Read)
        return false;
    if (bytes.isEmpty())
        return true;
    // A damaged file must not leave half a record: load into a copy first.
    DashboardData loaded;
    try {
        CArchive ar(bytes);
        SerializeDashboardData(loaded, ar);
    } catch (const CArchiveException&) {
        return false;
    }
    data = loaded;
    return true;
}

bool WriteDashboardCache(const DashboardData& data, const QString& server)
{
    if (!IsPlainFileName(server))
        return false;
    // The Settings folder and what it holds are the owner's alone.
    if (!EnsureFolder(SettingsFolder(), true))
        return false;
    QByteArray bytes;
    CArchive ar(&bytes);
    DashboardData copy = data;
    SerializeDashboardData(copy, ar);
    return WritePrivateFile(DashboardCacheFile(server), bytes);
}

namespace {

std::function<void()>& QueryHook()
{
    static std::function<void()> hook;
    return hook;
}

// The build without its start: the cancel flag as the caller left it. A cancel while the
// queries ran leaves lists cut short, so that nothing is written then; nor, when wholeOnly is
// set, after a failed query. written: whether the file was written.
int BuildAndWrite(const DashboardSource& source, bool* written = nullptr, bool wholeOnly = false)
{
    if (!ConnectionUsable(source))
        return 0;
    CMorvikODBCRecordSet& rs = source.recordSet;
    DashboardData data;
    if (!rs.IsOpen())
        return 1;
    const QString scanId = LatestScanId(rs, source.server);
    if (!scanId.isEmpty()) {
        rs.SetLastError(QString());
        const int exchangeId = rs.LookupExchangeId(source.server);
        if (QueryHook())
            QueryHook()();
        for (const TileQuery& q : kTileQueries) {
            QList<QStringList> out;
            if (RunTileQuery(rs, q, exchangeId, scanId, out)) {
                for (int i = 0; i < q.lists.size(); ++i)
                    data[q.lists[i]] = out[i];
                data[DASH_QUERY_OUTCOMES] << QString();
            } else {
                data[DASH_QUERY_OUTCOMES] << rs.GetLastError();
            }
        }
    }
    if (g_bCancelRequested)
        return 1;
    const QStringList& outcomes = data[DASH_QUERY_OUTCOMES];
    if (wholeOnly && std::any_of(outcomes.begin(), outcomes.end(), [](const QString& e) { return !e.isEmpty(); }))
        return 1;
    const bool done = WriteDashboardCache(data, source.server);
    if (written != nullptr)
        *written = done;
    return 1;
}

} // namespace

int BuildDashboardCache(const DashboardSource& source)
{
    g_bCancelRequested = false;
    return BuildAndWrite(source);
}

void SetDashboardQueryHookForTests(std::function<void()> hook)
{
    QueryHook() = std::move(hook);
}

DashboardRebuild RebuildDashboardCacheApart(const DashboardRebuildRequest& request, const std::function<void()>& starting)
{
    CMorvikODBCRecordSet rs;
    if (request.connectString.isEmpty() || !rs.Open(request.connectString, request.loginTimeout, request.queryTimeout))
        return DashboardRebuild::NotRebuilt;
    if (!request.always && !IsDashboardCacheBehindLastScan(rs, request.server))
        return DashboardRebuild::UpToDate;
    if (starting)
        starting();
    bool written = false;
    BuildAndWrite(DashboardSource{rs, request.server, {}}, &written, request.wholeOnly);
    return written ? DashboardRebuild::Rebuilt : DashboardRebuild::NotRebuilt;
}

DashboardRebuildRequest DashboardRebuildRequestFor(const ServerSettings& s, const QString& server)
{
    DashboardRebuildRequest request;
    request.connectString = BuildDatabaseConnectionString(s.GetSqlServerName(), s.m_bSqlAuthentication, s.GetSqlLogin(),
                                                          s.GetSqlPassword(), s.GetDatabaseName());
    request.loginTimeout = s.m_nLoginTimeout;
    request.queryTimeout = s.m_nQueryTimeout;
    request.server = server;
    return request;
}

int RefreshDashboardTileData(const DashboardSource& source, int tile)
{
    g_bCancelRequested = false;
    if (!ConnectionUsable(source))
        return 0;
    CMorvikODBCRecordSet& rs = source.recordSet;
    if (!rs.IsOpen())
        return 1;
    DashboardData data;
    LoadDashboardCache(data, source.server);
    const QString scanId = LatestScanId(rs, source.server);
    const TileQuery* q = FindTileQuery(tile);
    if (!scanId.isEmpty() && q != nullptr) {
        rs.SetLastError(QString());
        QList<QStringList> out;
        if (RunTileQuery(rs, *q, rs.LookupExchangeId(source.server), scanId, out)) {
            for (int i = 0; i < q->lists.size(); ++i)
                data[q->lists[i]] = out[i];
            data[DASH_QUERY_OUTCOMES] = QStringList{QString()};
        } else {
            data[DASH_QUERY_OUTCOMES] << rs.GetLastError();
        }
    }
    WriteDashboardCache(data, source.server);
    return 1;
}

namespace {

DashboardSource FrameSource(IMainFrame& frame)
{
    return DashboardSource{frame.Database(), frame.CurrentServer(), [&frame] { return frame.EnsureConnection() != 0; }};
}

} // namespace

int BuildDashboardCache(IMainFrame& frame)
{
    const int result = BuildDashboardCache(FrameSource(frame));
    if (result != 0)
        frame.Flags().m_bDashboardChanged = 1;
    return result;
}

int RefreshDashboardTileData(IMainFrame& frame, int tile)
{
    return RefreshDashboardTileData(FrameSource(frame), tile);
}
