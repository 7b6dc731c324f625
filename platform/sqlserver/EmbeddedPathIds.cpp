#include "platform/sqlserver/EmbeddedPathIds.h"

#include "platform/sqlserver/EmbeddedDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Enough waiting entries that a batch of new paths reaches most pages of the table several at
// a time, few enough that they hold two megabytes whatever the size of the log. The table has
// twice as many places, so that a look-up meets few others.
constexpr qsizetype kMaxPending = 65536;
constexpr size_t kPendingPlaces = 2 * kMaxPending;

size_t FirstPlace(qint64 hash)
{
    return size_t(quint64(hash) * 0x9E3779B97F4A7C15ULL >> 47) & (kPendingPlaces - 1);
}

const char kInsertTrigger[] = "CREATE TRIGGER IF NOT EXISTS tsn_path_ids_insert AFTER INSERT ON TOLVANE_TBL_PATH BEGIN "
                              "INSERT INTO tsn_path_ids (hash, path_id) VALUES (tsn_fold_hash(NEW.PATH_NAME), NEW.PATH_ID); END";

} // namespace

void EmbeddedPathIds::Prepare(EmbeddedDatabase& db)
{
    if (m_prepared)
        return;
    bool isNull = true;
    db.QueryText("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'tsn_path_ids'", {}, &isNull);
    if (isNull) {
        db.Run("CREATE TABLE tsn_path_ids (hash INTEGER NOT NULL, path_id INTEGER NOT NULL, "
               "PRIMARY KEY (hash, path_id)) WITHOUT ROWID");
        db.Run("INSERT INTO tsn_path_ids (hash, path_id) "
               "SELECT tsn_fold_hash(PATH_NAME), PATH_ID FROM TOLVANE_TBL_PATH ORDER BY 1, 2");
        db.Run(kInsertTrigger);
        db.Run("CREATE TRIGGER tsn_path_ids_update AFTER UPDATE OF PATH_ID, PATH_NAME ON TOLVANE_TBL_PATH BEGIN "
               "DELETE FROM tsn_path_ids WHERE hash = tsn_fold_hash(OLD.PATH_NAME) AND path_id = OLD.PATH_ID; "
               "INSERT INTO tsn_path_ids (hash, path_id) VALUES (tsn_fold_hash(NEW.PATH_NAME), NEW.PATH_ID); END");
        db.Run("CREATE TRIGGER tsn_path_ids_delete AFTER DELETE ON TOLVANE_TBL_PATH BEGIN "
               "DELETE FROM tsn_path_ids WHERE hash = tsn_fold_hash(OLD.PATH_NAME) AND path_id = OLD.PATH_ID; END");
        // The engine's earlier look-up by an index of the hashes, and the index of the cut
        // key that SQL Server's own procedures look paths up by: this table does their work.
        db.Run("DROP INDEX IF EXISTS tsn_path_hash");
        db.RetireIndex("IX_TOLVANE_TBL_PATH_KEY");
        db.SchemaChanged();
    }
    m_prepared = true;
}

bool EmbeddedPathIds::Find(EmbeddedDatabase& db, qint64 hash, std::string_view text, qint64& id)
{
    for (size_t k = FirstPlace(hash); m_pendingCount > 0 && m_pending[k].id != 0; k = (k + 1) & (kPendingPlaces - 1)) {
        if (m_pending[k].hash != hash)
            continue;
        // Its row may still be among the gathered ones.
        WritePaths(db);
        qint64 found = 0;
        if (HeldCall(db, "SELECT PATH_ID FROM TOLVANE_TBL_PATH WHERE PATH_ID = ?1 AND PATH_NAME = ?2")
                .Bind(1, m_pending[k].id)
                .Bind(2, text)
                .FirstInteger(found)) {
            id = found;
            return true;
        }
    }
    return HeldCall(db, "SELECT p.PATH_ID FROM tsn_path_ids h JOIN TOLVANE_TBL_PATH p "
                        "ON p.PATH_ID = h.path_id WHERE h.hash = ?1 AND p.PATH_NAME = ?2")
        .Bind(1, hash)
        .Bind(2, text)
        .FirstInteger(id);
}

qint64 EmbeddedPathIds::NextId(EmbeddedDatabase& db)
{
    if (m_nextId == 0) {
        // AUTOINCREMENT: one more than the largest id the table ever had.
        qint64 largest = 0, ever = 0;
        HeldCall(db, "SELECT max(PATH_ID) FROM TOLVANE_TBL_PATH").FirstInteger(largest);
        HeldCall(db, "SELECT seq FROM sqlite_sequence WHERE name = 'TOLVANE_TBL_PATH'").FirstInteger(ever);
        m_nextId = std::max(largest, ever) + 1;
    }
    return m_nextId++;
}

qint64 EmbeddedPathIds::Insert(EmbeddedDatabase& db, qint64 hash, std::string_view text)
{
    // In someone else's transaction nothing tells when it commits: the trigger enters the path.
    if (!db.InInsertBatch()) {
        HeldCall(db, "INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES (?1)").Bind(1, text).Run();
        return sqlite3_last_insert_rowid(db.Handle());
    }
    if (!m_triggerDropped) {
        db.Run("DROP TRIGGER IF EXISTS tsn_path_ids_insert");
        m_triggerDropped = true;
    }
    const qint64 id = NextId(db);
    m_paths.Add(id).Add(text);
    if (m_paths.IsFull())
        WritePaths(db);
    if (m_pending.empty())
        m_pending.resize(kPendingPlaces);
    size_t k = FirstPlace(hash);
    while (m_pending[k].id != 0)
        k = (k + 1) & (kPendingPlaces - 1);
    m_pending[k] = {hash, id};
    if (++m_pendingCount >= kMaxPending) {
        try {
            WritePending(db);
        } catch (...) {
            // The batch's paths would stay without their entries: none of it is kept.
            db.AbandonInsertBatch();
            throw;
        }
    }
    return id;
}

void EmbeddedPathIds::WritePaths(EmbeddedDatabase& db)
{
    try {
        m_paths.Write(db);
    } catch (...) {
        db.AbandonInsertBatch();
        throw;
    }
}

void EmbeddedPathIds::WritePending(EmbeddedDatabase& db)
{
    // An entry names a stored row: the rows first.
    WritePaths(db);
    if (m_pendingCount == 0)
        return;
    std::vector<std::pair<qint64, qint64>> entries;
    entries.reserve(size_t(m_pendingCount));
    for (Entry& e : m_pending) {
        if (e.id != 0)
            entries.emplace_back(e.hash, e.id);
        e = {};
    }
    m_pendingCount = 0;
    std::sort(entries.begin(), entries.end());
    for (const auto& [hash, id] : entries)
        m_entries.Add(hash).Add(id).EndRow(db);
    m_entries.Write(db);
}

void EmbeddedPathIds::BeforeCommit(EmbeddedDatabase& db)
{
    WritePending(db);
    m_nextId = 0;
    if (m_triggerDropped) {
        db.Run(kInsertTrigger);
        m_triggerDropped = false;
    }
}

void EmbeddedPathIds::Forget()
{
    if (m_pendingCount > 0)
        std::fill(m_pending.begin(), m_pending.end(), Entry{});
    m_pendingCount = 0;
    m_paths.Clear();
    m_entries.Clear();
    m_nextId = 0;
    m_prepared = false; // a rollback may have taken the table too
    m_triggerDropped = false;
}
