#include "records/LineScan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace jizdomat {
namespace {

// ScanLine against string searches, the bytes in a buffer of exactly their
// size (so that a read past them shows under AddressSanitizer).
void ExpectLikeFind(const std::string& bytes)
{
    const auto copy = std::make_unique<char[]>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), copy.get());
    const LineScan scan = ScanLine(copy.get(), bytes.size());
    const std::size_t lf = std::min(bytes.find('\n'), bytes.size());
    EXPECT_EQ(scan.nLineFeed, lf) << bytes;
    EXPECT_EQ(scan.nDollar, std::min(bytes.find('$'), lf)) << bytes;
}

// A line feed and a "$" at every pair of positions of up to three vectors,
// sizes around the vector's edges: first and last byte of a vector, the tail
// scanned byte by byte, no line feed at all.
TEST(ScanLine, FindsTheLineFeedAndTheDollarBeforeItAtEveryPosition)
{
    for (const std::size_t size : {0, 1, 15, 16, 17, 31, 32, 33, 47, 48, 49}) {
        for (std::size_t lf = 0; lf <= size; ++lf) {
            for (std::size_t dollar = 0; dollar <= size; ++dollar) {
                std::string bytes(size, 'a');
                if (dollar < size)
                    bytes[dollar] = '$';
                if (lf < size)
                    bytes[lf] = '\n';
                ExpectLikeFind(bytes);
            }
        }
    }
}

TEST(ScanLine, TakesTheFirstOfSeveral)
{
    for (const char* bytes :
         {"$$\n\n", "ab$cdefghijklmnopq$\n$\n", "abcdefghijklmno\r\n$x\n", "\n$", "$$$$$$$$$$$$$$$$$"})
        ExpectLikeFind(bytes);
}

}  // namespace
}  // namespace jizdomat
