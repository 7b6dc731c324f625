#pragma once
// Internal to the embedded engine: the ids the insert procedures found for texts, kept for the
// connection. A scan looks up two addresses for each of millions of rows, nearly all of them
// found here: one open-addressed table holds each text's hash and id beside the place of its
// text, and all the texts lie in one buffer, so a look-up compares hashes in one array and
// reads a text only when its hash matches, and it allocates nothing.

#include <QHashFunctions>
#include <QtGlobal>

#include <string>
#include <string_view>
#include <vector>

class EmbeddedTextIds
{
public:
    // The id noted for the text; false when none is.
    bool Find(std::string_view text, qint64& id) const
    {
        if (m_count == 0)
            return false;
        const size_t hash = Hash(text);
        for (size_t i = hash & Mask();; i = (i + 1) & Mask()) {
            const Slot& slot = m_slots[i];
            if (slot.length < 0)
                return false;
            if (slot.hash == hash && TextOf(slot) == text) {
                id = slot.id;
                return true;
            }
        }
    }
    // Notes the id of a text that Find does not know.
    void Insert(std::string_view text, qint64 id)
    {
        if ((m_count + 1) * 2 > m_slots.size())
            Grow();
        Place(Slot{Hash(text), id, m_texts.size(), qint64(text.size())});
        m_texts.append(text);
        ++m_count;
    }
    size_t size() const { return m_count; }
    void clear()
    {
        m_slots.clear();
        m_texts.clear();
        m_count = 0;
    }

private:
    struct Slot
    {
        size_t hash = 0;
        qint64 id = 0;
        size_t offset = 0;
        qint64 length = -1; // -1: an empty slot
    };

    static size_t Hash(std::string_view text) { return qHashBits(text.data(), text.size()); }
    size_t Mask() const { return m_slots.size() - 1; }
    std::string_view TextOf(const Slot& slot) const
    {
        return std::string_view(m_texts.data() + slot.offset, size_t(slot.length));
    }
    void Place(const Slot& slot)
    {
        size_t i = slot.hash & Mask();
        while (m_slots[i].length >= 0)
            i = (i + 1) & Mask();
        m_slots[i] = slot;
    }
    void Grow()
    {
        std::vector<Slot> old(m_slots.empty() ? 1024 : m_slots.size() * 2);
        old.swap(m_slots);
        for (const Slot& slot : old) {
            if (slot.length >= 0)
                Place(slot);
        }
    }

    std::vector<Slot> m_slots; // a power of two of them, at most half in use
    std::string m_texts;
    size_t m_count = 0;
};
