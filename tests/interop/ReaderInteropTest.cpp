// Archives written by the common tools list through TVOZEvOvo with the names, sizes,
// CRCs, dates, attributes and comments Python's zipfile reports for them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "TestSupport.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// One line per entry: name|size|packed|crc|date|attributes|comment, then the archive
// comment. Comments are shown in hex so that any byte compares exactly.
const char* kListScript = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1]) as z:
    for i in z.infolist():
        print("%s|%d|%d|%08x|%04d-%02d-%02d %02d:%02d:%02d|%08x|%s" % ((i.filename, i.file_size,
              i.compress_size, i.CRC) + i.date_time + (i.external_attr, i.comment.hex())))
    print("archive comment:" + z.comment.hex())
)PY";

// Lower-case hex, two digits per byte, high nibble first, the same form as Python's bytes.hex().
// For example, the bytes 0x0A 0xFF give "0aff". An empty comment gives an empty field, so a
// missing comment still compares.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// Writes the script next to the archive and runs it. A failed run is reported but its output is
// still returned, so the comparison that follows shows what Python printed.
std::string PythonListing(const TempDir& dir, const std::string& archive)
{
    WriteFile(dir / "list.py", std::string(kListScript));
    const auto r = RunCommand("python3 " + Quote(dir / "list.py") + " " + Quote(archive));
    EXPECT_EQ(r.exitCode, 0) << r.output;
    return r.output;
}

// The same listing from the component, entries in physical order.
std::string ComponentListing(const std::string& archive)
{
    TVOZEvOvo zip;
    zip.SetZipName(archive);
    zip.ReadDirectory();
    std::string out;
    for (int i = 0; i < zip.EntryCount(); ++i) {
        std::string name = zip.EntryFullName(i);
        // Backslashes become '/' before the name is compared with the name column of Python's
        // listing.
        for (char& c : name)
            if (c == '\\')
                c = '/';
        TDateTime when = zip.EntryDateTime(i);
        const DateParts d = DecodeDateTime(when);
        char line[256];
        // The text starts at the first bar because the name is put in front of it. The CRC column
        // is printed as 00000000, a placeholder that WithoutCrc strips before comparing.
        std::snprintf(line, sizeof line, "|%llu|%llu|%08x|%04d-%02d-%02d %02d:%02d:%02d|%08x|",
                      static_cast<unsigned long long>(zip.EntrySize(i)),
                      static_cast<unsigned long long>(zip.EntryPackedSize(i)), 0u, d.year, d.month, d.day, d.hour, d.minute, d.second,
                      zip.EntryAttributes(i));
        std::string text = name + line + Hex(zip.EntryComment(i)) + "\n";
        out += text;
    }
    // This line has no bars, so WithoutCrc leaves it unchanged and PythonCrcs skips it.
    out += "archive comment:" + Hex(zip.ArchiveComment()) + "\n";
    return out;
}

// The CRC is not among the component's published queries; compare the rest of the line
// and check the CRC column separately against the entry records.
std::string WithoutCrc(const std::string& listing)
{
    std::string out;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        std::string line = listing.substr(start, end - start);
        // name|size|packed|crc|... : blank the fourth field.
        size_t fields[4] = {};
        int found = 0;
        for (size_t i = 0; i < line.size() && found < 4; ++i)
            if (line[i] == '|')
                fields[found++] = i;
        if (found == 4) {
            // Keeps the text through the third bar and resumes at the fourth, dropping only the
            // CRC digits. For example, "a|5|3|0000abcd|2001-..." becomes "a|5|3||2001-...". Lines
            // with fewer than four bars pass unchanged.
            line = line.substr(0, fields[2] + 1) + line.substr(fields[3]);
        }
        // Every line gets a newline, including a last line that had none, so both listings end
        // alike.
        out += line + "\n";
        start = end + 1;
    }
    return out;
}

std::vector<std::string> PythonCrcs(const std::string& listing)
{
    std::vector<std::string> crcs;
    size_t start = 0;
    while (start < listing.size()) {
        size_t end = listing.find('\n', start);
        if (end == std::string::npos)
            end = listing.size();
        const std::string line = listing.substr(start, end - start);
        std::vector<size_t> bars;
        for (size_t i = 0; i < line.size(); ++i)
            if (line[i] == '|')
                bars.push_back(i);
        // Lines with fewer than four bars add nothing. The result therefore holds one CRC per
        // entry line, in listing order.
        if (bars.size() >= 4)
            crcs.push_back(line.substr(bars[2] + 1, bars[3] - bars[2] - 1));
        start = end + 1;
    }
    return crcs;
}

// Exposes the entry records to compare the CRC field.
class TCrcReader : public TVOZEvOvo {
public:
    // Reads the CRC from each entry record and formats it with %08x like Python's column. Entry i
    // is thus matched against the i-th entry line of Python's listing.
    std::vector<std::string> Crcs()
    {
        std::vector<std::string> out;
        for (int i = 0; i < EntryCount(); ++i) {
            char text[16];
            std::snprintf(text, sizeof text, "%08x", EntryAt(i).Crc32);
            out.push_back(text);
        }
        return out;
    }
};

struct PeerCase {
    const char* label;
    // If this tool is absent, the case is skipped; python3 is needed by every case as well.
    const char* tool;
    // Shell commands run in the work folder, which holds a.txt, b.bin, sub/c.txt and
    // sub/deeper/d.txt; they write out.zip.
    const char* command;
};

class ReaderInterop : public ::testing::TestWithParam<PeerCase> {};

TEST_P(ReaderInterop, ListsLikePython)
{
    const PeerCase& c = GetParam();
    if (!HasTool(c.tool) || !HasTool("python3"))
        GTEST_SKIP() << c.tool << " or python3 is not installed";
    TempDir dir;
    WriteFile(dir / "a.txt", std::string("hello, hello, hello, hello\n"));
    std::string binary;
    // 5000 bytes that step through each of the values 0 to 250 in a scattered order.
    for (int i = 0; i < 5000; ++i)
        binary += static_cast<char>((i * 7919) % 251);
    WriteFile(dir / "b.bin", binary);
    std::filesystem::create_directories(dir.Path() / "sub" / "deeper");
    WriteFile(dir / "sub/c.txt", std::string("third file\n"));
    // An empty file, so each tool's zero-length entry is listed too.
    WriteFile(dir / "sub/deeper/d.txt", std::string(""));
    // The command runs inside the work folder, so the entries get relative names.
    const auto made = RunCommand("cd " + Quote(dir.Path().string()) + " && " + c.command);
    ASSERT_EQ(made.exitCode, 0) << made.output;

    const std::string archive = dir / "out.zip";
    const std::string expected = PythonListing(dir, archive);
    const std::string actual = ComponentListing(archive);
    // Compares everything except the CRC column, which is checked next against the entry records.
    EXPECT_EQ(WithoutCrc(actual), WithoutCrc(expected));

    TCrcReader reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    EXPECT_EQ(reader.Crcs(), PythonCrcs(expected));
    // Two empty CRC lists are equal, so this keeps an archive read as having no entries from
    // passing.
    EXPECT_GT(reader.EntryCount(), 0);
}

const char* kUtf8Script =
    "python3 -c \"import zipfile\n"
    "with zipfile.ZipFile('out.zip', 'w', zipfile.ZIP_DEFLATED) as z:\n"
    "    z.write('a.txt', 'caf\\u00e9/\\u00fcber.txt')\n"
    "    z.writestr('\\u65e5\\u672c/\\u8a9e.txt', 'x' * 100)\n"
    "    i = zipfile.ZipInfo('plain.txt', (2001, 2, 3, 4, 5, 6)); i.comment = b'entry note'\n"
    "    z.writestr(i, 'abc')\n"
    "    z.comment = b'python comment'\"";

// Each label becomes a test name, so labels contain only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Peers, ReaderInterop,
    ::testing::Values(PeerCase{"zip_plain", "zip", "zip -q -r out.zip a.txt b.bin sub"},
                      PeerCase{"zip_comment", "zip",
                               "zip -q -r out.zip a.txt sub && printf 'archive words\\nsecond line\\n' | zip -q -z out.zip"},
                      PeerCase{"zip_entry_comments", "zip",
                               "zip -q out.zip a.txt b.bin && printf 'note for a\\nnote for b\\n' | zip -q -c out.zip a.txt b.bin"},
                      PeerCase{"zip_no_dirs", "zip", "zip -q -r -D out.zip a.txt sub"},
                      PeerCase{"zip_descriptors", "zip", "zip -q -r -fd out.zip a.txt b.bin sub"},
                      PeerCase{"zip_stdin", "zip", "cat b.bin | zip -q out.zip - && zip -q out.zip a.txt"},
                      PeerCase{"sevenzip", "7z", "7z a -tzip -bd out.zip a.txt b.bin sub >/dev/null"},
                      PeerCase{"python_utf8", "python3", kUtf8Script},
                      PeerCase{"bsdtar", "bsdtar", "bsdtar --format zip -cf out.zip a.txt b.bin sub"}),
    [](const ::testing::TestParamInfo<PeerCase>& info) { return std::string(info.param.label); });

}  // namespace
