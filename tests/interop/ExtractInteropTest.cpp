// Archives made by Info-ZIP zip, 7-Zip, Python's zipfile and libarchive extract bit
// for bit with their dates and modes; TestEntry agrees with "unzip -t" entry by entry on
// good, damaged and encrypted archives (also the shared fixtures from libzip and
// libarchive). Each peer that is missing skips its rows with a message.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "TestSupport.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

// 2021-06-15 10:20:30 local time: even seconds, so the MS-DOS date keeps it exactly.
constexpr uint32_t kSourceDate = (uint32_t((2021 - 1980) << 9 | 6 << 5 | 15) << 16) | (10 << 11 | 20 << 5 | 15);

// One file of the source tree. Its mode is later compared with the extracted file's mode bits &
// 0777.
struct SourceFile {
    std::string path;  // relative, "/"-separated
    std::string data;
    mode_t mode;
};

// Gives compressible text, incompressible noise, an empty file, an executable, a nested path and a
// read-only file. All are rebuilt the same way on every call, so the expected bytes can be
// recomputed.
std::vector<SourceFile> SourceFiles()
{
    std::string text;
    // The loop stops once the text reaches 120000 bytes, so it ends slightly past that size.
    for (int i = 0; text.size() < 120000; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    std::string noise(70000, '\0');
    uint32_t x = 12345;
    // A fixed-seed linear congruential generator, so the noise is the same on every run.
    for (char& c : noise) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return {
        {"text.txt", text, 0644},     {"noise.bin", noise, 0644},       {"empty.dat", "", 0644},
        {"run.sh", "#!/bin/sh\n", 0750}, {"sub/deeper/leaf.txt", "leaf", 0644}, {"sub/ro.txt", "read only", 0444},
    };
}

// Writes each file and then sets its mode. Writing first matters because a 0444 file could not be
// written after chmod. The times are set last so the write does not overwrite the modification
// time.
void MakeSource(const fs::path& root)
{
    for (const SourceFile& f : SourceFiles()) {
        const fs::path p = root / f.path;
        fs::create_directories(p.parent_path());
        WriteFile(p.string(), f.data);
        ::chmod(p.c_str(), f.mode);
        const time_t t = DosDateTimeToUnixTime(kSourceDate);
        struct utimbuf times {t, t};
        ::utime(p.c_str(), &times);
    }
}

// The system's interpreter starts much faster than a version manager's shim.
std::string Python()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

struct Maker {
    std::string label;
    std::string tool;     // must be on the path
    std::string command;  // run in the source folder; %A is the archive
    std::string password;
    bool modes;           // the maker stores Unix modes
};

std::vector<Maker> Makers()
{
    // zip at every level, encrypted, with -fd and streamed; 7-Zip with ZipCrypto and deflate;
    // Python stored and deflated; bsdtar. Only 7-Zip's rows have modes false.
    std::vector<Maker> makers;
    for (int level = 0; level <= 9; ++level)
        makers.push_back({"zip -" + std::to_string(level), "zip", "zip -q -r -" + std::to_string(level) + " %A .",
                          "", true});
    makers.push_back({"zip -e", "zip", "zip -q -r -e -P s3cret %A .", "s3cret", true});
    makers.push_back({"zip -0 -e", "zip", "zip -q -r -0 -e -P s3cret %A .", "s3cret", true});
    makers.push_back({"zip -fd", "zip", "zip -q -r -fd %A .", "", true});
    // "-" makes zip write the archive to standard output, so the entries are streamed; cat stores
    // the output as the archive file.
    makers.push_back({"zip streamed -e", "zip", "zip -q -r -e -P s3cret - . | cat > %A", "s3cret", true});
    makers.push_back({"7z ZipCrypto", "7z", "7z a -tzip -mem=ZipCrypto -ps3cret %A . >/dev/null", "s3cret", false});
    makers.push_back({"7z deflate", "7z", "7z a -tzip -mx=9 %A . >/dev/null", "", false});
    const std::string py = Python() + " -c \"import zipfile,os,sys\n"
                           "z=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_%M)\n"
                           "for d,_,fs in sorted(os.walk('.')):\n"
                           "  for f in sorted(fs): z.write(os.path.join(d,f))\n"
                           "z.close()\" %A";
    for (const char* method : {"STORED", "DEFLATED"}) {
        std::string c = py;
        // The script holds a single %M, replaced by STORED or DEFLATED to pick zipfile.ZIP_STORED
        // or ZIP_DEFLATED.
        c.replace(c.find("%M"), 2, method);
        makers.push_back({std::string("python ") + method, "python3", c, "", true});
    }
    makers.push_back({"bsdtar", "bsdtar", "bsdtar --format zip -cf %A .", "", true});
    return makers;
}

std::string ToStringBytes(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

std::string Substitute(std::string command, const std::string& archive)
{
    // Only the first %A is replaced; every command in Makers() has exactly one.
    const size_t at = command.find("%A");
    command.replace(at, 2, Quote(archive));
    return command;
}

// With one worker, and with two decoding entries ahead of the extraction.
class ExtractInteropWorkers : public ::testing::TestWithParam<unsigned> {};

TEST_P(ExtractInteropWorkers, PeerArchivesExtractBitForBit)
{
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    MakeSource(source);
    const auto files = SourceFiles();
    int made = 0;
    for (const Maker& maker : Makers()) {
        SCOPED_TRACE(maker.label);
        if (!HasTool(maker.tool)) {
            std::cout << "[ SKIPPED  ] " << maker.label << ": " << maker.tool << " not installed\n";
            continue;
        }
        // Archive and output names are numbered by made, which only grows for makers that actually
        // ran.
        const std::string archive = (dir.Path() / ("a" + std::to_string(made) + ".zip")).string();
        const std::string out = (dir.Path() / ("out" + std::to_string(made))).string();
        ++made;
        // The command runs inside the source folder, so entries are stored with relative paths.
        const auto r = RunCommand("cd " + Quote(source.string()) + " && " + Substitute(maker.command, archive));
        ASSERT_EQ(r.exitCode, 0) << r.output;

        TVOZEvOvo zip;
        zip.Workers = GetParam();
        zip.SetZipName(archive);
        zip.SetDestDir(out);
        zip.DoAll = true;
        zip.RecreateDirs = true;
        zip.Password = maker.password;
        // bad counts both CRC failures and skipped files for any reason, so either one fails the
        // row.
        int bad = 0;
        zip.OnBadCRC = [&](TVOZEvOvo&, uint32_t, uint32_t, int) { ++bad; };
        zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason, const std::string&, int, bool&) { ++bad; };
        zip.Extract();
        EXPECT_EQ(bad, 0);
        for (const SourceFile& f : files) {
            const std::string path = out + "/" + f.path;
            EXPECT_EQ(ToStringBytes(ReadFile(path)), f.data) << f.path;
            struct stat st {};
            ASSERT_EQ(::stat(path.c_str(), &st), 0) << f.path;
            // An exact match is possible because kSourceDate has even seconds, which an MS-DOS
            // time stores without rounding.
            EXPECT_EQ(st.st_mtime, DosDateTimeToUnixTime(kSourceDate)) << f.path;
            if (maker.modes) {
                EXPECT_EQ(st.st_mode & 0777, f.mode) << f.path;
            } else if (f.mode == 0444) {
                EXPECT_EQ(st.st_mode & 0222, 0u) << f.path;
            }
        }
    }
}

// Tests are named by worker count, e.g. "1_workers".
INSTANTIATE_TEST_SUITE_P(Workers, ExtractInteropWorkers, ::testing::Values(1u, 2u),
                         [](const auto& info) { return std::to_string(info.param) + "_workers"; });

// "unzip -t" verdicts by entry name ("/" separated): true for OK.
std::map<std::string, bool> UnzipVerdicts(const std::string& archive, const std::string& password)
{
    // -P is added only when a password is given; without one, unzip works on unencrypted data.
    const auto r = RunCommand("unzip -t " + (password.empty() ? std::string() : "-P " + Quote(password) + " ") +
                              Quote(archive));
    std::map<std::string, bool> verdicts;
    std::istringstream lines(r.output);
    std::string line;
    while (std::getline(lines, line)) {
        // "testing: name   OK" (or the failure); a wrong password gives
        // "skipping: name   incorrect password".
        size_t at = line.find("testing: ");
        if (at == std::string::npos)
            at = line.find("skipping: ");
        if (at == std::string::npos)
            continue;
        // Takes the text after the "testing: " or "skipping: " label. The name ends at the first
        // double space. For example, "  testing: text.txt    OK" gives "text.txt" → true.
        std::string rest = line.substr(line.find(": ", at) + 2);
        const size_t gap = rest.find("  ");
        const std::string name = rest.substr(0, gap);
        verdicts[name] = rest.size() >= 2 && rest.compare(rest.size() - 2, 2, "OK") == 0;
    }
    return verdicts;
}

std::map<std::string, bool> OurVerdicts(const std::string& archive, const std::string& password)
{
    TVOZEvOvo zip;
    zip.SetZipName(archive);
    zip.Password = password;
    zip.ReadDirectory();
    std::map<std::string, bool> verdicts;
    for (int i = 0; i < zip.EntryCount(); ++i) {
        std::string name = zip.EntryFullName(i);
        // Backslashes are turned into "/" so keys are spelled the way unzip's are.
        std::replace(name.begin(), name.end(), '\\', '/');
        verdicts[name] = zip.TestEntry(i);
    }
    return verdicts;
}

// Same verdicts: entry by entry where the names are written alike (unzip shows
// names in the archive's code page, the engine in UTF-8), and the same number of
// passes and failures overall.
void ExpectSameVerdicts(const std::map<std::string, bool>& ours, const std::map<std::string, bool>& theirs)
{
    // ASSERT rather than EXPECT: if unzip's output yields no verdicts, no comparison is made at
    // all.
    ASSERT_FALSE(theirs.empty());
    EXPECT_EQ(ours.size(), theirs.size());
    // Sorting both lists of results compares only the counts of passes and failures. For example,
    // ours {x: true, y: false} and theirs {x': true, y: false} both become [false, true].
    std::vector<bool> a, b;
    for (const auto& [name, ok] : ours) {
        a.push_back(ok);
        if (theirs.count(name)) {
            EXPECT_EQ(ok, theirs.at(name)) << name;
        }
    }
    for (const auto& [name, ok] : theirs)
        b.push_back(ok);
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    EXPECT_EQ(a, b);
}

// Flips one byte inside the compressed data of the named entry.
void DamageEntry(const std::string& archive, const std::string& name)
{
    // Reads the name and extra lengths at header offset 26 to find where the data starts. It then
    // XORs 0x55 into the byte halfway through compress_size, so the byte always changes and lies
    // inside the entry's stored data.
    const auto r = RunCommand(Python() + " -c \"import zipfile,sys,struct\n"
                              "z=zipfile.ZipFile(sys.argv[1]); i=z.getinfo(sys.argv[2]); f=open(sys.argv[1],'r+b')\n"
                              "f.seek(i.header_offset+26); n,e=struct.unpack('<HH',f.read(4))\n"
                              "at=i.header_offset+30+n+e+i.compress_size//2; f.seek(at); b=f.read(1)\n"
                              "f.seek(at); f.write(bytes([b[0]^0x55]))\" " +
                              Quote(archive) + " " + Quote(name));
    ASSERT_EQ(r.exitCode, 0) << r.output;
}

TEST(ExtractInterop, TestEntryAgreesWithUnzip)
{
    if (!HasTool("unzip") || !HasTool("zip") || !HasTool("python3"))
        GTEST_SKIP() << "unzip, zip or python3 not installed";
    TempDir dir;
    const fs::path source = dir.Path() / "source";
    MakeSource(source);
    struct Row {
        std::string label, options, password, damaged;
    };
    // The options go to zip; damaged names the entry to corrupt. The last row encrypts with "pw"
    // but tests with "other".
    const std::vector<Row> rows = {
        {"good", "-6", "", ""},
        {"damaged deflate", "-6", "", "text.txt"},
        {"damaged stored", "-0", "", "noise.bin"},
        {"damaged encrypted", "-6 -e -P pw", "pw", "text.txt"},
        {"wrong password", "-6 -e -P pw", "other", ""},
    };
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        const std::string archive = dir / ("t" + std::to_string(n++) + ".zip");
        const auto r = RunCommand("cd " + Quote(source.string()) + " && zip -q -r " + row.options + " " +
                                  Quote(archive) + " .");
        ASSERT_EQ(r.exitCode, 0) << r.output;
        if (!row.damaged.empty())
            DamageEntry(archive, row.damaged);
        const auto theirs = UnzipVerdicts(archive, row.password);
        ExpectSameVerdicts(OurVerdicts(archive, row.password), theirs);
        if (!row.damaged.empty()) {
            // unzip must also fail the damaged entry; this confirms the flipped byte reached its
            // data.
            EXPECT_FALSE(theirs.at(row.damaged));
        }
    }
}

TEST(ExtractInterop, TestEntryAgreesWithUnzipOnSharedFixtures)
{
    const std::string legacy = SharedFixtures() + "/legacy";
    if (SharedFixtures().empty() || !fs::exists(legacy))
        GTEST_SKIP() << "shared fixtures not present";
    if (!HasTool("unzip"))
        GTEST_SKIP() << "unzip not installed";
    // Each fixture file is paired with the password used to test it; an empty password tests
    // without one.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"libzip-broken.zip", "crypt"},
        {"libzip-encrypt.zip", "foo"},
        {"libzip-encrypt-1234.zip", "1234"},
        {"test_read_format_zip_traditional_encryption_data.zip", "12345678"},
        {"test_option_passphrase.zip", "pass1"},
        {"libzip-streamed.zip", ""},
        {"test_read_format_zip_length_at_end.zip", ""},
        {"zip_cp437_header.zip", ""},
    };
    for (const auto& [file, password] : rows) {
        SCOPED_TRACE(file);
        const std::string path = legacy + "/" + file;
        // A missing fixture only skips its own row, so the rest are still compared.
        if (!fs::exists(path)) {
            std::cout << "[ SKIPPED  ] " << file << " not present\n";
            continue;
        }
        ExpectSameVerdicts(OurVerdicts(path, password), UnzipVerdicts(path, password));
    }
}

}  // namespace
