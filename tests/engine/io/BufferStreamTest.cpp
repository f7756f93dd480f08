#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "io/BufferStream.h"
#include "base/Exception.h"
#include "io/LFNFileStream.h"
#include "platform/FileStream.h"

using namespace quiba;

namespace {

// A memory stream that counts the calls reaching it and can refuse bytes beyond a
// capacity, as a full disk does.
class CountingStream : public TMemoryStream {
public:
    using TMemoryStream::TMemoryStream;
    int64_t Read(void* buffer, int64_t count) override
    {
        ++reads;
        return TMemoryStream::Read(buffer, count);
    }
    int64_t Write(const void* buffer, int64_t count) override
    {
        ++writes;
        const int64_t room = std::max<int64_t>(capacity - Position(), 0);
        return TMemoryStream::Write(buffer, std::min(count, room));
    }
    int reads = 0;
    int writes = 0;
    int64_t capacity = INT64_MAX;
};

std::vector<uint8_t> Pattern(size_t n)
{
    std::vector<uint8_t> v(n);
    for (size_t i = 0; i < n; ++i)
        v[i] = static_cast<uint8_t>(i * 7 + i / 251);
    return v;
}

std::string Text(const CountingStream& s)
{
    return std::string(s.Bytes().begin(), s.Bytes().end());
}

}  // namespace

TEST(BufferStream, ReadingByteByByteFillsOncePerBuffer)
{
    const auto data = Pattern(20000);
    CountingStream inner(data);
    TS_BufferStream buffered(inner);
    std::vector<uint8_t> back;
    uint8_t b = 0;
    while (buffered.Read(&b, 1) == 1)
        back.push_back(b);
    EXPECT_EQ(back, data);
    // 8192 + 8192 + 3616 bytes, then one empty read that ends the data.
    EXPECT_EQ(inner.reads, 4);
}

// Hopping back and forth inside the bytes already read ahead is served from the buffer.
TEST(BufferStream, SeekInsideReadAheadReadsNothingAgain)
{
    const auto data = Pattern(20000);
    CountingStream inner(data);
    TS_BufferStream buffered(inner);
    uint8_t b[30];
    buffered.ReadBuffer(b, 30);
    EXPECT_EQ(inner.reads, 1);
    for (const int64_t to : {5000, 30, 8192, 0, 8191}) {
        EXPECT_EQ(buffered.Seek(to, soBeginning), to);
        EXPECT_EQ(buffered.Position(), to);
        if (to < 8192) {
            buffered.ReadBuffer(b, 1);
            EXPECT_EQ(b[0], data[static_cast<size_t>(to)]) << to;
        }
    }
    EXPECT_EQ(inner.reads, 1);
    buffered.Seek(12000, soBeginning);  // beyond the buffer: read from the stream
    buffered.ReadBuffer(b, 1);
    EXPECT_EQ(b[0], data[12000]);
    EXPECT_EQ(inner.reads, 2);
}

TEST(BufferStream, SeekToLogicalPositionKeepsWritesBufferedElsewhereFlushes)
{
    CountingStream inner;
    TS_BufferStream buffered(inner);
    buffered.WriteBuffer("hello", 5);
    EXPECT_EQ(buffered.Seek(0, soCurrent), 5);
    EXPECT_EQ(buffered.Seek(5, soBeginning), 5);
    EXPECT_EQ(buffered.Seek(0, soEnd), 5);
    EXPECT_EQ(inner.writes, 0);
    EXPECT_EQ(buffered.BufferState(), TS_BufferStream::bsWriting);
    EXPECT_EQ(buffered.Size(), 5);  // buffered bytes count in the size

    EXPECT_EQ(buffered.Seek(1, soBeginning), 1);
    EXPECT_EQ(inner.writes, 1);
    EXPECT_EQ(Text(inner), "hello");
    buffered.WriteBuffer("EL", 2);
    buffered.Flush();
    EXPECT_EQ(Text(inner), "hELlo");
}

TEST(BufferStream, WriteAfterReadLandsAtLogicalPosition)
{
    CountingStream inner(Pattern(100));
    TS_BufferStream buffered(inner);
    uint8_t head[10];
    buffered.ReadBuffer(head, 10);
    EXPECT_EQ(inner.Position(), 100);  // the whole file was read ahead
    EXPECT_EQ(buffered.Position(), 10);
    buffered.WriteBuffer("XYZ", 3);
    EXPECT_EQ(buffered.Position(), 13);
    // Reading after writing sees the written bytes on the wrapped stream.
    uint8_t next = 0;
    buffered.ReadBuffer(&next, 1);
    EXPECT_EQ(next, Pattern(100)[13]);
    EXPECT_EQ(Text(inner).substr(10, 3), "XYZ");
    EXPECT_EQ(inner.Size(), 100);
    buffered.Seek(9, soBeginning);
    char seen[5] = {};
    buffered.ReadBuffer(seen, 4);
    EXPECT_EQ(std::string(seen + 1, 3), "XYZ");
}

TEST(BufferStream, SeekFromEndUsesAbsoluteOffsetAndLogicalSize)
{
    CountingStream inner(Pattern(100));
    TS_BufferStream buffered(inner);
    EXPECT_EQ(buffered.Seek(-22, soEnd), 78);
    EXPECT_EQ(buffered.Seek(22, soEnd), 78);
    // Pending bytes past the wrapped end extend the logical size.
    buffered.Seek(100, soBeginning);
    buffered.WriteBuffer("0123456789", 10);
    EXPECT_EQ(inner.Size(), 100);
    EXPECT_EQ(buffered.Seek(-10, soEnd), 100);
    EXPECT_EQ(inner.Size(), 110);
}

TEST(BufferStream, MessagesCarryTheirLengthCharacter)
{
    CountingStream inner(Pattern(10));
    TS_BufferStream buffered(inner);
    try {
        buffered.Seek(0, 7);
        FAIL() << "bad origin accepted";
    } catch (const EStreamError&) {
        FAIL() << "a bad origin is a general exception, not a stream error";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("\x18" "Invalid seek origin (7)"));
    }

    try {
        buffered.PutBack('x');
        FAIL() << "put-back at the buffer start accepted";
    } catch (const EStreamError& e) {
        EXPECT_EQ(e.Message(), std::string("\x10" "Putback overflow"));
    }

    CountingStream full;
    full.capacity = 3;
    TS_BufferStream writer(full);
    writer.WriteBuffer("abcdef", 6);
    try {
        writer.Seek(0, soBeginning);
        FAIL() << "seek past a failed flush";
    } catch (const EStreamError&) {
        FAIL() << "a seek error is a general exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), std::string("\x0A" "Seek error"));
    }
}

TEST(BufferStream, PutBackStepsBackOneByte)
{
    CountingStream inner(std::vector<uint8_t>{'a', 'b', 'c'});
    TS_BufferStream buffered(inner);
    uint8_t b = 0;
    buffered.ReadBuffer(&b, 1);
    buffered.ReadBuffer(&b, 1);
    buffered.PutBack('Z');
    EXPECT_EQ(buffered.Position(), 1);
    char rest[2];
    buffered.ReadBuffer(rest, 2);
    EXPECT_EQ(std::string(rest, 2), "Zc");
}

// A short flush ends the write with a short count; the bytes that did not fit are
// kept, not dropped, and reach the stream once there is room.
TEST(BufferStream, ShortFlushEndsWriteAndKeepsPendingBytes)
{
    CountingStream inner;
    inner.capacity = 5;
    {
        TS_BufferStream buffered(inner, 4);
        // "abc" waits; "def" fills the buffer, "abcd" goes out whole and "ef" waits.
        EXPECT_EQ(buffered.Write("abc", 3), 3);
        EXPECT_EQ(buffered.Write("def", 3), 3);
        EXPECT_EQ(Text(inner), "abcd");
        EXPECT_EQ(buffered.Position(), 6);
        // Of "ef" only "e" fits: "f" stays pending until the stream takes it.
        EXPECT_FALSE(buffered.Flush());
        EXPECT_EQ(Text(inner), "abcde");
        inner.capacity = 100;
        EXPECT_TRUE(buffered.Flush());
        EXPECT_EQ(Text(inner), "abcdef");
    }
}

// A read or write of a buffer or more, with the buffer empty, is one call of the
// stream with no copy; when the stream takes fewer bytes, the write says how many and
// nothing is left pending.
TEST(BufferStream, LargeTransfersGoStraightThroughInOneCall)
{
    const std::vector<uint8_t> bytes = Pattern(100);
    CountingStream source(bytes);
    TS_BufferStream reader(source, 16);
    uint8_t chunk[40];
    EXPECT_EQ(reader.Read(chunk, 40), 40);
    EXPECT_EQ(source.reads, 1);
    EXPECT_TRUE(std::equal(chunk, chunk + 40, bytes.begin()));
    // A small read after it is buffered again, from the right place.
    uint8_t byte = 0;
    EXPECT_EQ(reader.Read(&byte, 1), 1);
    EXPECT_EQ(byte, bytes[40]);
    EXPECT_EQ(reader.Position(), 41);

    CountingStream inner;
    inner.capacity = 5;
    {
        TS_BufferStream buffered(inner, 4);
        EXPECT_EQ(buffered.Write("abcdefghij", 10), 5);
        EXPECT_EQ(inner.writes, 1);
        EXPECT_EQ(Text(inner), "abcde");
        EXPECT_EQ(buffered.Position(), 5);
        EXPECT_TRUE(buffered.Flush());
    }
    EXPECT_EQ(Text(inner), "abcde");
}

TEST(BufferStream, CallbacksFollowFillsAndFlushes)
{
    CountingStream inner(Pattern(100));
    TS_BufferStream buffered(inner, 16);
    int fills = 0, flushes = 0;
    buffered.OnFill = [&](TS_BufferStream&) { ++fills; };
    buffered.OnFlush = [&](TS_BufferStream&) { ++flushes; };
    uint8_t chunk[40];
    buffered.ReadBuffer(chunk, 40);
    EXPECT_EQ(fills, 3);
    buffered.WriteBuffer(chunk, 40);
    EXPECT_EQ(flushes, 2);
    buffered.Flush();
    EXPECT_EQ(flushes, 3);
}

// Random reads, writes and seeks through a small buffer must leave the same bytes and
// positions as the same operations applied directly to a memory stream.
TEST(BufferStream, RandomInterplayMatchesUnbufferedModel)
{
    for (int bufferSize : {1, 7, 64, 8192}) {
        std::mt19937 rng(static_cast<unsigned>(bufferSize));
        const auto start = Pattern(300);
        TMemoryStream model(start);
        CountingStream inner(start);
        {
            TS_BufferStream buffered(inner, bufferSize);
            for (int step = 0; step < 3000; ++step) {
                const int op = static_cast<int>(rng() % 4);
                const int64_t n = static_cast<int64_t>(rng() % 40);
                if (op == 0) {
                    std::vector<uint8_t> a(static_cast<size_t>(n)), b(static_cast<size_t>(n));
                    ASSERT_EQ(buffered.Read(a.data(), n), model.Read(b.data(), n)) << step;
                    ASSERT_EQ(a, b) << step;
                } else if (op == 1) {
                    const auto bytes = Pattern(static_cast<size_t>(n) + step % 13);
                    ASSERT_EQ(buffered.Write(bytes.data(), n), model.Write(bytes.data(), n));
                } else if (op == 2) {
                    const int64_t to = static_cast<int64_t>(rng() % 400);
                    ASSERT_EQ(buffered.Seek(to, soBeginning), model.Seek(to, soBeginning));
                } else {
                    const int64_t delta = static_cast<int64_t>(rng() % 60) - 30;
                    const int64_t target = std::max<int64_t>(model.Position() + delta, 0);
                    ASSERT_EQ(buffered.Seek(target - buffered.Position(), soCurrent), model.Seek(target, soBeginning));
                }
                ASSERT_EQ(buffered.Position(), model.Position()) << step;
                ASSERT_EQ(buffered.Size(), model.Size()) << step;
            }
        }
        EXPECT_EQ(inner.Bytes(), model.Bytes()) << "buffer size " << bufferSize;
    }
}

class FileStreamTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir_ = std::filesystem::temp_directory_path() /
               ("quiba-bufstream-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }
    std::string File(const char* name) const { return (dir_ / name).string(); }
    std::filesystem::path dir_;
};

// Offsets of 2 GiB and more stay positive all the way (sparse file, nothing is written
// in between).
TEST_F(FileStreamTest, PositionsBeyondFourGiBStayPositive)
{
    const int64_t far = (int64_t(1) << 32) + 12345;
    {
        TLFNFileStream out(File("big.bin"), 8192, false, platform::fmCreate);
        out.Seek(far, soBeginning);
        out.WriteBuffer("tail", 4);
        EXPECT_EQ(out.Position(), far + 4);
        EXPECT_EQ(out.Size(), far + 4);
    }
    TLFNFileStream in(File("big.bin"), 8192, false, platform::fmOpenRead | platform::fmShareDenyWrite);
    EXPECT_EQ(in.Size(), far + 4);
    EXPECT_EQ(in.Seek(-4, soEnd), far);
    char tail[4];
    in.ReadBuffer(tail, 4);
    EXPECT_EQ(std::string(tail, 4), "tail");
    EXPECT_EQ(in.Seek(int64_t(3) << 30, soBeginning), int64_t(3) << 30);
}

// The file stream keeps its offset without asking the system each time; reads, writes,
// seeks from every origin and a short file must all leave it where the system has it.
TEST_F(FileStreamTest, RememberedOffsetFollowsTheSystemsOffset)
{
    platform::TFileStream f(File("pos.bin"), platform::fmCreate);
    std::mt19937 random(7);
    std::vector<uint8_t> model;
    for (int step = 0; step < 2000; ++step) {
        const int64_t pos = f.Seek(0, soCurrent);
        ASSERT_EQ(pos, ::lseek(f.Handle(), 0, SEEK_CUR)) << step;
        const int n = static_cast<int>(random() % 300);
        switch (random() % 4) {
        case 0: {
            std::vector<uint8_t> bytes(static_cast<size_t>(n), static_cast<uint8_t>(step));
            ASSERT_EQ(f.Write(bytes.data(), n), n);
            if (model.size() < static_cast<size_t>(pos + n))
                model.resize(static_cast<size_t>(pos + n));
            std::copy(bytes.begin(), bytes.end(), model.begin() + pos);
            break;
        }
        case 1: {
            std::vector<uint8_t> bytes(static_cast<size_t>(n));
            const int64_t got = f.Read(bytes.data(), n);
            ASSERT_EQ(got, std::min<int64_t>(n, std::max<int64_t>(0, static_cast<int64_t>(model.size()) - pos)));
            ASSERT_TRUE(std::equal(bytes.begin(), bytes.begin() + got, model.begin() + pos));
            break;
        }
        case 2:
            f.Seek(static_cast<int64_t>(random() % (model.size() + 1)), soBeginning);
            break;
        default:
            f.Seek(-static_cast<int64_t>(random() % (model.size() + 1)), soEnd);
            break;
        }
    }
}

TEST_F(FileStreamTest, DestructionWritesPendingBytesAndOpenErrorsNameTheFile)
{
    {
        TLFNFileStream out(File("a.txt"), 8192, true, platform::fmCreate);
        EXPECT_TRUE(out.FlushOnDestroy);
        EXPECT_GE(out.Handle(), 0);
        out.WriteBuffer("pending", 7);
        EXPECT_EQ(std::filesystem::file_size(File("a.txt")), 0u);
    }
    EXPECT_EQ(std::filesystem::file_size(File("a.txt")), 7u);

    TLFNFileStream reader(File("a.txt"), 8192, true, platform::fmOpenRead);
    EXPECT_FALSE(reader.FlushOnDestroy) << "a file opened for reading is never synced";

    try {
        TLFNFileStream missing(File("missing.zip"), 8192, false, platform::fmOpenRead);
        FAIL() << "opened a missing file";
    } catch (const EFOpenError& e) {
        EXPECT_NE(e.Message().find("missing.zip"), std::string::npos) << e.Message();
        EXPECT_NE(e.Message().find("No such file"), std::string::npos) << e.Message();
    }
    EXPECT_THROW(platform::TFileStream(dir_.string(), platform::fmOpenRead), EFOpenError) << "a folder is no file";
    EXPECT_THROW(platform::TFileStream(File("no/such/dir/x"), platform::fmCreate), EFOpenError);
}
