/*
 * Tests TDecompressFrame, which sits between the decoders and a host that supplies archive bytes
 * and takes output. RecordingHost serves archive parts from memory and logs every read, write,
 * progress and message call. It can also refuse the next part, report a pending cancel or accept
 * fewer bytes than offered. Each test builds a frame on a host, calls BeginEntry with the declared
 * sizes, then drives the frame through Inflate, CopyStored, FetchByte and GetBits, or Window and
 * FlushWindow. It then checks the logged call pattern, the CRC, and the returned code or
 * exception.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"
#include "codecs/TraditionalCipher.h"
#include "base/ZipExceptions.h"

using namespace quiba;

namespace {

using Bytes = std::vector<uint8_t>;

// Produces the entry data the frame decodes. The output buffer is deflateBound plus slack, so a
// single Z_FINISH call must reach Z_STREAM_END; the vector is then trimmed to total_out.
Bytes ZlibDeflate(const Bytes& data, int level)
{
    z_stream z{};
    // Window bits of -15 give a raw deflate stream with no zlib header or trailer, the form the
    // inflate decoder reads; memory level 9 only affects speed and ratio.
    EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY), Z_OK);
    Bytes out(deflateBound(&z, data.size()) + 16);
    z.next_in = const_cast<uint8_t*>(data.data());
    z.avail_in = static_cast<uInt>(data.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// Builds n bytes drawn from the eight letters a to h by a seeded mt19937, so each seed always
// gives the same data. The data is compressible, but not a single run.
Bytes Pattern(size_t n, unsigned seed)
{
    std::mt19937 rng(seed);
    Bytes out(n);
    for (size_t i = 0; i < n; ++i)
        out[i] = static_cast<uint8_t>("abcdefgh"[rng() % 8]);
    return out;
}

// An archive made of parts in memory, with every call the frame makes recorded.
class RecordingHost : public TDecompressHost {
public:
    // Each element plays one disk of a set; part and partPos give the read position, and
    // ReadArchive never leaves the current part on its own.
    std::vector<Bytes> parts;
    size_t part = 0, partPos = 0;
    bool multiDisk = false;
    bool refuseNextPart = false;
    int cancelAtRead = -1;  // a cancel request is pending before this block read
    // Once the total accepted would pass this count, WriteOutput keeps only the bytes up to it;
    // SIZE_MAX means writes are never cut.
    size_t shortWriteAt = SIZE_MAX;
    TTraditionalCipher* cipher = nullptr;

    // reads logs the byte counts actually returned, while writes logs the sizes offered before any
    // cut.
    std::vector<size_t> reads, writes;
    std::vector<int> filePercents, totalPercents;
    int messageCalls = 0;
    Bytes written;

    // Returns fewer than n bytes at the end of the current part, and 0 once it is used up; only
    // LoadNextPart moves on to the next part.
    size_t ReadArchive(uint8_t* buffer, size_t n) override
    {
        const Bytes& p = parts[part];
        size_t got = std::min(n, p.size() - partPos);
        std::copy(p.begin() + static_cast<std::ptrdiff_t>(partPos),
                  p.begin() + static_cast<std::ptrdiff_t>(partPos + got), buffer);
        partPos += got;
        reads.push_back(got);
        return got;
    }
    TNextPart LoadNextPart() override
    {
        if (!multiDisk)
            return TNextPart::NotMultiDisk;
        // A refusal and a missing further part give the same NoStream answer.
        if (refuseNextPart || part + 1 >= parts.size())
            return TNextPart::NoStream;
        ++part;
        partPos = 0;
        return TNextPart::Loaded;
    }
    void ProcessMessages() override { ++messageCalls; }
    // Compares the number of ProcessMessages calls so far, minus one, with cancelAtRead. With
    // cancelAtRead 0, the answer is true right after the first message call, so the cancel arrives
    // before the first block is read.
    bool TakeCancelRequest() override { return messageCalls - 1 == cancelAtRead; }
    void Decrypt(uint8_t* buffer, size_t n) override { cipher->DecryptBuffer(buffer, n); }
    // The return value is the count accepted, so a cut write shows the frame fewer bytes than it
    // offered.
    size_t WriteOutput(const uint8_t* data, size_t n) override
    {
        writes.push_back(n);
        if (written.size() + n > shortWriteAt)
            n = shortWriteAt - written.size();
        written.insert(written.end(), data, data + n);
        return n;
    }
    void FilePercentDone(int p) override { filePercents.push_back(p); }
    void TotalPercentDone(int p) override { totalPercents.push_back(p); }
};

// Only the two sizes are set; the decrypt flags and any other TEntry fields keep their defaults.
TDecompressFrame::TEntry EntryOf(uint64_t compressed, int64_t uncompressed)
{
    TDecompressFrame::TEntry e;
    e.compressedSize = compressed;
    e.uncompressedSize = uncompressed;
    return e;
}

}  // namespace

TEST(DecompressFrame, PercentRule)
{
    // These rows round to the nearest percent: 1/3 gives 33 and 2/3 gives 67. 1/200 is exactly 0.5
    // and gives 1, while 1/201 gives 0. A done value above the total is capped at 100, and a total
    // of zero or less gives 0. Half of INT64_MAX gives 50 without overflowing.
    const struct { int64_t done, total; int percent; } rows[] = {
        {0, 0, 0}, {5, 0, 0}, {5, -1, 0}, {0, 10, 0}, {1, 3, 33}, {2, 3, 67}, {1, 2, 50},
        {1, 200, 1}, {1, 201, 0}, {199, 200, 100}, {10, 5, 100}, {INT64_MAX / 2, INT64_MAX, 50},
    };
    for (const auto& r : rows)
        EXPECT_EQ(PercentOf(r.done, r.total), r.percent) << r.done << "/" << r.total;
}

// Output of exactly 32768 bytes reaches the sink in one block, 32769 in two, for stored
// and deflated entries alike; CRC and progress follow every block.
TEST(DecompressFrame, OutputBlocks)
{
    // In the 100000 row, blocks end at 32768, 65536 and 98304, which round to 33, 66 and 98, and
    // the last 1696 bytes give 100.
    const struct { size_t size; std::vector<size_t> writes; std::vector<int> percents; } rows[] = {
        {0, {}, {}},
        {1, {1}, {100}},
        {32768, {32768}, {100}},
        {32769, {32768, 1}, {100, 100}},
        {100000, {32768, 32768, 32768, 1696}, {33, 66, 98, 100}},
    };
    for (bool deflated : {false, true}) {
        for (const auto& r : rows) {
            Bytes data = Pattern(r.size, 5);
            Bytes stream = deflated ? ZlibDeflate(data, 6) : data;
            RecordingHost host;
            host.parts = {stream};
            TDecompressFrame frame(host);
            // The run total is twice the entry size, so the last total progress report after one
            // entry is 50.
            frame.SetRunTotal(static_cast<int64_t>(r.size) * 2);
            frame.BeginEntry(EntryOf(stream.size(), static_cast<int64_t>(r.size)));
            if (deflated)
                EXPECT_EQ(Inflate(frame), irComplete);
            else
                frame.CopyStored();
            const std::string what = (deflated ? "deflated " : "stored ") + std::to_string(r.size);
            EXPECT_EQ(host.writes, r.writes) << what;
            EXPECT_TRUE(host.written == data) << what;
            EXPECT_EQ(frame.Crc(), Crc32(data.data(), data.size())) << what;
            EXPECT_EQ(frame.Produced(), r.size) << what;
            EXPECT_EQ(host.filePercents, r.percents) << what;
            // Checked only when reported, since the empty entry need not report any total
            // progress.
            if (!host.totalPercents.empty()) {
                EXPECT_EQ(host.totalPercents.back(), 50) << what;
            }
        }
    }
}

// Input is read in blocks of 32768 with one message-processing call per block; the
// bit fetch past the end repeats the last byte.
TEST(DecompressFrame, InputBlocksAndReadingPastTheEnd)
{
    RecordingHost host;
    host.parts = {Bytes(70000, 0x5A)};
    // The last byte differs from the rest, so the repeats read past the end can be traced to it.
    host.parts[0].back() = 0xA5;
    TDecompressFrame frame(host);
    frame.BeginEntry(EntryOf(70000, 0));
    uint8_t b = 0;
    size_t count = 0;
    while (frame.FetchByte(b))
        ++count;
    EXPECT_EQ(count, 70000u);
    // 70000 bytes are read as 32768 + 32768 + 4464, and each block read comes with one message
    // call.
    EXPECT_EQ(host.reads, (std::vector<size_t>{32768, 32768, 4464}));
    EXPECT_EQ(host.messageCalls, 3);
    EXPECT_EQ(frame.GetBits(8), 0xA5u);  // nothing left: the last byte again
    EXPECT_EQ(frame.GetBits(16), 0xA5A5u);
    // Counts the bytes served after the input ran out: one for the 8-bit fetch and two for the
    // 16-bit fetch.
    EXPECT_EQ(frame.PastEndBytes(), 3u);
}

// A premature end of the archive ends a stored entry's run with EFatalUnzipError; inside
// a deflate block it only ends the entry (result 1) after the chunks already written.
// A multi-disk set continues on the next part; a part that does not come cancels.
TEST(DecompressFrame, PrematureEndAndPartSwitching)
{
    Bytes data = Pattern(200000, 8);
    for (bool deflated : {false, true}) {
        Bytes stream = deflated ? ZlibDeflate(data, 1) : data;
        // The cut falls three quarters in, so the input ends in the middle of the data, and in the
        // deflated case inside a block.
        const size_t cut = stream.size() * 3 / 4;
        Bytes first(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
        Bytes second(stream.begin() + static_cast<std::ptrdiff_t>(cut), stream.end());
        auto run = [&](RecordingHost& host) {
            TDecompressFrame frame(host);
            frame.BeginEntry(EntryOf(stream.size(), static_cast<int64_t>(data.size())));
            if (deflated)
                return Inflate(frame);
            frame.CopyStored();
            return 0;
        };
        {
            RecordingHost host;
            host.parts = {first};
            if (deflated) {
                EXPECT_EQ(run(host), irBadData);
                EXPECT_GT(host.written.size(), 0u);
                // The sink only ever receives whole 32768-byte chunks, so what reached it before
                // the failure is a prefix of whole chunks.
                EXPECT_EQ(host.written.size() % 32768, 0u);
                EXPECT_TRUE(std::equal(host.written.begin(), host.written.end(), data.begin()));
            } else {
                try {
                    run(host);
                    ADD_FAILURE() << "no exception";
                } catch (const EFatalUnzipError& e) {
                    EXPECT_STREQ(e.what(), "Premature end of file reached");
                }
            }
        }
        {
            RecordingHost host;
            host.parts = {first, second};
            host.multiDisk = true;
            EXPECT_EQ(run(host), 0);
            EXPECT_TRUE(host.written == data) << deflated;
        }
        {
            RecordingHost host;
            host.parts = {first, second};
            host.multiDisk = true;
            host.refuseNextPart = true;
            try {
                run(host);
                ADD_FAILURE() << "no exception";
            } catch (const EUserCanceled& e) {
                EXPECT_STREQ(e.what(), "User Aborted Operation");
            }
        }
    }
}

// A cancel request ends the run from inside a deflate block too; output errors inside a
// block only end the entry, the same errors in the final flush or a stored entry leave.
TEST(DecompressFrame, FailureSemantics)
{
    Bytes data = Pattern(100000, 9);
    Bytes packed = ZlibDeflate(data, 6);
    {
        RecordingHost host;
        host.parts = {packed};
        // Makes the cancel pending right after the first message call, before any output is
        // produced.
        host.cancelAtRead = 0;
        TDecompressFrame frame(host);
        frame.BeginEntry(EntryOf(packed.size(), static_cast<int64_t>(data.size())));
        EXPECT_THROW(Inflate(frame), EUserCanceled);
    }
    struct Row { const char* name; int64_t declared; size_t shortWriteAt; int code; size_t written; };
    const Row rows[] = {
        {"too big inside a block", 40000, SIZE_MAX, irBadData, 32768},
        {"short write inside a block", 100000, 50000, irBadData, 50000},
    };
    for (const auto& r : rows) {
        RecordingHost host;
        host.parts = {packed};
        host.shortWriteAt = r.shortWriteAt;
        TDecompressFrame frame(host);
        frame.BeginEntry(EntryOf(packed.size(), r.declared));
        EXPECT_EQ(Inflate(frame), r.code) << r.name;
        EXPECT_EQ(host.written.size(), r.written) << r.name;
    }
    // 100000 = 3 chunks + 1696 in the final flush, outside the protection.
    {
        RecordingHost host;
        host.parts = {packed};
        TDecompressFrame frame(host);
        // Three chunks (98304 bytes) fit within 99999, but the final flush of 1696 bytes passes
        // it; that case throws rather than returning a code.
        frame.BeginEntry(EntryOf(packed.size(), 99999));
        EXPECT_THROW(Inflate(frame), EBiggerThanUncompressed);
        // The host is rewound and cleared so the same frame can run a second entry after
        // BeginEntry.
        host.parts = {packed};
        host.part = host.partPos = 0;
        // The limit 99000 lies between 98304 and 100000, so the cut falls in the final flush.
        host.shortWriteAt = 99000;
        host.written.clear();
        frame.BeginEntry(EntryOf(packed.size(), 100000));
        EXPECT_THROW(Inflate(frame), ECantWriteUCF);
    }
    {
        RecordingHost host;
        host.parts = {data};
        TDecompressFrame frame(host);
        frame.BeginEntry(EntryOf(data.size(), 50000));
        try {
            frame.CopyStored();
            ADD_FAILURE() << "no exception";
        } catch (const EBiggerThanUncompressed& e) {
            EXPECT_STREQ(e.what(), "File is larger than uncompressed size!");
        }
        host.part = host.partPos = 0;
        // The limit of 10 makes the very first stored write short.
        host.shortWriteAt = 10;
        host.written.clear();
        frame.BeginEntry(EntryOf(data.size(), 100000));
        try {
            frame.CopyStored();
            ADD_FAILURE() << "no exception";
        } catch (const ECantWriteUCF& e) {
            EXPECT_STREQ(e.what(), "Cant write uncompressed file");
        }
    }
}

// Encrypted entries: compressed input is decrypted block by block as it is fetched,
// stored data in the sink; a stored entry not marked encrypted is left alone.
TEST(DecompressFrame, DecryptsInputOrOutput)
{
    Bytes data = Pattern(70000, 10);
    const uint32_t crc = Crc32(data.data(), data.size());
    for (bool deflated : {false, true}) {
        Bytes body = deflated ? ZlibDeflate(data, 6) : data;
        TTraditionalCipher writer(1);
        auto header = writer.MakeHeader("pw", crc);
        writer.EncryptBuffer(body.data(), body.size());

        TTraditionalCipher reader(2);
        // DecryptHeader returns the header's check byte, here the CRC's high byte, when the
        // password matches.
        EXPECT_EQ(reader.DecryptHeader("pw", header), static_cast<uint8_t>(crc >> 24));
        RecordingHost host;
        host.parts = {body};
        host.cipher = &reader;
        TDecompressFrame frame(host);
        auto entry = EntryOf(body.size(), static_cast<int64_t>(data.size()));
        // Compressed input is decrypted as it is fetched, before inflating; stored data is
        // decrypted on its way to the sink. Either way the CRC covers the plain bytes.
        entry.decryptInput = deflated;
        entry.decryptOutput = !deflated;
        frame.BeginEntry(entry);
        if (deflated)
            EXPECT_EQ(Inflate(frame), irComplete);
        else
            frame.CopyStored();
        EXPECT_EQ(frame.Crc(), crc) << deflated;
    }
    // With neither decrypt flag set, Decrypt is never called, and cipher stays null.
    RecordingHost host;
    host.parts = {data};
    TDecompressFrame frame(host);
    frame.BeginEntry(EntryOf(data.size(), static_cast<int64_t>(data.size())));
    frame.CopyStored();
    EXPECT_EQ(frame.Crc(), crc);
}

// The legacy decoders' path: window flushes of any size gather in the output buffer,
// which goes to the sink each time it holds 32768 bytes, and once more when emptied.
TEST(DecompressFrame, WindowFlushesGatherInTheOutputBuffer)
{
    RecordingHost host;
    // An empty part means no archive bytes exist; all output comes from the window.
    host.parts = {Bytes()};
    TDecompressFrame frame(host);
    frame.BeginEntry(EntryOf(0, 50000));
    Bytes expected;
    // Pieces of 20000 and 20000 pass 32768 once, leaving 7232 bytes buffered; adding 10000 leaves
    // 17232 in the buffer for EmptyOutput to send.
    for (size_t piece : {20000, 20000, 10000}) {
        for (size_t i = 0; i < piece; ++i)
            frame.Window()[i] = static_cast<uint8_t>(expected.size() + i);
        expected.insert(expected.end(), frame.Window(), frame.Window() + piece);
        frame.FlushWindow(piece);
    }
    EXPECT_EQ(host.writes, (std::vector<size_t>{32768}));
    EXPECT_EQ(frame.OutputFill(), 50000u - 32768u);
    frame.EmptyOutput();
    frame.EmptyOutput();  // nothing left: no further sink call
    EXPECT_EQ(host.writes, (std::vector<size_t>{32768, 17232}));
    EXPECT_TRUE(host.written == expected);
    EXPECT_EQ(frame.Crc(), Crc32(expected.data(), expected.size()));
}
