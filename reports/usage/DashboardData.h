#pragma once
// The dashboard's data: six summaries of a server's newest scan and its traffic, computed
// from the database and kept in one cache file per server (Settings/SCAN_<server>.info beside
// the program), so that the dashboard draws from the file and not from six queries each time
// it is shown. The file is the 15 lists in the string-list form of the object archive (see
// data/Archive.h), lists 3 and 4 traded, with no header.

#include <QString>
#include <QStringList>
#include <array>
#include <functional>

class CArchive;
class CMorvikODBCRecordSet;
class IMainFrame;
struct ServerSettings;

// The numbers of the 15 lists.
enum DashboardList : int {
    DASH_MAILBOX_SIZES = 0,     // bytes
    DASH_MAILBOX_NAMES = 1,
    DASH_SENDERS = 2,
    DASH_SENDER_COUNTS = 3,
    DASH_SENDER_MB = 4,
    DASH_RECIPIENTS = 5,
    DASH_RECIPIENT_COUNTS = 6,
    DASH_RECIPIENT_MB = 7,
    DASH_OWA_USERS = 8,
    DASH_OWA_COUNTS = 9,
    DASH_EDB_MB = 10,
    DASH_STM_MB = 11,
    DASH_STORE_TYPES = 12,      // "1" mailbox store, "0" public store
    DASH_STORE_TYPE_MB = 13,
    DASH_QUERY_OUTCOMES = 14,   // one entry per tile query: "" or the database's error text
    DASH_LIST_COUNT = 15
};

// The tile numbers: which query a tile refresh runs.
enum DashboardTileType : int {
    TILE_TOP_SENDERS = 1,
    TILE_TOP_RECEIVERS = 2,
    TILE_STORE_FILES = 3,
    TILE_STORE_TYPES = 4,
    TILE_TOP_MAILBOXES = 5,
    TILE_TOP_OWA_USERS = 6,
};

struct DashboardData
{
    std::array<QStringList, DASH_LIST_COUNT> m_arr;

    QStringList& operator[](int list) { return m_arr[static_cast<size_t>(list)]; }
    const QStringList& operator[](int list) const { return m_arr[static_cast<size_t>(list)]; }
    bool operator==(const DashboardData& other) const { return m_arr == other.m_arr; }
};

// Stores or loads the 15 lists in the file order; loading throws CArchiveException when the
// bytes end early or a count or length is larger than what is left.
void SerializeDashboardData(DashboardData& data, CArchive& ar);

// Program folder + "Settings/SCAN_" + server + ".info", the server's name matched without
// regard to case; empty for a name that is no plain file name.
QString DashboardCacheFile(const QString& server);

// Reads the server's cache. False when the file is missing, cannot be opened, or is damaged
// (the record is then left as it was); an empty file gives true and changes nothing.
bool LoadDashboardCache(DashboardData& data, const QString& server);
// Writes the record as the server's cache (creating the Settings folder); the old file is
// replaced only by a complete new one. False when nothing could be written. A server name
// that is not a plain file name writes nothing.
bool WriteDashboardCache(const DashboardData& data, const QString& server);

// What a rebuild works with: the report record set, the current server, and the repair of a
// broken connection (true when the record set is usable afterwards).
struct DashboardSource
{
    CMorvikODBCRecordSet& recordSet;
    QString server;
    std::function<bool()> reconnect;
};

// Runs the six tile queries for the server's newest scan and writes the cache (15 empty lists
// when the server was never scanned). 0 when the connection cannot be restored (the file is
// left as it was), else 1.
int BuildDashboardCache(const DashboardSource& source);
// Runs one tile's query again and rewrites the cache with the tile's lists replaced (kept as
// they were when the query fails, with its error text in list 14). Same result as the build.
int RefreshDashboardTileData(const DashboardSource& source, int tile);

// One tile's query for the server's Exchange id and newest scan, its columns into lists in
// column order; false when the tile has none or the query fails (the record set's last error
// says why).
bool RunDashboardTileQuery(CMorvikODBCRecordSet& rs, int tile, int exchangeId, const QString& scanId,
                           QList<QStringList>& out);

// Whether the server has a scan newer than its cache (or a scan and no cache at all): scans
// that ran without the program's window and left no figures (a scheduled one that failed, a
// scan by an older version) leave the cache behind.
bool IsDashboardCacheBehindLastScan(CMorvikODBCRecordSet& rs, const QString& server);

// A rebuild on a thread of its own, so that the window does not wait for the tile queries:
// it opens a connection of its own, made from the same settings as the frame's one.
struct DashboardRebuildRequest
{
    QString connectString;
    int loginTimeout = 0;
    int queryTimeout = 0;
    QString server;
    bool always = false; // rebuild even when the cache is not behind the last scan (a damaged one)
    bool wholeOnly = false; // write nothing when a tile query fails
};
// The request for the database that the settings name.
DashboardRebuildRequest DashboardRebuildRequestFor(const ServerSettings& settings, const QString& server);
enum class DashboardRebuild {
    UpToDate,   // the cache was not behind: nothing was queried beyond the last scan's date
    Rebuilt,    // the cache file was written anew
    NotRebuilt, // no connection, a cancel while the queries ran, or (wholeOnly) a failed query:
                // the file is as it was
};
// Checks and rebuilds from any thread; `starting` is called on that thread just before the tile
// queries run. Touches no widget and no frame.
DashboardRebuild RebuildDashboardCacheApart(const DashboardRebuildRequest& request,
                                            const std::function<void()>& starting = {});
// Tests only: called before the tile queries of every build, on the thread that runs them (to
// make them as slow as a database of millions, say).
void SetDashboardQueryHookForTests(std::function<void()> hook);

// Over the main frame: its record set, current server and connection repair; the build also
// marks the dashboard for reload.
int BuildDashboardCache(IMainFrame& frame);
int RefreshDashboardTileData(IMainFrame& frame, int tile);
