#pragma once
// Memory for grid cells. A report grid holds millions of cells of one size, made together and
// freed together: they come from slabs of 2 MiB of their own, advised as huge pages, so that a
// large report faults in its memory a slab at a time instead of a page at a time, and a slab
// whose last cell is freed is the system's to take back when it needs the memory. Safe to use
// from any thread.

#include <cstddef>

class CGridCellPool
{
public:
    // Room for one object of `size` bytes (at most a few hundred), aligned for any cell;
    // throws std::bad_alloc when the system has no memory left.
    explicit CGridCellPool(std::size_t size);
    // Every object must have been given back.
    ~CGridCellPool();
    void* Allocate();
    // Gives back what Allocate returned.
    void Release(void* p) noexcept;
    // The slabs that hold cells now.
    std::size_t SlabsInUse() const;

    CGridCellPool(const CGridCellPool&) = delete;
    CGridCellPool& operator=(const CGridCellPool&) = delete;

private:
    struct Slab;
    // An empty slab: the reserve, else one freed before, else a new mapping; null when none.
    Slab* NewSlab();
    // A slab's header, written anew, with every slot unused.
    Slab* Fresh(void* slab) const;
    void Link(Slab* s);
    void Unlink(Slab* s);

    struct State;
    State* m_state;
};
