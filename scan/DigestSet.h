#pragma once
// A set of 64-bit digests in one open-addressed table: about 12 bytes a digest instead of a
// node each, for sets that grow with every message a scan reads.

#include <cstddef>
#include <cstdint>
#include <vector>

class CDigestSet
{
public:
    // True when the digest was not in the set yet.
    bool Insert(std::uint64_t digest)
    {
        if (digest == 0)
            digest = 1; // 0 marks a free slot
        if ((m_count + 1) * 4 > m_slots.size() * 3)
            Grow();
        std::size_t i = Slot(digest);
        while (m_slots[i] != 0) {
            if (m_slots[i] == digest)
                return false;
            i = (i + 1) & (m_slots.size() - 1);
        }
        m_slots[i] = digest;
        ++m_count;
        return true;
    }
    void Clear()
    {
        m_slots.clear();
        m_slots.shrink_to_fit();
        m_count = 0;
    }
    std::size_t Size() const { return m_count; }

private:
    std::size_t Slot(std::uint64_t digest) const
    {
        // The digests' low bits may be weak: spread the high ones over them.
        return static_cast<std::size_t>((digest * 0x9E3779B97F4A7C15ull) >> 32) & (m_slots.size() - 1);
    }
    void Grow()
    {
        std::vector<std::uint64_t> old;
        old.swap(m_slots);
        m_slots.assign(old.empty() ? 1024 : old.size() * 2, 0);
        for (const std::uint64_t digest : old) {
            if (digest == 0)
                continue;
            std::size_t i = Slot(digest);
            while (m_slots[i] != 0)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = digest;
        }
    }

    std::vector<std::uint64_t> m_slots;
    std::size_t m_count = 0;
};
