#pragma once
// Internal to the embedded engine: how the insert procedures find a path's id. The table
// tsn_path_ids holds the 64-bit hash of each path's folded text beside its id (the text itself
// is checked in TOLVANE_TBL_PATH); triggers keep it as an index would, whoever changes a path.
// A log of new paths would insert its hashes at random places of that table, a page each:
// within the connection's own insert batch the insert trigger is dropped, and the batch's
// hashes wait here and go in, in hash order, when the batch commits (putting the trigger back
// in the same transaction, so that no other connection ever sees it missing) or when many are
// waiting. Each page is then written about once per batch.
// Within the batch the new paths themselves are gathered and written many at a time, with the
// ids that the table's AUTOINCREMENT gives them: the batch holds the write lock, so no other
// connection inserts paths meanwhile.

#include "platform/sqlserver/EmbeddedRowBlock.h"

#include <QtGlobal>

#include <string_view>
#include <vector>

class EmbeddedDatabase;

class EmbeddedPathIds
{
public:
    // Makes the table when the database has none: filled from the paths stored already, and
    // the indexes it replaces dropped. Once per connection (again after Forget).
    void Prepare(EmbeddedDatabase& db);
    // The id of the stored path of this hash whose text equals text under the path column's
    // collation; false when there is none.
    bool Find(EmbeddedDatabase& db, qint64 hash, std::string_view text, qint64& id);
    // Inserts a new path (its text as stored) and enters it; its id.
    qint64 Insert(EmbeddedDatabase& db, qint64 hash, std::string_view text);
    // Writes the waiting entries and puts the trigger back (before the batch commits).
    void BeforeCommit(EmbeddedDatabase& db);
    // After a lost transaction: the waiting entries name rows that are gone, and the rollback
    // put the trigger back.
    void Forget();

private:
    void WritePending(EmbeddedDatabase& db);
    // Writes the gathered paths; when that fails, the batch is abandoned, as entries wait for
    // rows that are not there.
    void WritePaths(EmbeddedDatabase& db);
    // The id the table gives the next new path.
    qint64 NextId(EmbeddedDatabase& db);

    // The waiting entries, by their hash in a table of fixed size (an id of 0 marks a free
    // place; the engine's ids start at 1), so that waiting costs no allocation per path.
    struct Entry
    {
        qint64 hash = 0;
        qint64 id = 0;
    };
    std::vector<Entry> m_pending;
    qsizetype m_pendingCount = 0;
    EmbeddedRowBlock m_paths{"TOLVANE_TBL_PATH (PATH_ID, PATH_NAME)", 2, false};
    EmbeddedRowBlock m_entries{"tsn_path_ids (hash, path_id)", 2, false};
    qint64 m_nextId = 0; // 0: not read yet in this batch
    bool m_prepared = false;
    bool m_triggerDropped = false;
};
