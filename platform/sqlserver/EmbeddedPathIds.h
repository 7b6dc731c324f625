#pragma once
// Internal to the embedded engine: how the insert procedures find a path's id. The look-up
// table holds the 64-bit hash of each path's folded text beside its id (the text itself is
// checked in TOLVANE_TBL_PATH), in two parts of the same shape: tsn_path_ids, the bulk of
// the entries, and tsn_path_ids_recent, those entered since the recent ones last went into
// the bulk. A hash is a random place: a new entry in a table of millions lands on a page of its
// own. New entries go into the small recent part, whose pages stay in the cache, and go into
// the bulk together, in hash order, once they are an eighth of all (each page of the bulk is
// then written once for many entries); while the bulk is small enough to stay in the cache, the
// batch's entries go straight into it. Triggers keep both parts as an index would, whoever
// changes a path. A filter of the hashes (EmbeddedPathFilter) says which paths are surely new,
// so that a log of new paths looks none of them up.
// Within the connection's own insert batch the insert trigger is dropped, and the batch's
// entries wait here and go in, in hash order, when the batch commits (putting the trigger back
// in the same transaction, so that no other connection ever sees it missing) or when many are
// waiting. Within the batch the new paths themselves are gathered and written many at a time,
// with the ids that the table's AUTOINCREMENT gives them: the batch holds the write lock, so no
// other connection inserts paths meanwhile. Paths, entries and the merge into the bulk are
// written on the connection's write thread while the scan reads on; the entries handed to it
// stay here as well until they are surely written, so that a look-up meanwhile finds them.

#include "platform/sqlserver/EmbeddedPathFilter.h"
#include "platform/sqlserver/EmbeddedRowBlock.h"

#include <QtGlobal>

#include <functional>
#include <string_view>
#include <vector>

class EmbeddedDatabase;

class EmbeddedPathIds
{
public:
    // Makes the tables when the database has none (the look-up table filled from the paths
    // stored already, and the indexes it replaces dropped) and brings the filter up to date.
    // Once per connection, and again after Forget or Recheck.
    void Prepare(EmbeddedDatabase& db);
    // The id of the stored path of this hash whose text equals text under the path column's
    // collation; false when there is none.
    bool Find(EmbeddedDatabase& db, qint64 hash, std::string_view text, qint64& id);
    // Inserts a new path (its text as stored) and enters it; its id.
    qint64 Insert(EmbeddedDatabase& db, qint64 hash, std::string_view text);
    // Writes the waiting entries and the filter and puts the trigger back (before the batch
    // commits).
    void BeforeCommit(EmbeddedDatabase& db);
    // After a lost transaction: the waiting entries name rows that are gone, and the rollback
    // put the trigger back.
    void Forget();
    // Another statement of the connection, or another connection, may have stored paths: the
    // filter is brought up to date before the next look-up.
    void Recheck() { m_prepared = false; }
    // Called with the memory the filter of stored paths is about to take (in KiB), before it
    // takes it.
    void OnFilterGrowing(std::function<void(int)> call) { m_onFilterGrowing = std::move(call); }

private:
    void WritePending(EmbeddedDatabase& db);
    // Writes the gathered paths; when that fails, the batch is abandoned, as entries wait for
    // rows that are not there.
    void WritePaths(EmbeddedDatabase& db);
    // The recent entries into the bulk, when they are many.
    void MergeWhenMany(EmbeddedDatabase& db);
    // Builds the filter again, larger, with the entries still waiting.
    void GrowFilter(EmbeddedDatabase& db);
    // The id the table gives the next new path.
    qint64 NextId(EmbeddedDatabase& db);

    // The waiting entries, by their hash in a table of fixed size (an id of 0 marks a free
    // place; the engine's ids start at 1), so that waiting costs no allocation per path.
    struct Entry
    {
        qint64 hash = 0;
        qint64 id = 0;
    };
    struct Waiting
    {
        std::vector<Entry> places;
        qsizetype count = 0;
        void Clear();
    };
    // The id of a path among the waiting entries of this hash, whose rows are written first.
    bool FindWaiting(EmbeddedDatabase& db, const Waiting& waiting, qint64 hash, std::string_view text, qint64& id);
    // Waits for the entries handed to the write thread; their places are free again.
    void EndQueued(EmbeddedDatabase& db);

    Waiting m_pending;
    Waiting m_queued; // handed to the write thread, perhaps not written yet
    EmbeddedRowBlock m_paths{"TOLVANE_TBL_PATH (PATH_ID, PATH_NAME)", 2, EmbeddedRowBlock::Check::MustBeNew, true};
    EmbeddedRowBlock m_entries{"tsn_path_ids_recent (hash, path_id)", 2, EmbeddedRowBlock::Check::MustBeNew, true};
    EmbeddedRowBlock m_bulkEntries{"tsn_path_ids (hash, path_id)", 2, EmbeddedRowBlock::Check::MustBeNew, true};
    EmbeddedPathFilter m_filter;
    std::function<void(int)> m_onFilterGrowing;
    qint64 m_recentCount = 0;
    qint64 m_nextId = 0; // 0: not read yet in this batch
    bool m_prepared = false;
    bool m_triggerDropped = false;
};
