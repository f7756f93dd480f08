// Reading file ranges by offset through a large window, beside a stream that reads
// the same file.

#include <gtest/gtest.h>

#include "TestSupport.h"
#include "io/LFNFileStream.h"
#include "io/ReadWindow.h"
#include "platform/FileStream.h"

using namespace quiba;
using namespace quiba::test;

namespace {

struct WindowRow {
    const char* label;
    std::vector<std::pair<uint64_t, size_t>> reads;  // offset, count, in this order
};

class ReadWindowRows : public ::testing::TestWithParam<WindowRow> {
protected:
    static constexpr size_t kFileSize = 3 * TReadWindow::kWindowSize + 1234;

    // Each range comes back as the file holds it, or false where it runs past the end.
    static void CheckReads(TReadWindow& window, const std::string& bytes)
    {
        for (const auto& [offset, count] : GetParam().reads) {
            std::vector<uint8_t> got(count, 0xEE);
            const bool inside = offset <= bytes.size() && count <= bytes.size() - offset;
            EXPECT_EQ(window.Read(offset, got.data(), count), inside) << offset << "+" << count;
            if (inside) {
                EXPECT_EQ(std::string(got.begin(), got.end()), bytes.substr(offset, count)) << offset << "+" << count;
            }
        }
    }
};

// On a file the window reads by position: the stream on the same descriptor keeps its
// place and its read-ahead.
TEST_P(ReadWindowRows, FileRangesComeBackAndTheStreamKeepsItsPlace)
{
    TempDir dir;
    const std::string bytes = MixedBytes(kFileSize, 7);
    WriteFile(dir / "a.bin", bytes);
    TLFNFileStream stream(dir / "a.bin", TS_BufferStream::DefaultBufferSize, false, platform::fmOpenRead);
    uint8_t first[10];
    ASSERT_EQ(stream.Read(first, sizeof first), 10);
    TReadWindow window(stream.Handle());
    CheckReads(window, bytes);
    EXPECT_EQ(stream.Position(), 10);
    uint8_t next[10];
    ASSERT_EQ(stream.Read(next, sizeof next), 10);
    EXPECT_EQ(std::string(next, next + 10), bytes.substr(10, 10));
}

constexpr uint64_t W = TReadWindow::kWindowSize;

INSTANTIATE_TEST_SUITE_P(
    Rows, ReadWindowRows,
    ::testing::Values(WindowRow{"front_to_back", {{0, 30}, {30, 200}, {230, 5000}, {5230, W}, {5230 + W, 17}}},
                      WindowRow{"across_the_window_end", {{W - 10, 20}, {W - 5, 3}, {2 * W - 1, 2}}},
                      WindowRow{"backwards", {{2 * W, 100}, {100, 100}, {W + 3, 5}}},
                      WindowRow{"at_and_past_the_end",
                                {{3 * W + 1230, 4}, {3 * W + 1230, 5}, {3 * W + 1234, 0}, {3 * W + 2000, 1}}},
                      WindowRow{"larger_than_the_window", {{1, 2 * W + 5}, {0, 3 * W + 1234}, {0, 3 * W + 1235}}}),
    [](const auto& info) { return std::string(info.param.label); });

}  // namespace
