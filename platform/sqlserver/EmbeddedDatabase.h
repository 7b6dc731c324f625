#pragma once
// Internal to the embedded engine: one open SQLite database with its statement cache, error
// texts in SQL Server's words, query time-out and the insert batch.

#include "platform/sqlserver/EmbeddedCheckpointThread.h"
#include "platform/sqlserver/EmbeddedPathIds.h"
#include "platform/sqlserver/EmbeddedRowBlock.h"
#include "platform/sqlserver/EmbeddedTextIds.h"
#include "platform/sqlserver/EmbeddedWriteThread.h"
#include "platform/sqlserver/SqlDateTime.h"
#include "platform/sqlserver/SqlEngine.h"
#include "platform/sqlserver/TsqlTranslator.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

class EmbeddedDatabase : public ITableShapes
{
public:
    EmbeddedDatabase(sqlite3* db, QString name);
    ~EmbeddedDatabase() override;
    EmbeddedDatabase(const EmbeddedDatabase&) = delete;
    EmbeddedDatabase& operator=(const EmbeddedDatabase&) = delete;

    // For calls of the library's own: after the queued writes (whose failure it throws).
    sqlite3* Handle()
    {
        WaitForWrites();
        return m_db;
    }
    // The connection's SET DATEFORMAT, DATEFIRST and LANGUAGE, which its date functions read.
    SqlSessionDates& Session() { return m_session; }
    const QString& Name() const { return m_name; }
    bool IsMaster() const { return m_name.isEmpty(); }

    // A prepared statement from the cache (or newly prepared); hand it back with Release.
    sqlite3_stmt* Prepare(const QByteArray& sql);
    void Release(sqlite3_stmt* stmt);
    // Binds "?N" (or plain "?") parameters of a prepared statement from values.
    void Bind(sqlite3_stmt* stmt, const SqlParams& values);
    // Steps once under the query time-out; true for a row, false when done. Throws SqlError.
    bool Step(sqlite3_stmt* stmt);
    // Runs a statement to its end.
    void Run(const QByteArray& sql, const SqlParams& values = {});
    // The same for the engine's own fixed statements: prepared once, by the text's address.
    void RunHeld(const char* sql, const SqlParams& values);
    QString QueryHeld(const char* sql, const SqlParams& values, bool* isNull = nullptr);
    // Runs a query and returns the first column of its first row; isNull when there is none.
    QString QueryText(const QByteArray& sql, const SqlParams& values, bool* isNull = nullptr);
    // A cursor on a query; the values are bound to ?1..?N.
    // Columns with a decimal scale are written with that many decimals.
    std::unique_ptr<ISqlCursor> OpenCursor(const QByteArray& sql, const SqlParams& values,
                                           std::shared_ptr<EmbeddedDatabase> self, const QVector<int>& scales = {});

    [[noreturn]] void ThrowLastError(int rc);

    // The time-out of each statement; writers also wait that long for each other.
    void SetQueryTimeout(int seconds);
    void StartDeadline();

    // The insert batch: open before an insert procedure, counted after it, committed before
    // anything else runs.
    void BeginInsertBatch();
    // Drops the remembered ids when another connection has committed since the last look.
    void ForgetIdsChangedElsewhere();
    void EndInsertCall();
    void FlushInsertBatch();
    bool InInsertBatch() const { return m_batchOpen; }
    // Rolls the open batch back (after a failure in it that leaves it unfit to commit).
    void AbandonInsertBatch();
    // The rows of a table (target as EmbeddedRowBlock takes it, by the text's address) that
    // the batch writes many at a time: they are written before it commits and before any
    // other statement runs, and are lost with it.
    EmbeddedRowBlock& GatheredRows(const char* target, int columns);
    void WriteGatheredRows();
    // A write of gathered rows for the write thread, within the insert batch: it uses only
    // statements of its own and gives the library's result code of a failure (0 when none).
    // A failure abandons the batch and comes back as an SqlError from the next call that uses
    // the connection. Every such call waits for the queued writes first.
    void QueueWrite(EmbeddedWriteThread::Write write)
    {
        if (m_writes.HasFailed())
            WaitForWrites(); // throws: no rows go after a failure
        m_writes.Queue(std::move(write));
    }
    // Waits for the queued writes; throws the failure of one.
    void WaitForWrites();

    // A scan that fills a table from empty builds the table's secondary (non-unique) indexes
    // after its rows: one sort per index instead of an index insert per row. Dropped indexes
    // are kept in tsn_deferred_indexes, in the transaction that drops them, so that a scan
    // that never ends leaves them for the next scan to build.
    // Within the insert batch: drops them when the table has no rows; false when it has rows
    // (its indexes stay). withKey: the declared key too, for a table whose rows come in no
    // order of it; rows the scan gives twice are both written, and the build keeps the first
    // of each key (the lowest row id), as the key would have passed over the later ones.
    bool DeferIndexesOfEmptyTable(const char* table, bool withKey = false);
    // Builds every index kept for later (committing the insert batch first).
    void BuildDeferredIndexes();
    // While a scan runs, the pages of each of its commits are copied into the database file
    // by a thread of their own (EmbeddedCheckpointThread); off: the copy under way ends.
    void CheckpointWhileScanning(bool on);
    // Drops an index for good, also from those kept for later.
    void RetireIndex(const char* name);

    // ITableShapes
    bool Describe(const QString& table, TableShape& shape) override;
    int ViewColumnScale(const QString& view, const QString& column) override;
    void SchemaChanged();
    // Keeps (or forgets) the decimal scales of a view's columns beside the view.
    void StoreViewScales(const QString& view, const QVector<QPair<QString, int>>& scales);
    void ForgetViewScales(const QString& view);

    // Cached translations per statement text.
    std::shared_ptr<const TranslatedBatch> Translation(const QString& sql);

    // Per-connection caches of the insert procedures, keyed on the folded UTF-8 text (see
    // FoldUtf8); cleared when a transaction is lost.
    EmbeddedTextIds exchangeIds;
    EmbeddedTextIds addressIds; // by the folded address and the server's id after it
    EmbeddedTextIds pathIds;
    EmbeddedTextIds hostIds;
    void ClearIdCaches();
    EmbeddedPathIds pathIdTable;
    // Where the insert procedures build their keys, so that a look-up allocates nothing.
    QByteArray keyScratch;
    // The engine's own fixed statement for the text (prepared once, by the text's address),
    // for callers that bind its values themselves and reset it when done.
    sqlite3_stmt* HeldStatement(const char* sql) { return Held(sql); }

private:
    friend class HeldCall;
    friend class QuickLookup;
    friend struct ConnectionBetweenWrites;
    static int Progress(void* self);
    // Held and Step without waiting for the queued writes.
    sqlite3_stmt* HeldHere(const char* sql);
    bool StepHere(sqlite3_stmt* stmt);
    // One index kept for later, by its CREATE statement.
    void BuildIndex(const QString& sql);

    sqlite3* m_db;
    QString m_name;
    SqlSessionDates m_session;
    QHash<QByteArray, QVector<sqlite3_stmt*>> m_free;
    QHash<const char*, sqlite3_stmt*> m_held;
    sqlite3_stmt* Held(const char* sql);
    template <typename Finish>
    QString FirstText(sqlite3_stmt* stmt, const SqlParams& values, bool* isNull, Finish finish);
    int m_cached = 0;
    int m_queryTimeout = 0;
    QElapsedTimer m_clock;
    qint64 m_deadline = -1;
    bool m_timedOut = false;
    bool m_batchOpen = false;
    qint64 m_dataVersion = -1;
    int m_batchCalls = 0;
    QElapsedTimer m_batchClock;
    QHash<QString, TableShape> m_shapes;
    QHash<QString, int> m_viewScales;
    bool m_viewScalesLoaded = false;
    QHash<QString, std::shared_ptr<const TranslatedBatch>> m_translations;
    std::vector<std::pair<const char*, std::unique_ptr<EmbeddedRowBlock>>> m_gathered;
    EmbeddedWriteThread m_writes{m_db};
    std::unique_ptr<EmbeddedCheckpointThread> m_checkpoints;
};

// One call of one of the engine's held statements, bound directly: texts as UTF-8 that outlive
// the call, integers as they are; reset when the call ends.
class HeldCall
{
public:
    HeldCall(EmbeddedDatabase& db, const char* sql) : m_db(db), m_stmt(db.HeldStatement(sql)) {}
    ~HeldCall();
    HeldCall(const HeldCall&) = delete;
    HeldCall& operator=(const HeldCall&) = delete;

    HeldCall& Bind(int k, qint64 value);
    HeldCall& Bind(int k, std::string_view text);
    // A blob that outlives the call.
    HeldCall& BindBlob(int k, const void* bytes, int size);
    // Steps to the end.
    void Run();
    // The first column of the first row as an integer; false when there is no row or it is NULL.
    bool FirstInteger(qint64& value);
    // The next row; false when done. Its columns, valid until the next step:
    bool Next();
    qint64 Integer(int column) const;
    QByteArrayView Blob(int column) const;

protected:
    // A call that does not wait for the queued writes (see QuickLookup).
    HeldCall(EmbeddedDatabase& db, sqlite3_stmt* stmt, bool quick) : m_db(db), m_stmt(stmt), m_quick(quick) {}

private:
    bool Step();

    EmbeddedDatabase& m_db;
    sqlite3_stmt* m_stmt;
    bool m_quick = false;
};

// The connection between two statements of the write thread, for a QuickLookup.
struct ConnectionBetweenWrites
{
    explicit ConnectionBetweenWrites(EmbeddedDatabase& db);
    std::unique_lock<std::mutex> lock;
};

// One call of one of the engine's held statements whose answer no write still queued can
// change (a path by its hash: the paths of the queued writes wait in memory): it waits only
// for the statement of the writes under way and holds the connection until it ends, calling
// nothing else of it meanwhile.
class QuickLookup : private ConnectionBetweenWrites, public HeldCall
{
public:
    QuickLookup(EmbeddedDatabase& db, const char* sql)
        : ConnectionBetweenWrites(db), HeldCall(db, db.HeldHere(sql), true)
    {
    }
};
