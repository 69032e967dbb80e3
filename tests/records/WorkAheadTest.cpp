#include "records/WorkAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace jizdomat {
namespace {

// The pool as a run uses it: each item writes its slot of a ring, the caller
// reads the slots in order. Every item is done once, its slot is not
// overwritten before it is taken, and no item is begun more than nAhead past
// the one being taken.
TEST(WorkAhead, GivesEveryItemInOrderNeverTooFarAhead)
{
    struct Case {
        std::size_t nCount, nThreads, nAhead;
    };
    for (const Case c : {Case{2, 1, 1}, Case{100, 1, 2}, Case{100, 4, 3}, Case{1000, 7, 16}, Case{5, 12, 26}}) {
        SCOPED_TRACE(std::to_string(c.nCount) + " items, " + std::to_string(c.nThreads) + " threads, " +
                     std::to_string(c.nAhead) + " ahead");
        std::vector<std::size_t> ring(c.nAhead);
        std::vector<std::atomic<int>> timesDone(c.nCount);
        std::mutex mutex;
        std::size_t nTaken = 1;
        bool bTooFarAhead = false;
        {
            WorkAhead ahead(1, c.nCount, c.nThreads, c.nAhead, [&](std::size_t j) {
                {
                    const std::lock_guard lock(mutex);
                    bTooFarAhead = bTooFarAhead || j >= nTaken + c.nAhead;
                }
                ++timesDone[j];
                ring[j % c.nAhead] = j * 3;
            });
            for (std::size_t k = 1; k < c.nCount; ++k) {
                ahead.Wait(k);
                EXPECT_EQ(ring[k % c.nAhead], k * 3);
                {
                    const std::lock_guard lock(mutex);
                    nTaken = k + 1;
                }
                ahead.TakenIn(k);
            }
        }
        EXPECT_FALSE(bTooFarAhead);
        EXPECT_EQ(timesDone[0], 0);
        for (std::size_t j = 1; j < c.nCount; ++j)
            EXPECT_EQ(timesDone[j], 1) << "item " << j;
    }
}

// What an item threw comes to the caller when it waits for that item; the
// items before it are taken as usual, and the pool ends without the rest.
TEST(WorkAhead, ThrowsAnItemsErrorAtItsWaitAndStopsWhenLeft)
{
    std::atomic<std::size_t> nDone = 0;
    std::size_t nTaken = 0;
    const auto run = [&] {
        WorkAhead ahead(0, 100000, 3, 8, [&](std::size_t j) {
            if (j == 5)
                throw std::runtime_error("item 5");
            ++nDone;
        });
        for (std::size_t k = 0; k < 100000; ++k) {
            ahead.Wait(k);
            ahead.TakenIn(k);
            ++nTaken;
        }
    };
    EXPECT_THROW(
        {
            try {
                run();
            } catch (const std::runtime_error& error) {
                EXPECT_STREQ(error.what(), "item 5");
                throw;
            }
        },
        std::runtime_error);
    EXPECT_EQ(nTaken, 5u);
    // At most the eight items from the one that threw on were begun.
    EXPECT_LE(nDone.load(), 5u + 8u);
}

}  // namespace
}  // namespace jizdomat
