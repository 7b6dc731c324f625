#include "gridctrl/CellPool.h"

#include <sys/mman.h>

#include <cstdint>
#include <mutex>
#include <new>
#include <vector>

namespace {

constexpr std::size_t kSlabBytes = std::size_t(2) << 20;
constexpr std::size_t kAlign = 16;

std::size_t RoundUp(std::size_t n, std::size_t to)
{
    return (n + to - 1) / to * to;
}

} // namespace

// A slab begins with this header; its slots follow. Slabs with a free slot are linked.
struct CGridCellPool::Slab
{
    Slab* prev = nullptr;
    Slab* next = nullptr;
    void* freed = nullptr; // slots given back, each holding the next
    std::size_t unused = 0; // offset of the first slot never handed out
    std::size_t live = 0;
    bool linked = false;
};

struct CGridCellPool::State
{
    std::mutex lock;
    std::size_t slot = 0;
    std::size_t firstSlot = 0;
    Slab* withRoom = nullptr;
    // Slabs whose cells are all freed. They stay mapped, their memory the system's to take
    // back whenever it needs it (MADV_FREE): the next large grid finds them without faulting
    // in its memory again, which costs a report as much as filling its cells. The one freed
    // last is kept as it is, so that making and freeing a cell at a slab's edge costs nothing.
    std::vector<Slab*> empty;
    Slab* reserve = nullptr;
    std::size_t slabs = 0;
};

CGridCellPool::CGridCellPool(std::size_t size) : m_state(new State)
{
    m_state->slot = RoundUp(size < sizeof(void*) ? sizeof(void*) : size, kAlign);
    m_state->firstSlot = RoundUp(sizeof(Slab), kAlign);
}

CGridCellPool::~CGridCellPool()
{
    if (m_state->reserve)
        munmap(m_state->reserve, kSlabBytes);
    for (Slab* s : m_state->empty)
        munmap(s, kSlabBytes);
    delete m_state;
}

CGridCellPool::Slab* CGridCellPool::NewSlab()
{
    void* slab = m_state->reserve;
    m_state->reserve = nullptr;
    if (slab == nullptr && !m_state->empty.empty()) {
        slab = m_state->empty.back();
        m_state->empty.pop_back();
    }
    if (slab != nullptr)
        return Fresh(slab);
    // Room to keep every slab as an empty one, so that giving one back never allocates.
    m_state->empty.reserve(m_state->slabs + 1);
    // Twice the size is mapped so that an aligned slab lies within it; the rest is unmapped.
    void* mapped = mmap(nullptr, 2 * kSlabBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    const std::uintptr_t start = reinterpret_cast<std::uintptr_t>(mapped);
    const std::uintptr_t aligned = RoundUp(start, kSlabBytes);
    if (aligned > start)
        munmap(mapped, aligned - start);
    const std::uintptr_t end = start + 2 * kSlabBytes;
    if (end > aligned + kSlabBytes)
        munmap(reinterpret_cast<void*>(aligned + kSlabBytes), end - aligned - kSlabBytes);
    slab = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(slab, kSlabBytes, MADV_HUGEPAGE);
#endif
    ++m_state->slabs;
    return Fresh(slab);
}

CGridCellPool::Slab* CGridCellPool::Fresh(void* slab) const
{
    Slab* s = new (slab) Slab;
    s->unused = m_state->firstSlot;
    return s;
}

void CGridCellPool::Link(Slab* s)
{
    s->prev = nullptr;
    s->next = m_state->withRoom;
    if (s->next)
        s->next->prev = s;
    m_state->withRoom = s;
    s->linked = true;
}

void CGridCellPool::Unlink(Slab* s)
{
    if (s->prev)
        s->prev->next = s->next;
    else
        m_state->withRoom = s->next;
    if (s->next)
        s->next->prev = s->prev;
    s->prev = s->next = nullptr;
    s->linked = false;
}

void* CGridCellPool::Allocate()
{
    const std::lock_guard<std::mutex> hold(m_state->lock);
    Slab* s = m_state->withRoom;
    if (s == nullptr) {
        s = NewSlab();
        if (s == nullptr)
            throw std::bad_alloc();
        Link(s);
    }
    void* p;
    if (s->freed != nullptr) {
        p = s->freed;
        s->freed = *static_cast<void**>(p);
    } else {
        p = reinterpret_cast<char*>(s) + s->unused;
        s->unused += m_state->slot;
    }
    ++s->live;
    if (s->freed == nullptr && s->unused + m_state->slot > kSlabBytes)
        Unlink(s);
    return p;
}

void CGridCellPool::Release(void* p) noexcept
{
    if (p == nullptr)
        return;
    const std::lock_guard<std::mutex> hold(m_state->lock);
    Slab* s = reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(p) & ~(kSlabBytes - 1));
    *static_cast<void**>(p) = s->freed;
    s->freed = p;
    if (--s->live > 0) {
        if (!s->linked)
            Link(s);
        return;
    }
    if (s->linked)
        Unlink(s);
    Slab* older = m_state->reserve;
    m_state->reserve = s;
    if (older != nullptr) {
#ifdef MADV_FREE
        madvise(older, kSlabBytes, MADV_FREE);
#else
        madvise(older, kSlabBytes, MADV_DONTNEED);
#endif
        m_state->empty.push_back(older);
    }
}

std::size_t CGridCellPool::SlabsInUse() const
{
    const std::lock_guard<std::mutex> hold(m_state->lock);
    return m_state->slabs - m_state->empty.size() - (m_state->reserve ? 1 : 0);
}
