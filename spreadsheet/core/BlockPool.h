// Large blocks that a workbook gives back when it goes, kept for the next one
// it opens or fills: on a virtual machine every page first touched costs tens
// of microseconds, and a program that makes one document after another would
// otherwise take the same memory fresh from the system for each (the C library
// returns such blocks at once).
#pragma once

#include <cstddef>

namespace spreadsheet::BlockPool {

// Blocks smaller than this are left to the C library.
inline constexpr std::size_t LeastKept = std::size_t(1) << 20;
// What the pool holds at most, all blocks together.
inline constexpr std::size_t MostKept = std::size_t(64) << 20;

// A kept block of at least bytes, the smallest there is, now the caller's (a
// block from malloc: realloc and free serve it); capacity receives its size.
// Null when none is kept that large.
void *TakeKept(std::size_t bytes, std::size_t &capacity) noexcept;
// Keeps a block from malloc of that capacity for a later TakeKept, or frees
// it (null is allowed); the blocks kept longest go first when the pool is full.
void Give(void *block, std::size_t capacity) noexcept;
// Grows a block from malloc (or makes one, from null) to at least bytes,
// keeping its first used bytes: into a kept block when one is large enough,
// the block left then going to the pool, else in place where the system can
// (realloc). Returns the block, with its size in capacity; null when the
// system has no memory (the block given stays as it was).
void *Grow(void *block, std::size_t &capacity, std::size_t bytes, std::size_t used) noexcept;

} // namespace spreadsheet::BlockPool
