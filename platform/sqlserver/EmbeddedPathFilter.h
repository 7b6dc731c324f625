#pragma once
// Internal to the embedded engine: which path hashes the database may hold, so that a new path
// is known to be new without a look-up at a random page of a table of millions of entries.
// A blocked Bloom filter over the hashes of every stored path (a block of eight 64-bit words a
// hash, a cache line, with a bit in each), kept in the database in parts of 4 KiB (tsn_path_filter) beside its state
// (tsn_path_filter_state: a generation, the largest path id it covers, how many hashes it
// holds, how many parts it has, the placement of its bits): a scan loads it in milliseconds whatever the size of the table,
// and writes back only the parts it changed.
// Paths that someone else stored after the filter was written have larger ids (the path
// table's AUTOINCREMENT): they are added whenever the filter is brought up to date. A change that
// the ids do not show (a path renamed, or stored under an id of its own at or below the covered
// one) drops the state in the path table's triggers, and the filter is built again from the
// look-up tables. A hash the filter says it may hold costs a look-up; a stored one is never
// missing.

#include <QtGlobal>

#include <cstdint>
#include <vector>

class EmbeddedDatabase;

class EmbeddedPathFilter
{
public:
    // The tables of the filter, made when missing (in the caller's transaction).
    static void CreateTables(EmbeddedDatabase& db);

    // Brings the filter up to the database's: builds it from the look-up tables when the
    // database keeps none, loads it when there is none in memory or another connection has
    // written it since (its generation differs), and adds the paths stored after those it
    // covers. The bits of a filter kept in memory stay (a superset is still right).
    void Refresh(EmbeddedDatabase& db);
    // Builds the filter from the look-up tables, large enough for at least entries hashes.
    void Build(EmbeddedDatabase& db, qint64 entries);
    // Builds it again twice as large (when Crowded), and the memory it then takes.
    void Grow(EmbeddedDatabase& db);
    int GrownKiB() const { return 2 * KiB(); }

    bool MayHold(qint64 hash) const;
    // Enters the hash of the path of this id.
    void Add(qint64 hash, qint64 id);
    // So full that it should be built again, larger.
    bool Crowded() const;
    qint64 Entries() const { return m_entries; }
    int KiB() const { return int(m_words.size() / 128); }
    // Writes the parts changed since the last save and the state (within the batch that
    // writes the paths, before it commits).
    void Save(EmbeddedDatabase& db);

private:
    bool Load(EmbeddedDatabase& db, qint64 generation, qint64 parts);
    // Builds it in this many parts, covering the paths up to the largest id.
    void Fill(EmbeddedDatabase& db, qint64 parts, qint64 largest);
    void Resize(qint64 parts);
    // The first word of a hash's block, from the mixed hash's high bits.
    size_t BlockOf(quint64 mixed) const { return size_t(mixed >> m_shift) * 8; }

    std::vector<quint64> m_words;
    std::vector<std::uint8_t> m_dirty; // per part
    int m_shift = 64;                  // 64 - log2 of the number of blocks
    qint64 m_generation = 0;
    qint64 m_covers = 0;
    qint64 m_entries = 0;
    bool m_changed = false; // since it was loaded or saved
};
