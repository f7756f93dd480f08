// Archives assembled from the record classes alone must be read correctly by the
// common tools, and archives the common tools write must read back through the
// record classes with the same fields.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "format/Crc32.h"
#include "base/DosDateTime.h"
#include "format/EndCentral.h"
#include "TestSupport.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// One entry to write stored, with its data kept as is. The attributes are DOS external attributes:
// 0x10 marks the directory, 0x20 the archive bit, and 0x21 adds read-only to it.
struct StoredEntry {
    std::string name;  // engine form, "\" separated
    std::string data;
    std::string comment;
    uint32_t attributes;
};

// Python lists an archive as one line per entry: name|size|packed|crc|date|comment,
// then the archive comment, then the result of testzip().
const char* kListScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print("%s|%d|%d|%08x|%04d-%02d-%02d %02d:%02d:%02d|%s" % ((i.filename, i.file_size,
              i.compress_size, i.CRC) + i.date_time + (i.comment.decode("utf-8", "replace"),)))
    print("comment:" + z.comment.decode("utf-8", "replace"))
    print("test:" + str(z.testzip()))
)PY";

// The script is rewritten on each call, so any test can use it with its own folder. A nonzero exit
// fails the test, but the output is still returned so the comparison shows what Python printed.
std::string PythonListing(const TempDir& dir, const std::string& archive)
{
    WriteFile(dir / "list.py", std::string(kListScript));
    const auto r = RunCommand("python3 " + Quote(dir / "list.py") + " " + Quote(archive));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

// Builds one line in the script's own format, so the listings can be compared as whole strings.
std::string ListingLine(const TZipHeaderInfo& e, const std::string& comment)
{
    // DOS times count seconds in two-second steps, so only even seconds come back whole. For
    // example, 08 stays 08.
    const DateParts d = UnpackDosDateTime(e.DosDateTime);
    // Backslashes become "/" because Python prints the names that way.
    std::string name = e.StoredName();
    for (char& c : name)
        if (c == '\\')
            c = '/';
    char line[512];
    std::snprintf(line, sizeof line, "%s|%llu|%llu|%08x|%04d-%02d-%02d %02d:%02d:%02d|%s\n", name.c_str(),
                  static_cast<unsigned long long>(e.UncompressedSize),
                  static_cast<unsigned long long>(e.CompressedSize), e.Crc32, d.year, d.month, d.day, d.hour,
                  d.minute, d.second, comment.c_str());
    return line;
}

// Reads the whole directory of an archive through Locate and LoadCentral and lists it
// the way the Python script does. Comments are read from behind each header.
std::string EngineListing(const std::string& archive)
{
    // The whole archive is read into memory. Locate finds the end record, and the walk starts at
    // the central offset that record gives.
    TMemoryStream stream(ReadFile(archive));
    TEndCentral end;
    EXPECT_TRUE(end.Locate(stream));
    stream.SetPosition(end.CentralOffset);
    std::string listing;
    for (uint64_t i = 0; i < end.TotalEntries; ++i) {
        TZipHeaderInfo e;
        e.SetOemNames(true);
        // The central header is followed by its extra field and then its comment. That is why the
        // extra field is skipped before the comment is read.
        EXPECT_TRUE(e.LoadCentral(stream)) << "entry " << i;
        stream.Seek(e.CentralExtraLength, soCurrent);
        std::string comment(e.CommentLength, '\0');
        stream.ReadBuffer(comment.data(), e.CommentLength);
        listing += ListingLine(e, comment);
    }
    std::string comment(end.CommentLength, '\0');
    stream.SetPosition(end.CommentOffset);
    stream.ReadBuffer(comment.data(), end.CommentLength);
    // The "test:None" line is fixed text. It stands in for Python's testzip line, which is "None"
    // when every CRC matches.
    return listing + "comment:" + comment + "\ntest:None\n";
}

}  // namespace

TEST(ZipRecordsInterop, StoredArchiveFromRecordsPassesPeers)
{
    if (!HasTool("python3") || !HasTool("unzip"))
        GTEST_SKIP() << "python3 and unzip are needed";
    TempDir dir;
    std::string binary;
    // Multiplying by 7, which is odd, cycles through all 256 byte values, each one four times over
    // the 1024 bytes.
    for (int i = 0; i < 1024; ++i)
        binary += static_cast<char>(i * 7);
    // Both characters of the fourth name exist in code page 437, and the fifth name's do not. The
    // two names therefore take different name forms.
    const std::vector<StoredEntry> entries = {
        {"docs\\", "", "", 0x10},
        {"docs\\readme.txt", "hello, world\n", "", 0x20},
        {"docs\\sub\\data.bin", binary, "entry note", 0x21},
        {"caf\u00e9 \u00bd.txt", "cp437 name\n", "", 0x20},
        {"\u0434\u043e\u043c\\\u65e5\u672c.txt", "utf-8 name\n", "", 0x20},
    };
    // The seconds are even, so the time survives the DOS format's two-second resolution.
    const uint32_t when = PackDosDateTime({2021, 3, 4, 5, 6, 8});

    TMemoryStream out;
    out.Write("junk", 0);
    // The records are kept after their local headers are written. StoreCentral then writes them
    // again, after all the data, to form the central directory.
    std::vector<TZipHeaderInfo> records(entries.size());
    std::string expected;
    for (size_t i = 0; i < entries.size(); ++i) {
        TZipHeaderInfo& e = records[i];
        e.SetOemNames(true);
        e.SetStoredName(entries[i].name);
        e.CompressionMethod = 0;
        e.InternalAttributes = 0;
        e.ExternalAttributes = entries[i].attributes;
        e.DosDateTime = when;
        e.Crc32 = Crc32(entries[i].data.data(), entries[i].data.size());
        // The data is stored (method 0), so the packed size equals the plain size.
        e.CompressedSize = e.UncompressedSize = static_cast<uint32_t>(entries[i].data.size());
        if (!entries[i].comment.empty())
            e.SetComment(entries[i].comment);
        e.StoreLocal(out);
        out.WriteBuffer(entries[i].data.data(), static_cast<int64_t>(entries[i].data.size()));
        // The expected line is taken from the record itself, so it uses the name as the record
        // stores it.
        expected += ListingLine(e, entries[i].comment);
    }
    TEndCentral end;
    // The central directory begins right after the last entry's data.
    end.CentralOffset = static_cast<uint32_t>(out.Position());
    for (auto& e : records)
        e.StoreCentral(out);
    // The directory's size is how far the stream advanced while the headers were written.
    end.CentralSize = static_cast<uint32_t>(out.Position()) - end.CentralOffset;
    end.TotalEntries = end.EntriesOnDisk = static_cast<uint16_t>(records.size());
    end.SetComment("archive comment");
    end.Store(out);
    const std::string archive = dir / "records.zip";
    WriteFile(archive, out.Bytes());
    expected += "comment:archive comment\ntest:None\n";

    EXPECT_EQ(PythonListing(dir, archive), expected);
    const auto tested = RunCommand("unzip -t " + Quote(archive));
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    // unzip must also print its success line, not only exit with 0.
    EXPECT_NE(tested.output.find("No errors detected"), std::string::npos) << tested.output;
    const auto listed = RunCommand("unzip -l " + Quote(archive));
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("docs/sub/data.bin"), std::string::npos) << listed.output;
    EXPECT_NE(listed.output.find("archive comment"), std::string::npos) << listed.output;
    // 7z is optional here; when it is installed, its test must pass too.
    if (HasTool("7z")) {
        const auto seven = RunCommand("7z t " + Quote(archive));
        EXPECT_EQ(seven.exitCode, 0) << seven.output;
    }
    // And the records read their own archive back to the same listing.
    EXPECT_EQ(EngineListing(archive), expected);
}

// Archives written by Python and by Info-ZIP zip are listed through EngineListing and through
// Python's script. Every field must agree.
TEST(ZipRecordsInterop, PeerArchivesReadBackWithTheSameFields)
{
    if (!HasTool("python3") || !HasTool("zip"))
        GTEST_SKIP() << "python3 and zip are needed";
    TempDir dir;
    // Python's writer: UTF-8 names (bit 11), entry comments, a directory, deflated data.
    const char* makePython = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], "w") as z:
    z.comment = b"made by python"
    i = zipfile.ZipInfo("dir/", (1999, 12, 31, 23, 59, 58)); z.writestr(i, b"")
    i = zipfile.ZipInfo("dir/\u00fcber.txt", (2020, 2, 29, 13, 14, 16)); i.comment = b"note"
    z.writestr(i, b"x" * 5000, compress_type=zipfile.ZIP_DEFLATED)
    i = zipfile.ZipInfo("\u043a\u043e\u0442.bin", (2024, 7, 1, 0, 0, 0))
    z.writestr(i, bytes(range(256)))
)PY";
    WriteFile(dir / "make.py", std::string(makePython));
    const std::string pyArchive = dir / "python.zip";
    // Everything after this depends on the archive, so the test stops if Python could not write
    // it.
    ASSERT_EQ(RunCommand("python3 " + Quote(dir / "make.py") + " " + Quote(pyArchive)).exitCode, 0);
    const std::string pyListing = EngineListing(pyArchive);
    EXPECT_EQ(pyListing, PythonListing(dir, pyArchive));
    // The data is deflated, so only the unpacked size is checked here. The packed size is left to
    // the compressor.
    EXPECT_NE(pyListing.find("dir/\u00fcber.txt|5000|"), std::string::npos) << pyListing;
    // writestr stores this entry without compression by default, so packed and unpacked are both
    // 256.
    EXPECT_NE(pyListing.find("\u043a\u043e\u0442.bin|256|256|"), std::string::npos) << pyListing;

    // Info-ZIP zip: recursion into folders, an archive comment, stored and deflated.
    std::filesystem::create_directories(dir.Path() / "tree" / "a" / "b");
    WriteFile(dir / "tree/a/one.txt", std::string(3000, 'q'));
    WriteFile(dir / "tree/a/b/two.dat", std::string("\x01\x02\x03", 3));
    const std::string zipArchive = dir / "infozip.zip";
    // The cd makes the stored names start at "tree/". With -z, zip reads the archive comment from
    // its standard input.
    const auto made = RunCommand("cd " + Quote(dir.Path().string()) + " && echo 'zip comment' | zip -q -r -z " +
                          Quote(zipArchive) + " tree");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const std::string zipListing = EngineListing(zipArchive);
    EXPECT_EQ(zipListing, PythonListing(dir, zipArchive));
    // The test expects the three-byte file to be stored at its own size, 3.
    EXPECT_NE(zipListing.find("tree/a/b/two.dat|3|3|"), std::string::npos) << zipListing;
    EXPECT_NE(zipListing.find("comment:zip comment"), std::string::npos) << zipListing;
}
