#include "platform/sqlserver/EmbeddedPathFilter.h"

#include "platform/sqlserver/EmbeddedDatabase.h"

#include <QtEndian>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kPartBytes = 4096; // a row of its own within a page, whatever the page size
constexpr qint64 kWordsPerPart = kPartBytes / 8;
constexpr qint64 kBitsPerPart = kPartBytes * 8;
// From 128 KiB up to 16 MiB: a filter that holds more hashes than it has room for says "may
// hold" more often (about one in forty at eight bits a hash), which costs look-ups, not memory.
constexpr qint64 kMinParts = 32;
constexpr qint64 kMaxParts = 4096;
// Built with at least sixteen bits a hash (one false "may hold" in about two thousand); built
// again, twice as large, below eight. Each false answer is a look-up that waits for the write
// under way: at fewer bits a scan into a table of millions of paths spends more time on them
// than on its new rows.
constexpr qint64 kBuildBitsPerEntry = 16;
constexpr qint64 kCrowdedBitsPerEntry = 8;
// A hash's bits lie in one block of eight words (a cache line), a bit in each.
constexpr size_t kBlockWords = 8;
// The placement of the bits, kept with the filter: a filter of another placement is built again.
constexpr qint64 kLayout = 1;

// Every bit of the path hash counts towards the block and the bits chosen in it.
quint64 Mix(quint64 z)
{
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// The bit of a hash in word w of its block, from the hash mixed again.
quint64 BitIn(quint64 again, size_t w)
{
    return quint64(1) << ((again >> (6 * w)) & 63);
}

qint64 PartsFor(qint64 entries)
{
    qint64 parts = kMinParts;
    while (parts < kMaxParts && parts * kBitsPerPart < entries * kBuildBitsPerEntry)
        parts *= 2;
    return parts;
}

qint64 LargestPathId(EmbeddedDatabase& db)
{
    qint64 id = 0;
    HeldCall(db, "SELECT max(PATH_ID) FROM TOLVANE_TBL_PATH").FirstInteger(id);
    return id;
}

} // namespace

void EmbeddedPathFilter::CreateTables(EmbeddedDatabase& db)
{
    db.Run("CREATE TABLE IF NOT EXISTS tsn_path_filter (part INTEGER PRIMARY KEY, bits BLOB NOT NULL)");
    db.Run("CREATE TABLE IF NOT EXISTS tsn_path_filter_state (generation INTEGER NOT NULL, covers INTEGER NOT NULL, "
           "entries INTEGER NOT NULL, parts INTEGER NOT NULL, layout INTEGER NOT NULL)");
}

void EmbeddedPathFilter::Resize(qint64 parts)
{
    // The bits are made again: the old ones go first.
    std::vector<quint64>().swap(m_words);
    m_words.assign(size_t(parts * kWordsPerPart), 0);
    m_dirty.assign(size_t(parts), 1);
    int log2 = 0;
    while ((qint64(1) << log2) < parts * kWordsPerPart / qint64(kBlockWords))
        ++log2;
    m_shift = 64 - log2;
}

void EmbeddedPathFilter::Refresh(EmbeddedDatabase& db)
{
    qint64 generation = 0, covers = 0, entries = 0, parts = 0, layout = 0;
    {
        HeldCall state(db, "SELECT generation, covers, entries, parts, layout FROM tsn_path_filter_state LIMIT 1");
        if (state.Next()) {
            generation = state.Integer(0);
            covers = state.Integer(1);
            entries = state.Integer(2);
            parts = state.Integer(3);
            layout = state.Integer(4);
        }
    }
    if (layout != kLayout || parts < kMinParts || parts > kMaxParts || (parts & (parts - 1)) != 0) {
        Build(db, entries); // none kept (or not one this engine makes)
        return;
    }
    if (m_words.empty() || generation != m_generation || qint64(m_dirty.size()) != parts) {
        if (!Load(db, generation, parts)) {
            Build(db, entries);
            return;
        }
        m_entries = entries;
        m_covers = covers;
    }
    // The paths that others stored after it (and those of ours that were never saved).
    HeldCall later(db, "SELECT tsn_fold_hash(PATH_NAME), PATH_ID FROM TOLVANE_TBL_PATH WHERE PATH_ID > ?1");
    later.Bind(1, covers);
    while (later.Next())
        Add(later.Integer(0), later.Integer(1));
}

bool EmbeddedPathFilter::Load(EmbeddedDatabase& db, qint64 generation, qint64 parts)
{
    Resize(parts);
    HeldCall rows(db, "SELECT part, bits FROM tsn_path_filter WHERE part < ?1");
    rows.Bind(1, parts);
    qint64 loaded = 0;
    while (rows.Next()) {
        const qint64 part = rows.Integer(0);
        const QByteArrayView bytes = rows.Blob(1);
        if (part < 0 || bytes.size() != kPartBytes)
            return false;
        quint64* words = m_words.data() + part * kWordsPerPart;
        for (qint64 w = 0; w < kWordsPerPart; ++w)
            words[w] = qFromLittleEndian<quint64>(bytes.data() + w * 8);
        ++loaded;
    }
    if (loaded != parts)
        return false;
    std::fill(m_dirty.begin(), m_dirty.end(), 0);
    m_generation = generation;
    m_changed = false;
    return true;
}

void EmbeddedPathFilter::Build(EmbeddedDatabase& db, qint64 entries)
{
    const qint64 largest = LargestPathId(db);
    Fill(db, PartsFor(std::max(entries, largest)), largest);
}

void EmbeddedPathFilter::Grow(EmbeddedDatabase& db)
{
    // Twice the parts of one crowded below eight bits a hash give sixteen again.
    Fill(db, std::min(kMaxParts, 2 * qint64(m_dirty.size())), LargestPathId(db));
}

void EmbeddedPathFilter::Fill(EmbeddedDatabase& db, qint64 parts, qint64 largest)
{
    Resize(parts);
    m_entries = 0;
    m_covers = largest;
    m_generation = 0; // none saved yet
    m_changed = true;
    HeldCall hashes(db, "SELECT hash FROM tsn_path_ids UNION ALL SELECT hash FROM tsn_path_ids_recent");
    while (hashes.Next()) {
        const quint64 mixed = Mix(quint64(hashes.Integer(0)));
        const quint64 again = Mix(mixed);
        quint64* block = m_words.data() + BlockOf(mixed);
        for (size_t w = 0; w < kBlockWords; ++w)
            block[w] |= BitIn(again, w);
        ++m_entries;
    }
}

bool EmbeddedPathFilter::MayHold(qint64 hash) const
{
    if (m_words.empty())
        return true;
    const quint64 mixed = Mix(quint64(hash));
    const quint64 again = Mix(mixed);
    const quint64* block = m_words.data() + BlockOf(mixed);
    for (size_t w = 0; w < kBlockWords; ++w) {
        if ((block[w] & BitIn(again, w)) == 0)
            return false;
    }
    return true;
}

void EmbeddedPathFilter::Add(qint64 hash, qint64 id)
{
    if (m_words.empty())
        return; // not loaded: the next Refresh builds it with this path
    const quint64 mixed = Mix(quint64(hash));
    const quint64 again = Mix(mixed);
    const size_t first = BlockOf(mixed);
    quint64* block = m_words.data() + first;
    bool changed = false;
    for (size_t w = 0; w < kBlockWords; ++w) {
        changed = changed || (block[w] & BitIn(again, w)) == 0;
        block[w] |= BitIn(again, w);
    }
    if (changed)
        m_dirty[first / size_t(kWordsPerPart)] = 1;
    ++m_entries;
    m_covers = std::max(m_covers, id);
    m_changed = true;
}

bool EmbeddedPathFilter::Crowded() const
{
    const qint64 parts = qint64(m_dirty.size());
    return parts > 0 && parts < kMaxParts && m_entries * kCrowdedBitsPerEntry > parts * kBitsPerPart;
}

void EmbeddedPathFilter::Save(EmbeddedDatabase& db)
{
    const qint64 parts = qint64(m_dirty.size());
    if (parts == 0 || !m_changed)
        return; // nothing changed since it was loaded or saved
    uchar bytes[kPartBytes];
    for (qint64 p = 0; p < parts; ++p) {
        if (m_dirty[size_t(p)] == 0)
            continue;
        const quint64* words = m_words.data() + p * kWordsPerPart;
        for (qint64 w = 0; w < kWordsPerPart; ++w)
            qToLittleEndian<quint64>(words[w], bytes + w * 8);
        HeldCall(db, "INSERT OR REPLACE INTO tsn_path_filter (part, bits) VALUES (?1, ?2)")
            .Bind(1, p)
            .BindBlob(2, bytes, kPartBytes)
            .Run();
    }
    HeldCall(db, "DELETE FROM tsn_path_filter WHERE part >= ?1").Bind(1, parts).Run();
    // A new generation tells the other connections to load it again.
    qint64 generation = 0;
    while (generation == 0)
        sqlite3_randomness(sizeof generation, &generation);
    HeldCall(db, "DELETE FROM tsn_path_filter_state").Run();
    HeldCall(db, "INSERT INTO tsn_path_filter_state (generation, covers, entries, parts, layout) VALUES (?1, ?2, ?3, ?4, ?5)")
        .Bind(1, generation)
        .Bind(2, m_covers)
        .Bind(3, m_entries)
        .Bind(4, parts)
        .Bind(5, kLayout)
        .Run();
    std::fill(m_dirty.begin(), m_dirty.end(), 0);
    m_generation = generation;
    m_changed = false;
}
