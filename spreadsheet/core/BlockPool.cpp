// The pool of large blocks, shared by every workbook of the process.
#include "spreadsheet/core/BlockPool.h"

#include <array>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace spreadsheet::BlockPool {

namespace {

struct Kept
{
    void *Block = nullptr;
    std::size_t Capacity = 0;
};

// A few blocks are enough: a workbook has a cell arena per sheet, its string
// table and the table's index.
constexpr std::size_t Slots = 8;

struct Pool
{
    std::mutex Lock;
    std::array<Kept, Slots> Blocks{}; // oldest first
    std::size_t Count = 0;
    std::size_t Bytes = 0;

    void Remove(std::size_t index)
    {
        Bytes -= Blocks[index].Capacity;
        for (std::size_t i = index; i + 1 < Count; ++i)
            Blocks[i] = Blocks[i + 1];
        Blocks[--Count] = {};
    }
};

Pool &Shared()
{
    static Pool pool;
    return pool;
}

} // namespace

void *TakeKept(std::size_t bytes, std::size_t &capacity) noexcept
{
    Pool &pool = Shared();
    const std::lock_guard<std::mutex> hold(pool.Lock);
    // The smallest that is large enough, so that a large block stays for a
    // large need.
    std::size_t best = pool.Count;
    for (std::size_t i = 0; i < pool.Count; ++i)
        if (pool.Blocks[i].Capacity >= bytes &&
            (best == pool.Count || pool.Blocks[i].Capacity < pool.Blocks[best].Capacity))
            best = i;
    if (best == pool.Count)
        return nullptr;
    void *block = pool.Blocks[best].Block;
    capacity = pool.Blocks[best].Capacity;
    pool.Remove(best);
    return block;
}

void Give(void *block, std::size_t capacity) noexcept
{
    if (!block)
        return;
    if (capacity < LeastKept || capacity > MostKept) {
        std::free(block);
        return;
    }
    Pool &pool = Shared();
    const std::lock_guard<std::mutex> hold(pool.Lock);
    while (pool.Count > 0 && (pool.Count == Slots || pool.Bytes + capacity > MostKept)) {
        std::free(pool.Blocks[0].Block);
        pool.Remove(0);
    }
    pool.Blocks[pool.Count++] = {block, capacity};
    pool.Bytes += capacity;
}

void *Grow(void *block, std::size_t &capacity, std::size_t bytes, std::size_t used) noexcept
{
    if (bytes >= LeastKept) {
        std::size_t kept = 0;
        if (void *taken = TakeKept(bytes, kept)) {
            if (used > 0)
                std::memcpy(taken, block, used);
            Give(block, capacity);
            capacity = kept;
            return taken;
        }
    }
    void *grown = std::realloc(block, bytes);
    if (grown)
        capacity = bytes;
    return grown;
}

} // namespace spreadsheet::BlockPool
