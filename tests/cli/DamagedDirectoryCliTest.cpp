// quiba-cli on archives whose directory is damaged, one damage each (made by
// DamagedDirectories.py with Python's zipfile and byte edits): every finding is a
// warning line, test and list never end in "No errors detected" or exit 0 for them,
// and what could be read is still listed and extracted. unzip -t and 7z t are the
// reference: where both call an archive damaged, so does quiba-cli. Names and comments
// with control and direction characters reach the terminal escaped.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "CliRun.h"
#include "DamagedDirectoryArchives.h"
#include "TestSupport.h"

using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

bool HasLine(const std::string& text, const std::string& line)
{
    for (const std::string& l : Lines(text))
        if (l == line)
            return true;
    return false;
}

// How a peer judges an archive: 0 sound, otherwise its exit code.
int PeerVerdict(const std::string& command, const std::string& archive)
{
    return RunCommand(command + " " + Quote(archive) + " >/dev/null").exitCode;
}

class DamagedDirectoryCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        if (!WriteDamagedDirectoryArchives(dir.Path(), error))
            GTEST_SKIP() << error;
    }

    CliRun Cli(const std::string& args) { return RunCliIn(dir.Path(), args); }
    std::string At(const std::string& name) const { return dir / name; }

    TempDir dir;
};

struct DamageRow {
    const char* archive;
    // The warnings (after "quiba-cli: ARCHIVE: warning: "), in order, that reading the
    // directory gives: list and test both show them.
    std::vector<std::string> directoryWarnings;
    // What test adds: warnings from the local headers, and entries that fail.
    std::vector<std::string> testWarnings;
    std::vector<std::string> failedEntries;  // "NAME: reason" lines
    int listExit;
    // The entries list shows: what could be read.
    std::vector<std::string> listed;
    // Whether unzip -t or 7z t calls the archive damaged. Both call an extra field
    // with bytes left over after its last block sound; quiba-cli warns all the same,
    // since such bytes are what a writer that lost count leaves behind.
    bool peersSeeDamage = true;
};

// The name of a listing line: what follows its seven fields (size, packed size,
// ratio, date, time, attributes, flags) and the space after them.
std::string ListedName(const std::string& line)
{
    size_t at = 0;
    for (int field = 0; field < 7; ++field) {
        at = line.find_first_not_of(' ', at);
        at = at == std::string::npos ? at : line.find(' ', at);
        if (at == std::string::npos)
            return std::string();
    }
    return line.substr(at + 1);
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

const std::vector<std::string> kFour = {"a.txt", "b.txt", "c/d.txt", "e.txt"};

std::vector<DamageRow> DamageRows()
{
    return {
        {"count-high",
         {"the directory was rebuilt by scanning the local headers (the end record declares more entries than the "
          "directory holds)",
          "the end record declares 8 entries; 4 were found"},
         {}, {}, 1, kFour},
        {"count-low", {"the end record declares 2 entries; 4 were found"}, {}, {}, 1, kFour},
        {"zip64-count-absurd", {"the Zip64 locator points at no valid Zip64 end record"}, {}, {}, 1, kFour},
        {"zip64-disagrees",
         {"the Zip64 end record gives the entry count as 4; the classic end record gives 3"}, {}, {}, 1, kFour},
        {"offset-off",
         {"no central header at offset 472, where the directory says one is",
          "the directory was rebuilt by scanning the local headers (a central header is missing)",
          "the directory starts at offset 477, not at 472 as the end record says"},
         {}, {}, 1, kFour},
        {"size-off", {"the end record says the directory takes 213 bytes; its headers take 206"}, {}, {}, 1, kFour},
        {"central-signature",
         {"no central header at offset 528, where the directory says one is",
          "the directory was rebuilt by scanning the local headers (a central header is missing)"},
         {}, {}, 1, kFour},
        {"comment-overrun", {"e.txt: the entry comment runs 10 bytes past the end of the directory"}, {}, {}, 1, kFour},
        {"comment-leftover", {"4 bytes between the last central header and the end record belong to no header"}, {},
         {}, 1, kFour},
        {"extra-overrun", {"a.txt: a block of the extra field runs past the field's 8 bytes"}, {}, {}, 1, kFour},
        {"extra-leftover", {"a.txt: the extra field leaves 2 bytes over after its last block"}, {}, {}, 1, kFour,
         false},
        {"extra-not-there", {"a.txt: the extra field of 20 bytes is not there: the next header follows the name"}, {},
         {}, 1, kFour},
        // Local headers are read by test and extract, not by list.
        {"local-signature", {}, {"b.txt: no local header at offset 155, where the central header says it is"},
         {"b.txt: no local header at its offset"}, 0, kFour},
        {"local-crc", {}, {"a.txt: the local header's CRC (12345678) differs from the central header's (7cff918f)"},
         {}, 0, kFour},
        {"local-name", {}, {"b.txt: the local header's name (x.txt) differs from the central header's (b.txt)"}, {},
         0, kFour},
        {"local-method", {}, {"c/d.txt: the local header's method (8) differs from the central header's (0)"}, {}, 0,
         kFour},
        {"local-size", {}, {"e.txt: the local header's size (7) differs from the central header's (150)"}, {}, 0,
         kFour},
        // The end record declares 8 entries, six central headers survive, four entries
        // are found: the four missing ones are named.
        {"cut",
         {"no central header at offset 736, where the directory says one is",
          "the directory was rebuilt by scanning the local headers (a central header is missing)",
          "f5.txt: its local header at offset 368 was not found; the entry is missing",
          "f6.txt: its local header at offset 460 was not found; the entry is missing",
          "f7.txt: its local header at offset 552 was not found; the entry is missing",
          "f8.txt: its local header at offset 644 was not found; the entry is missing",
          "the end record declares 8 entries; 4 were found",
          "the directory starts at offset 368, not at 736 as the end record says"},
         {}, {}, 1, {"f1.txt", "f2.txt", "f3.txt", "f4.txt"}},
        // A rebuild that meets a local header without a name, packed 125000 bytes in a
        // file of a few hundred: damaged, never OK.
        {"nameless",
         {"no central header at offset 185, where the directory says one is",
          "the directory was rebuilt by scanning the local headers (a central header is missing)",
          "the end record declares 1 entry; 2 were found", "the entry at offset 155 has no name"},
         {}, {"(an entry without a name): the entry has no name"}, 1, {"a.txt", ""}},
        {"impossible-size",
         {"e.txt: its packed size of 100000 bytes cannot fit in the 413 bytes from its header to the end of the file"},
         {"e.txt: the local header's packed size (150) differs from the central header's (100000)"},
         {"e.txt: Premature end of file reached"}, 1, kFour},
        // The central header sets the descriptor flag, the local one does not, and the
        // next entry follows the data: no overlap, no zip bomb, a finding.
        {"descriptor-flag-only",
         {"a.txt: the central header says a data descriptor follows the data, but the next entry starts there"}, {}, {},
         1, {"a.txt", "b.txt"}},
    };
}

TEST_F(DamagedDirectoryCli, EveryDamageIsAWarningAndNeverNoErrorsDetected)
{
    const bool peers = HasTool("unzip") && HasTool("7z");
    for (const DamageRow& row : DamageRows()) {
        const std::string archive = std::string(row.archive) + ".zip";
        SCOPED_TRACE(archive);
        const std::string warning = "quiba-cli: " + archive + ": warning: ";
        const size_t findings = row.directoryWarnings.size() + row.testWarnings.size();

        const CliRun test = Cli("test " + archive);
        EXPECT_EQ(test.exitCode, 1) << test.err;
        EXPECT_EQ(test.out.find("No errors detected"), std::string::npos) << test.out;
        std::vector<std::string> expected;
        for (const std::string& w : row.directoryWarnings)
            expected.push_back(warning + w);
        for (const std::string& w : row.testWarnings)
            expected.push_back(warning + w);
        std::vector<std::string> warnings;
        for (const std::string& line : Lines(test.err))
            if (line.rfind(warning, 0) == 0)
                warnings.push_back(line);
        EXPECT_EQ(warnings, expected) << test.err;
        for (const std::string& failed : row.failedEntries)
            EXPECT_TRUE(HasLine(test.err, "quiba-cli: " + failed)) << test.err;
        // The closing line names the damage and what to do about it.
        const std::vector<std::string> errLines = Lines(test.err);
        ASSERT_FALSE(errLines.empty());
        EXPECT_EQ(errLines.back(), "quiba-cli: " + archive + ": the archive's directory is damaged (" +
                                       std::to_string(findings) + (findings == 1 ? " finding" : " findings") +
                                       "); 'quiba-cli repair' can write a repaired copy");

        // list shows what could be read, and the directory's warnings.
        const CliRun list = Cli("list " + archive);
        EXPECT_EQ(list.exitCode, row.listExit) << list.err;
        std::vector<std::string> listWarnings;
        for (const std::string& line : Lines(list.err))
            if (line.rfind(warning, 0) == 0)
                listWarnings.push_back(line.substr(warning.size()));
        EXPECT_EQ(listWarnings, row.directoryWarnings) << list.err;
        std::vector<std::string> names;
        for (const std::string& line : Lines(list.out))
            names.push_back(ListedName(line));
        EXPECT_EQ(names, row.listed) << list.out;

        // At least one peer calls each of these archives damaged (most of them both).
        if (peers) {
            const int unzip = PeerVerdict("unzip -tq", At(archive));
            const int sevenZip = PeerVerdict("7z t", At(archive));
            EXPECT_EQ(unzip != 0 || sevenZip != 0, row.peersSeeDamage) << "unzip " << unzip << ", 7z " << sevenZip;
        }
    }
}

TEST_F(DamagedDirectoryCli, WhatCouldBeReadIsExtracted)
{
    const CliRun cut = Cli("extract cut.zip -d out");
    EXPECT_EQ(cut.exitCode, 1) << cut.err;
    for (int i = 1; i <= 4; ++i) {
        const std::string name = "f" + std::to_string(i) + ".txt";
        std::string expected;
        for (int k = 0; k < 8; ++k)
            expected += "file " + std::to_string(i) + " ";
        const auto bytes = ReadFile(At("out/" + name));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected) << name;
    }
    EXPECT_FALSE(fs::exists(At("out/f5.txt")));
    EXPECT_TRUE(HasLine(cut.err, "quiba-cli: cut.zip: the archive's directory is damaged (8 findings); 'quiba-cli "
                                 "repair' can write a repaired copy"))
        << cut.err;

    // The descriptor flag alone no longer makes the archive a zip bomb: both entries
    // come out whole.
    const CliRun flag = Cli("extract descriptor-flag-only.zip -d flag");
    EXPECT_EQ(flag.exitCode, 1) << flag.err;
    const auto a = ReadFile(At("flag/a.txt"));
    const auto b = ReadFile(At("flag/b.txt"));
    std::string alpha, bravo;
    for (int k = 0; k < 20; ++k)
        alpha += "alpha ";
    for (int k = 0; k < 10; ++k)
        bravo += "bravo ";
    EXPECT_EQ(std::string(a.begin(), a.end()), alpha);
    EXPECT_EQ(std::string(b.begin(), b.end()), bravo);
}

TEST_F(DamagedDirectoryCli, UndecodableDataIsDamagedDataNotABadCrc)
{
    const CliRun test = Cli("test invalid-deflate.zip");
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_TRUE(HasLine(test.err, "quiba-cli: b.txt: invalid compressed data")) << test.err;
    EXPECT_EQ(test.err.find("bad CRC"), std::string::npos) << test.err;
    EXPECT_TRUE(HasLine(test.err, "quiba-cli: invalid-deflate.zip: 1 of 2 entries failed the test")) << test.err;
    // The data is damaged, the directory is not.
    EXPECT_EQ(test.err.find("warning"), std::string::npos) << test.err;
    const CliRun extract = Cli("extract invalid-deflate.zip -d out");
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_TRUE(HasLine(extract.err, "quiba-cli: b.txt: invalid compressed data")) << extract.err;
    EXPECT_TRUE(fs::exists(At("out/a.txt")));
    EXPECT_FALSE(fs::exists(At("out/b.txt")));
}

TEST_F(DamagedDirectoryCli, UnreadableArchivesExitWithThree)
{
    WriteFile(At("empty.zip"), std::string());
    struct Row {
        const char* args;
        const char* message;
    };
    const std::vector<Row> rows = {
        {"list empty.zip", "quiba-cli: empty.zip: Not a valid zip file! (the file is empty)"},
        {"test empty.zip", "quiba-cli: empty.zip: Not a valid zip file! (the file is empty)"},
        {"extract empty.zip -d out", "quiba-cli: empty.zip: Not a valid zip file! (the file is empty)"},
        // Its local headers' masked placeholders ("1", "2", size 0) are never listed.
        {"list encrypted-directory.zip",
         "quiba-cli: encrypted-directory.zip: The archive's directory is encrypted (strong encryption): its entries "
         "cannot be listed or read"},
        {"test encrypted-directory.zip",
         "quiba-cli: encrypted-directory.zip: The archive's directory is encrypted (strong encryption): its entries "
         "cannot be listed or read"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.args);
        const CliRun r = Cli(row.args);
        EXPECT_EQ(r.exitCode, 3);
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(HasLine(r.err, row.message)) << r.err;
    }
    EXPECT_FALSE(fs::exists(At("out")));
    if (HasTool("unzip") && HasTool("7z")) {
        EXPECT_NE(PeerVerdict("unzip -tq", At("encrypted-directory.zip")), 0);
        EXPECT_NE(PeerVerdict("7z t", At("encrypted-directory.zip")), 0);
    }
}

// Old MS-DOS tools stored folders as entries with the directory attribute and no "/":
// they are folders, in the list and on disk, and the files inside them are made.
TEST_F(DamagedDirectoryCli, FoldersMarkedByTheirAttributeAreFolders)
{
    const CliRun list = Cli("list dos-folders.zip");
    EXPECT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(list.err, "");
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 2u) << list.out;
    EXPECT_TRUE(EndsWith(lines[0], " d---- -- DOCS/")) << lines[0];
    EXPECT_EQ(ListedName(lines[1]), "DOCS/README.TXT");
    const CliRun extract = Cli("extract dos-folders.zip -d out");
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    EXPECT_TRUE(fs::is_directory(At("out/DOCS")));
    const auto readme = ReadFile(At("out/DOCS/README.TXT"));
    EXPECT_EQ(std::string(readme.begin(), readme.end()), "read me\r\n");
    EXPECT_EQ(Cli("test dos-folders.zip").exitCode, 0);
}

// Every name of names.zip as stored, and as quiba-cli shows it.
struct NameRow {
    std::string stored;
    std::string shown;
};

const std::vector<NameRow> kNames = {
    {"red\x1b[31mtext.txt", "red\\x1b[31mtext.txt"},
    {"new\nline.txt", "new\\nline.txt"},
    {"gnp\u202e" "exe.png", "gnp\\u202eexe.png"},
    {"del\x7f.txt", "del\\x7f.txt"},
    {"next\u0085line.txt", "next\\u0085line.txt"},
    {"tab\there.txt", "tab\\there.txt"},
    {"iso\u2066late.txt", "iso\\u2066late.txt"},
    {"plain.txt", "plain.txt"},
};

TEST_F(DamagedDirectoryCli, NamesAndCommentsReachTheTerminalEscaped)
{
    // One entry a line, every name escaped, the comment's lines kept.
    const CliRun list = Cli("list -v names.zip");
    EXPECT_EQ(list.exitCode, 0) << list.err;
    const std::vector<std::string> lines = Lines(list.out);
    ASSERT_EQ(lines.size(), 1 + kNames.size() + 5) << list.out;
    for (size_t i = 0; i < kNames.size(); ++i)
        EXPECT_TRUE(EndsWith(lines[1 + i], " Stored           " + kNames[i].shown)) << lines[1 + i];
    EXPECT_EQ(lines[lines.size() - 2], "archive\\x1b]0;title\\a comment");
    EXPECT_EQ(lines.back(), "second line");
    EXPECT_EQ(list.out.find('\x1b'), std::string::npos);

    const CliRun test = Cli("test names.zip");
    EXPECT_EQ(test.exitCode, 0) << test.err;
    for (const NameRow& name : kNames)
        EXPECT_TRUE(HasLine(test.out, "    testing: " + name.shown + "  OK")) << test.out;

    // On disk a name keeps what Linux allows: the files are made with the stored names.
    const CliRun extract = Cli("extract names.zip -d out");
    EXPECT_EQ(extract.exitCode, 0) << extract.err;
    for (const NameRow& name : kNames) {
        EXPECT_TRUE(HasLine(extract.out, " extracting: " + name.shown)) << extract.out;
        const auto bytes = ReadFile(At("out/" + name.stored));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), name.stored);
    }
    EXPECT_EQ(extract.out.find('\x1b'), std::string::npos);

    // For scripts that want the stored bytes.
    const struct {
        const char* command;
        const char* before;
        const char* after;
    } rawRuns[] = {{"list", " -- ", "\n"}, {"test", "    testing: ", "  OK\n"}, {"extract -d raw", " extracting: ", "\n"}};
    for (const auto& run : rawRuns) {
        SCOPED_TRACE(run.command);
        const CliRun raw = Cli(std::string(run.command) + " --raw-names names.zip");
        EXPECT_EQ(raw.exitCode, 0) << raw.err;
        for (const NameRow& name : kNames)
            EXPECT_NE(raw.out.find(run.before + name.stored + run.after), std::string::npos) << raw.out;
    }

    const CliRun comment = Cli("comment names.zip");
    EXPECT_EQ(comment.exitCode, 0);
    EXPECT_EQ(comment.out, "archive\\x1b]0;title\\a comment\nsecond line\n");
    const CliRun rawComment = Cli("comment --raw-names names.zip");
    EXPECT_EQ(rawComment.out, "archive\x1b]0;title\x07 comment\nsecond line\n");
}

TEST_F(DamagedDirectoryCli, ANameInAnErrorIsEscapedToo)
{
    // The stored data of the entry named with an escape sequence is damaged.
    auto bytes = ReadFile(At("names.zip"));
    const std::string text(bytes.begin(), bytes.end());
    const std::string stored = "red\x1b[31mtext.txt";
    const size_t data = text.find(stored, text.find(stored) + 1);  // the data follows the local name
    ASSERT_NE(data, std::string::npos);
    bytes[data + 2] ^= 0x20;
    WriteFile(At("names.zip"), bytes);
    const CliRun test = Cli("test names.zip");
    EXPECT_EQ(test.exitCode, 1);
    EXPECT_EQ(test.err.find('\x1b'), std::string::npos) << test.err;
    EXPECT_NE(test.err.find("quiba-cli: red\\x1b[31mtext.txt: bad CRC"), std::string::npos) << test.err;
}

}  // namespace
