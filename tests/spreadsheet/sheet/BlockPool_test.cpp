// The pool of large blocks: a block given back serves the next need it is
// large enough for, with the bytes a growth keeps; small blocks and more than
// the pool's limit go back to the system.
#include "spreadsheet/core/BlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace spreadsheet;

namespace {

constexpr std::size_t MB = std::size_t(1) << 20;

void *Block(std::size_t bytes)
{
    void *block = std::malloc(bytes);
    EXPECT_NE(block, nullptr);
    return block;
}

// Empties the pool of this process.
void Drain()
{
    std::size_t capacity = 0;
    while (void *block = BlockPool::TakeKept(1, capacity))
        std::free(block);
}

TEST(BlockPool, AGivenBlockServesTheSmallestNeedItFits)
{
    Drain();
    void *large = Block(8 * MB), *small = Block(2 * MB);
    BlockPool::Give(large, 8 * MB);
    BlockPool::Give(small, 2 * MB);
    std::size_t capacity = 0;
    EXPECT_EQ(BlockPool::TakeKept(9 * MB, capacity), nullptr);
    EXPECT_EQ(BlockPool::TakeKept(1 * MB + 1, capacity), small);
    EXPECT_EQ(capacity, 2 * MB);
    EXPECT_EQ(BlockPool::TakeKept(3 * MB, capacity), large);
    EXPECT_EQ(capacity, 8 * MB);
    EXPECT_EQ(BlockPool::TakeKept(1, capacity), nullptr);
    std::free(small);
    std::free(large);
}

TEST(BlockPool, SmallBlocksAndWhatPassesTheLimitAreNotKept)
{
    Drain();
    BlockPool::Give(Block(BlockPool::LeastKept - 1), BlockPool::LeastKept - 1);
    std::size_t capacity = 0;
    EXPECT_EQ(BlockPool::TakeKept(1, capacity), nullptr);

    // Three blocks of a little more than a third of the limit: the oldest goes.
    const std::size_t third = BlockPool::MostKept / 3 + MB;
    void *first = Block(third), *second = Block(third), *last = Block(third);
    BlockPool::Give(first, third);
    BlockPool::Give(second, third);
    BlockPool::Give(last, third);
    std::size_t kept = 0;
    while (void *block = BlockPool::TakeKept(1, capacity)) {
        EXPECT_NE(block, first);
        ++kept;
        std::free(block);
    }
    EXPECT_EQ(kept, 2u);
    BlockPool::Give(nullptr, 4 * MB); // nothing to keep
    EXPECT_EQ(BlockPool::TakeKept(1, capacity), nullptr);
}

TEST(BlockPool, AGrowthIntoAKeptBlockKeepsTheBytesInUse)
{
    Drain();
    BlockPool::Give(Block(16 * MB), 16 * MB);
    std::size_t capacity = 2 * MB;
    auto *block = static_cast<std::uint8_t *>(Block(capacity));
    for (std::size_t i = 0; i < capacity; ++i)
        block[i] = static_cast<std::uint8_t>(i * 7);
    auto *grown = static_cast<std::uint8_t *>(BlockPool::Grow(block, capacity, 4 * MB, 3 * MB / 2));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(capacity, 16 * MB);
    for (std::size_t i = 0; i < 3 * MB / 2; ++i)
        ASSERT_EQ(grown[i], static_cast<std::uint8_t>(i * 7)) << i;
    // The block left behind serves the next need in its turn.
    std::size_t left = 0;
    EXPECT_EQ(BlockPool::TakeKept(MB, left), block);
    EXPECT_EQ(left, 2 * MB);
    std::free(block);

    // With nothing kept large enough, the block grows where it stands.
    grown = static_cast<std::uint8_t *>(BlockPool::Grow(grown, capacity, 20 * MB, 16 * MB));
    ASSERT_NE(grown, nullptr);
    EXPECT_EQ(capacity, 20 * MB);
    EXPECT_EQ(grown[100], static_cast<std::uint8_t>(700));
    std::free(grown);
}

} // namespace
