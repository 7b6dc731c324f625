#include "platform/sqlserver/EmbeddedPathIds.h"

#include "platform/sqlserver/EmbeddedDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Enough waiting entries that a batch of new paths reaches most pages of the recent part
// several at a time, few enough that they hold two megabytes whatever the size of the log (four
// with those on their way to the write thread). The table has twice as many places, so that a
// look-up meets few others.
constexpr qsizetype kMaxPending = 65536;
constexpr size_t kPendingPlaces = 2 * kMaxPending;
// The recent entries go into the bulk once they are more than an eighth of all and more than
// this many.
constexpr qint64 kMinMerge = 65536;
constexpr qint64 kMergeShare = 8;
// Up to this many entries in all, the bulk's pages stay in the cache (a few megabytes): the
// entries go straight into it, once each, instead of through the recent part.
constexpr qint64 kMaxDirectBulk = 262144;

size_t FirstPlace(qint64 hash)
{
    return size_t(quint64(hash) * 0x9E3779B97F4A7C15ULL >> 47) & (kPendingPlaces - 1);
}

// A path stored by anyone but the batch enters the recent part; one stored under an id that the
// filter claims to cover already makes the filter be built again.
const char kInsertTrigger[] =
    "CREATE TRIGGER IF NOT EXISTS tsn_path_ids_insert AFTER INSERT ON TOLVANE_TBL_PATH BEGIN "
    "INSERT INTO tsn_path_ids_recent (hash, path_id) VALUES (tsn_fold_hash(NEW.PATH_NAME), NEW.PATH_ID); "
    "DELETE FROM tsn_path_filter_state WHERE NEW.PATH_ID <= covers; END";
const char kUpdateTrigger[] =
    "CREATE TRIGGER tsn_path_ids_update AFTER UPDATE OF PATH_ID, PATH_NAME ON TOLVANE_TBL_PATH BEGIN "
    "DELETE FROM tsn_path_ids WHERE hash = tsn_fold_hash(OLD.PATH_NAME) AND path_id = OLD.PATH_ID; "
    "DELETE FROM tsn_path_ids_recent WHERE hash = tsn_fold_hash(OLD.PATH_NAME) AND path_id = OLD.PATH_ID; "
    "INSERT INTO tsn_path_ids_recent (hash, path_id) VALUES (tsn_fold_hash(NEW.PATH_NAME), NEW.PATH_ID); "
    "DELETE FROM tsn_path_filter_state; END";
const char kDeleteTrigger[] =
    "CREATE TRIGGER tsn_path_ids_delete AFTER DELETE ON TOLVANE_TBL_PATH BEGIN "
    "DELETE FROM tsn_path_ids WHERE hash = tsn_fold_hash(OLD.PATH_NAME) AND path_id = OLD.PATH_ID; "
    "DELETE FROM tsn_path_ids_recent WHERE hash = tsn_fold_hash(OLD.PATH_NAME) AND path_id = OLD.PATH_ID; END";

bool HasTable(EmbeddedDatabase& db, const char* name)
{
    qint64 found = 0;
    return HeldCall(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1").Bind(1, name).FirstInteger(found);
}

} // namespace

void EmbeddedPathIds::Prepare(EmbeddedDatabase& db)
{
    if (m_prepared)
        return;
    if (!HasTable(db, "tsn_path_ids")) {
        db.Run("CREATE TABLE tsn_path_ids (hash INTEGER NOT NULL, path_id INTEGER NOT NULL, "
               "PRIMARY KEY (hash, path_id)) WITHOUT ROWID");
        db.Run("INSERT INTO tsn_path_ids (hash, path_id) "
               "SELECT tsn_fold_hash(PATH_NAME), PATH_ID FROM TOLVANE_TBL_PATH ORDER BY 1, 2");
        // The engine's earlier look-up by an index of the hashes, and the index of the cut
        // key that SQL Server's own procedures look paths up by: this table does their work.
        db.Run("DROP INDEX IF EXISTS tsn_path_hash");
        db.RetireIndex("IX_TOLVANE_TBL_PATH_KEY");
    }
    if (!HasTable(db, "tsn_path_ids_recent")) {
        // Also a database whose look-up table was of one part: its triggers enter paths there.
        db.Run("CREATE TABLE tsn_path_ids_recent (hash INTEGER NOT NULL, path_id INTEGER NOT NULL, "
               "PRIMARY KEY (hash, path_id)) WITHOUT ROWID");
        EmbeddedPathFilter::CreateTables(db);
        for (const char* trigger : {"tsn_path_ids_insert", "tsn_path_ids_update", "tsn_path_ids_delete"})
            db.Run(QByteArray("DROP TRIGGER IF EXISTS ") + trigger);
        db.Run(kInsertTrigger);
        db.Run(kUpdateTrigger);
        db.Run(kDeleteTrigger);
        db.SchemaChanged();
    }
    m_filter.Refresh(db);
    HeldCall(db, "SELECT count(*) FROM tsn_path_ids_recent").FirstInteger(m_recentCount);
    m_prepared = true;
}

void EmbeddedPathIds::Waiting::Clear()
{
    if (count > 0)
        std::fill(places.begin(), places.end(), Entry{});
    count = 0;
}

bool EmbeddedPathIds::FindWaiting(EmbeddedDatabase& db, const Waiting& waiting, qint64 hash, std::string_view text, qint64& id)
{
    for (size_t k = FirstPlace(hash); waiting.count > 0 && waiting.places[k].id != 0; k = (k + 1) & (kPendingPlaces - 1)) {
        if (waiting.places[k].hash != hash)
            continue;
        // Its row may still be among the gathered ones.
        WritePaths(db);
        qint64 found = 0;
        if (HeldCall(db, "SELECT PATH_ID FROM TOLVANE_TBL_PATH WHERE PATH_ID = ?1 AND PATH_NAME = ?2")
                .Bind(1, waiting.places[k].id)
                .Bind(2, text)
                .FirstInteger(found)) {
            id = found;
            return true;
        }
    }
    return false;
}

bool EmbeddedPathIds::Find(EmbeddedDatabase& db, qint64 hash, std::string_view text, qint64& id)
{
    Prepare(db);
    if (!m_filter.MayHold(hash))
        return false;
    if (FindWaiting(db, m_pending, hash, text, id) || FindWaiting(db, m_queued, hash, text, id))
        return true;
    // The paths of the writes still queued have their entries waiting above: the stored ones are
    // looked up between two statements of those writes.
    if (m_recentCount > 0 && QuickLookup(db, "SELECT p.PATH_ID FROM tsn_path_ids_recent h JOIN TOLVANE_TBL_PATH p "
                                             "ON p.PATH_ID = h.path_id WHERE h.hash = ?1 AND p.PATH_NAME = ?2")
                                 .Bind(1, hash)
                                 .Bind(2, text)
                                 .FirstInteger(id))
        return true;
    return QuickLookup(db, "SELECT p.PATH_ID FROM tsn_path_ids h JOIN TOLVANE_TBL_PATH p "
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
    Prepare(db);
    // In someone else's transaction nothing tells when it commits: the trigger enters the path.
    if (!db.InInsertBatch()) {
        HeldCall(db, "INSERT INTO TOLVANE_TBL_PATH (PATH_NAME) VALUES (?1)").Bind(1, text).Run();
        const qint64 id = sqlite3_last_insert_rowid(db.Handle());
        ++m_recentCount;
        m_filter.Add(hash, id);
        return id;
    }
    if (!m_triggerDropped) {
        db.Run("DROP TRIGGER IF EXISTS tsn_path_ids_insert");
        m_triggerDropped = true;
    }
    const qint64 id = NextId(db);
    m_paths.Add(id).Add(text);
    std::vector<Entry>& places = m_pending.places;
    if (places.empty())
        places.resize(kPendingPlaces);
    size_t k = FirstPlace(hash);
    while (places[k].id != 0)
        k = (k + 1) & (kPendingPlaces - 1);
    places[k] = {hash, id};
    m_filter.Add(hash, id);
    try {
        m_paths.EndRow(db);
        if (++m_pending.count >= kMaxPending)
            WritePending(db);
        if (m_filter.Crowded())
            GrowFilter(db);
    } catch (...) {
        // The batch's paths would stay without their entries: none of it is kept.
        db.AbandonInsertBatch();
        throw;
    }
    return id;
}

void EmbeddedPathIds::WritePaths(EmbeddedDatabase& db)
{
    try {
        m_paths.WriteQueued(db);
    } catch (...) {
        db.AbandonInsertBatch();
        throw;
    }
}

void EmbeddedPathIds::EndQueued(EmbeddedDatabase& db)
{
    if (m_queued.count == 0)
        return;
    db.WaitForWrites();
    m_queued.Clear();
}

void EmbeddedPathIds::WritePending(EmbeddedDatabase& db)
{
    // An entry names a stored row: the rows first.
    WritePaths(db);
    if (m_pending.count == 0)
        return;
    // The entries queued the last time were written long since, as a whole block of paths has
    // come meanwhile: their places take these.
    EndQueued(db);
    std::vector<std::pair<qint64, qint64>> entries;
    entries.reserve(size_t(m_pending.count));
    for (const Entry& e : m_pending.places) {
        if (e.id != 0)
            entries.emplace_back(e.hash, e.id);
    }
    std::sort(entries.begin(), entries.end());
    // Handed over as one write (not block by block), so that the scan need not wait while the
    // write thread stores them.
    const bool intoBulk = m_recentCount == 0 && m_filter.Entries() <= kMaxDirectBulk;
    EmbeddedRowBlock& target = intoBulk ? m_bulkEntries : m_entries;
    for (const auto& [hash, id] : entries)
        target.Add(hash).Add(id);
    target.WriteQueued(db);
    std::swap(m_pending, m_queued);
    if (!intoBulk)
        m_recentCount += qint64(entries.size());
    MergeWhenMany(db);
}

void EmbeddedPathIds::MergeWhenMany(EmbeddedDatabase& db)
{
    if (m_recentCount <= std::max(kMinMerge, m_filter.Entries() / kMergeShare))
        return;
    // In hash order, as the recent part is kept: each page of the bulk is written once. A
    // look-up between the two statements finds an entry in both parts, never in neither.
    db.QueueWrite([](sqlite3* handle, EmbeddedWriteThread& thread) {
        for (const char* sql : {"INSERT OR IGNORE INTO tsn_path_ids (hash, path_id) SELECT hash, path_id FROM tsn_path_ids_recent",
                                "DELETE FROM tsn_path_ids_recent"}) {
            if (const int rc = thread.RunStatement(handle, [&] { return sqlite3_exec(handle, sql, nullptr, nullptr, nullptr); });
                rc != SQLITE_OK)
                return rc;
        }
        return 0;
    });
    m_recentCount = 0;
}

void EmbeddedPathIds::GrowFilter(EmbeddedDatabase& db)
{
    if (m_onFilterGrowing)
        m_onFilterGrowing(m_filter.GrownKiB());
    // The pending entries are not in the tables yet (the queued ones are: the build waited for them).
    m_filter.Grow(db);
    for (const Entry& e : m_pending.places) {
        if (e.id != 0)
            m_filter.Add(e.hash, e.id);
    }
}

void EmbeddedPathIds::BeforeCommit(EmbeddedDatabase& db)
{
    WritePending(db);
    EndQueued(db);
    m_filter.Save(db);
    m_nextId = 0;
    if (m_triggerDropped) {
        db.Run(kInsertTrigger);
        m_triggerDropped = false;
    }
}

void EmbeddedPathIds::Forget()
{
    m_pending.Clear();
    m_queued.Clear();
    m_paths.Clear();
    m_entries.Clear();
    m_bulkEntries.Clear();
    m_nextId = 0;
    m_prepared = false; // a rollback may have taken the tables too
    m_triggerDropped = false;
}
