/*
 * Tests the traditional zip cipher on its own and on real Info-ZIP output. The key schedule is
 * checked against its update formulas worked by hand. A header made with a password is decrypted
 * and its check byte compared, and data is encrypted and read back. Archives written by zip are
 * parsed by fixed header offsets, and their first entry is decrypted through TDecompressFrame. The
 * cipher given to MemoryHost must already have read the entry's twelve-byte header, so that its
 * keys stand where the data begins.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"
#include "base/Stream.h"
#include "TestSupport.h"
#include "codecs/TraditionalCipher.h"

using namespace quiba;

namespace {

using Bytes = std::vector<uint8_t>;

// Runs a fresh cipher, keyed only by the password, over a copy of the header and returns the plain
// bytes; the caller's header is left as it was.
TTraditionalCipher::THeader Decrypted(const std::string& password, const TTraditionalCipher::THeader& h)
{
    TTraditionalCipher c(0);
    c.InitKeys(password);
    auto plain = h;
    c.DecryptBuffer(plain.data(), plain.size());
    return plain;
}

// The first local header of an archive and where its data starts.
struct LocalEntry {
    uint16_t flags = 0, method = 0;
    uint32_t dosDateTime = 0, crc = 0, compressedSize = 0, size = 0;
    size_t dataOffset = 0;
};

// Reads n bytes little-endian by starting at the last byte and shifting earlier ones in below it;
// for example, 50 4b 03 04 at offset 0 gives 0x04034b50.
uint32_t Le(const Bytes& b, size_t at, int n)
{
    uint32_t v = 0;
    for (int i = n; i-- > 0;)
        v = (v << 8) | b[at + static_cast<size_t>(i)];
    return v;
}

// Takes fixed offsets of the local header: flags at 6, method at 8, DOS time and date at 10, CRC
// at 14, sizes at 18 and 22, and name and extra lengths at 26 and 28, which together with the 30
// fixed bytes give the data's start.
LocalEntry FirstLocalEntry(const Bytes& zip)
{
    LocalEntry e;
    EXPECT_EQ(Le(zip, 0, 4), 0x04034b50u);
    e.flags = static_cast<uint16_t>(Le(zip, 6, 2));
    e.method = static_cast<uint16_t>(Le(zip, 8, 2));
    e.dosDateTime = Le(zip, 10, 4);
    e.crc = Le(zip, 14, 4);
    e.compressedSize = Le(zip, 18, 4);
    e.size = Le(zip, 22, 4);
    e.dataOffset = 30 + Le(zip, 26, 2) + Le(zip, 28, 2);
    if (e.flags & 8) {
        // Sizes and CRC follow the data in a descriptor; take them from the central
        // directory's first record instead.
        size_t c = zip.size() - 22;
        // The end record is taken to be the last 22 bytes, so this needs an archive with no
        // comment; its offset 16 holds the central directory's start, whose record keeps the CRC
        // at 16 and the sizes at 20 and 24.
        size_t central = Le(zip, c + 16, 4);
        e.crc = Le(zip, central + 16, 4);
        e.compressedSize = Le(zip, central + 20, 4);
        e.size = Le(zip, central + 24, 4);
    }
    return e;
}

class MemoryHost : public TDecompressHost {
public:
    // Holds the cipher by reference, so the cipher must outlive the host.
    MemoryHost(const uint8_t* data, size_t size, TTraditionalCipher& cipher) : data_(data), left_(size), cipher_(cipher) {}
    // Hands out at most what is left and returns 0 once the buffer is used up, which is how the
    // frame sees the end of its input.
    size_t ReadArchive(uint8_t* buffer, size_t n) override
    {
        n = std::min(n, left_);
        std::memcpy(buffer, data_, n);
        data_ += n;
        left_ -= n;
        return n;
    }
    // Each call moves the cipher's keys forward, so bytes must pass through here exactly once and
    // in stream order.
    void Decrypt(uint8_t* buffer, size_t n) override { cipher_.DecryptBuffer(buffer, n); }
    size_t WriteOutput(const uint8_t* data, size_t n) override
    {
        out.insert(out.end(), data, data + n);
        return n;
    }
    Bytes out;

private:
    const uint8_t* data_;
    size_t left_;
    TTraditionalCipher& cipher_;
};

}  // namespace

TEST(TraditionalCipher, KeySchedule)
{
    TTraditionalCipher c(0);
    c.InitKeys("");
    EXPECT_EQ(c.Key0(), 0x12345678u);
    EXPECT_EQ(c.Key1(), 0x23456789u);
    EXPECT_EQ(c.Key2(), 0x34567890u);
    // One step by hand from the formulas.
    c.UpdateKeys('a');
    uint32_t k0 = Crc32Byte(0x12345678u, 'a');
    uint32_t k1 = (0x23456789u + (k0 & 0xFF)) * 134775813u + 1u;
    uint32_t k2 = Crc32Byte(0x34567890u, static_cast<uint8_t>(k1 >> 24));
    EXPECT_EQ(c.Key0(), k0);
    EXPECT_EQ(c.Key1(), k1);
    EXPECT_EQ(c.Key2(), k2);
    TTraditionalCipher d(0);
    // Keying with "a" is the initial constants plus one update with 'a', so key2 must equal the
    // hand-computed k2.
    d.InitKeys("a");
    EXPECT_EQ(d.Key2(), k2);
}

// A header made by the writer's rule decrypts to the CRC's two high bytes, for any
// password; the data after it round-trips from the header's key state; two ciphers with
// different generators write different random bytes.
TEST(TraditionalCipher, HeaderAndDataRoundTrip)
{
    for (const std::string password : {"", "a", "secret", "p\xe4ss w0rd with spaces and more length"}) {
        const uint32_t crc = 0xA1B2C3D4u;
        TTraditionalCipher writer(7);
        auto header = writer.MakeHeader(password, crc);
        Bytes data(5000);
        for (size_t i = 0; i < data.size(); ++i)
            data[i] = static_cast<uint8_t>(i * 31);
        Bytes secret = data;
        // Encryption goes on from the key state MakeHeader left, so a reader has to consume the
        // header before it can decrypt this data.
        writer.EncryptBuffer(secret.data(), secret.size());
        EXPECT_NE(secret, data);

        auto plain = Decrypted(password, header);
        // Bytes 10 and 11 hold bits 16 to 23 and 24 to 31 of the CRC 0xA1B2C3D4, that is 0xB2 and
        // 0xA1.
        EXPECT_EQ(plain[10], 0xB2) << password;
        EXPECT_EQ(plain[11], 0xA1) << password;

        TTraditionalCipher reader(8);
        // With flags 0, the expected check byte is the CRC's high byte, 0xA1, which equals
        // decrypted header byte 11.
        EXPECT_EQ(reader.DecryptHeader(password, header), TTraditionalCipher::ExpectedCheckByte(0, 0, crc));
        reader.DecryptBuffer(secret.data(), secret.size());
        EXPECT_EQ(secret, data) << password;

        TTraditionalCipher other(9);
        // Bytes 10 and 11 are the same, so only the ten random bytes set the two headers apart.
        EXPECT_NE(Decrypted(password, other.MakeHeader(password, crc)), plain);
    }
    TTraditionalCipher wrong(1);
    auto header = TTraditionalCipher(2).MakeHeader("right", 0x55000000u);
    // The check byte differs for this pair (1 in 256 chances to match by accident).
    EXPECT_NE(wrong.DecryptHeader("wrong", header), 0x55);
}

TEST(TraditionalCipher, ExpectedCheckByteFollowsFlagBit3)
{
    const uint32_t crc = 0x12345678u, dos = 0x5A21AB9Cu;  // time 0xAB9C: high byte 0xAB
    // Flags 0x0001 leave bit 3 clear, so the check byte is the CRC's high byte 0x12; 0x0009 sets
    // bit 3 and takes the time's high byte instead.
    EXPECT_EQ(TTraditionalCipher::ExpectedCheckByte(0x0001, dos, crc), 0x12);
    EXPECT_EQ(TTraditionalCipher::ExpectedCheckByte(0x0009, dos, crc), 0xAB);
}

TEST(TraditionalCipher, ReadHeaderTakesTwelveBytes)
{
    auto header = TTraditionalCipher(3).MakeHeader("pw", 0x77000000u);
    TMemoryStream stream(Bytes(header.begin(), header.end()));
    // ReadHeader consumes 12 bytes and takes them off the remaining size: 112 becomes 100, and the
    // stream stands at position 12.
    uint64_t size = 112;
    TTraditionalCipher c(4);
    EXPECT_EQ(c.ReadHeader("pw", stream, size), 0x77);
    EXPECT_EQ(size, 100u);
    EXPECT_EQ(stream.Position(), 12);
}

// Entries encrypted by Info-ZIP zip -P, deflated and stored. Zip 3.0 puts the CRC in a
// data descriptor (flag bit 3) for every encrypted entry, so its check byte is the high
// byte of the DOS time, and it differs from the CRC's high byte here.
TEST(TraditionalCipher, DecryptsInfoZipEntries)
{
    if (test::RunCommand("zip -v").exitCode != 0)
        GTEST_SKIP() << "Info-ZIP zip is not installed";
    test::TempDir dir;
    std::string text;
    // The number in each line is i*7919 mod 1000; for example, i=1 gives 919.
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i * 7919 % 1000) + " of the encrypted sample\n";
    test::WriteFile(dir / "sample.txt", text);
    const struct { const char* name; std::string command; } rows[] = {
        {"deflated", "cd " + dir.Path().string() + " && zip -q -X -P 's3cret' a.zip sample.txt"},
        {"stored", "cd " + dir.Path().string() + " && zip -q -X -0 -P 's3cret' a.zip sample.txt"},
        {"streamed", "cd " + dir.Path().string() + " && zip -q -X -P 's3cret' - - < sample.txt > a.zip"},
    };
    for (const auto& r : rows) {
        // Removing the old archive makes zip write a new one rather than update the last row's.
        std::filesystem::remove(dir / "a.zip");
        ASSERT_EQ(test::RunCommand(r.command).exitCode, 0) << r.name;
        Bytes zip = test::ReadFile(dir / "a.zip");
        LocalEntry e = FirstLocalEntry(zip);
        // Bit 0 marks encryption and bit 3 a data descriptor; both must be set for the check-byte
        // expectations below to hold.
        ASSERT_TRUE(e.flags & 1) << r.name;
        ASSERT_TRUE(e.flags & 8) << r.name;
        EXPECT_EQ(e.size, text.size()) << r.name;

        TMemoryStream stream(zip);
        stream.SetPosition(static_cast<int64_t>(e.dataOffset));
        // The compressed size includes the twelve header bytes; ReadHeader lowers it to the body's
        // length.
        uint64_t compressed = e.compressedSize;
        TTraditionalCipher cipher;
        uint8_t check = cipher.ReadHeader("s3cret", stream, compressed);
        EXPECT_EQ(check, TTraditionalCipher::ExpectedCheckByte(e.flags, e.dosDateTime, e.crc)) << r.name;
        EXPECT_EQ(check, static_cast<uint8_t>(e.dosDateTime >> 8)) << r.name;
        // Only when the time's high byte and the CRC's high byte differ can the bit-3-clear
        // expectation be shown to miss.
        if (static_cast<uint8_t>(e.dosDateTime >> 8) != static_cast<uint8_t>(e.crc >> 24)) {
            EXPECT_NE(check, TTraditionalCipher::ExpectedCheckByte(0, e.dosDateTime, e.crc)) << r.name;
        }

        // The header was read from the stream, while the host reads the zip buffer directly, so it
        // starts past those twelve bytes.
        const uint8_t* body = zip.data() + e.dataOffset + 12;
        MemoryHost host(body, compressed, cipher);
        TDecompressFrame frame(host);
        TDecompressFrame::TEntry entry;
        entry.compressedSize = compressed;
        entry.uncompressedSize = e.size;
        // Deflated input is decrypted before Inflate sees it; stored data is decrypted as it is
        // copied out.
        entry.decryptInput = e.method == 8;
        entry.decryptOutput = e.method == 0;
        frame.BeginEntry(entry);
        if (e.method == 8)
            EXPECT_EQ(Inflate(frame), irComplete) << r.name;
        else
            frame.CopyStored();
        // The CRC the frame computed over its output must match the central directory's, which is
        // taken because bit 3 is set.
        EXPECT_EQ(frame.Crc(), e.crc) << r.name;
        EXPECT_EQ(std::string(host.out.begin(), host.out.end()), text) << r.name;
    }
}
