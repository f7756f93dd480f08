// The settings lines of a package, applied line by line in the window's order, with
// the guard that ends at the first bad line.

#include <gtest/gtest.h>

#include <map>

#include "AfterExtractCommand.h"
#include "SfxSettingsBlock.h"
#include "SfxSettingsLines.h"
#include "StubSetup.h"
#include "StubTestSupport.h"

using namespace quiba::stub;
using namespace quiba::stub::test;
using namespace quiba::sfx;

namespace {

// The rows below show ":TEMP" expanding to the first of these folders and ":WIN" to the second,
// with the backslashes after the macro turned into slashes.
const TSystemFolders kFolders{"/var/tmp", "/usr", "/usr/bin"};
// The folder ":DIR" expands to, and the folder expected when the directory line is empty.
const std::string kPackageFolder = "/opt/packages/";

// One parameter case: every expected value starts as what an all-empty settings block gives, so a
// row overrides only what its own lines change.
struct SetupRow {
    const char* what;
    std::map<int, std::string> lines;  // lines set; line 6 is "1" unless given
    // Expected values, as the window shows them.
    std::string title = kDefaultTitle;
    std::string welcome = kDefaultWelcome;
    bool bold = false;
    int alignment = waLeft;
    std::string caption = kDefaultExtractCaption;
    bool useTemp = false;
    std::string folder = kPackageFolder;
    std::string homePage;
    bool replaceReadOnly = false;
    int overwrite = 1;
    // False when the guard stopped at a bad line; the values set before that line still show.
    bool complete = true;
};

class SettingsLineTest : public ::testing::TestWithParam<SetupRow> {};

TEST_P(SettingsLineTest, WindowShowsWhatTheLinesSay)
{
    const SetupRow& row = GetParam();
    // SettingsLines fills the unset lines with empty text, which is why an empty row still gets
    // overwrite mode 1.
    const TStubSetup setup = ApplySettings(SettingsLines(row.lines), kPackageFolder, kFolders);
    EXPECT_EQ(setup.Title, row.title);
    EXPECT_EQ(setup.Welcome, row.welcome);
    EXPECT_EQ(setup.Bold, row.bold);
    EXPECT_EQ(setup.Alignment, row.alignment);
    EXPECT_EQ(setup.ExtractCaption, row.caption);
    EXPECT_EQ(setup.UseTemp, row.useTemp);
    // With the temporary folder in use the custom folder is not compared.
    if (!row.useTemp) {
        EXPECT_EQ(setup.CustomFolder, row.folder);
    }
    EXPECT_EQ(setup.HomePage, row.homePage);
    EXPECT_EQ(setup.ReplaceReadOnly, row.replaceReadOnly);
    EXPECT_EQ(setup.OverwriteMode, row.overwrite);
    EXPECT_EQ(setup.Complete, row.complete);
}

// Gives a row whose expected values are all the defaults; callers then set only the fields their
// lines change.
SetupRow Row(const char* what, std::map<int, std::string> lines)
{
    SetupRow row;
    row.what = what;
    row.lines = std::move(lines);
    return row;
}

std::vector<SetupRow> SetupRows()
{
    std::vector<SetupRow> rows;
    rows.push_back(Row("all_empty_keep_defaults", {}));
    {
        SetupRow r = Row("caption_replaces_title", {{slCaption, "My Installer"}});
        r.title = "My Installer";
        rows.push_back(r);
    }
    {
        // ":WIN\\Apps\\" becomes "/usr/Apps/": the macro is replaced by "/usr", each backslash
        // becomes a slash, and the trailing separator is kept.
        SetupRow r = Row("directory_with_win_macro", {{slDirectory, ":WIN\\Apps\\"}});
        r.folder = "/usr/Apps/";
        rows.push_back(r);
    }
    {
        // Only a directory line that is exactly the temporary macro sets UseTemp; the next row
        // shows that anything below it is a custom folder.
        SetupRow r = Row("directory_exactly_temp", {{slDirectory, ":TEMP\\"}});
        r.useTemp = true;
        rows.push_back(r);
    }
    {
        SetupRow r = Row("directory_below_temp_is_custom", {{slDirectory, ":TEMP\\x"}});
        r.folder = "/var/tmp/x";
        rows.push_back(r);
    }
    {
        SetupRow r = Row("directory_dir_macro", {{slDirectory, ":DIR\\unpacked"}});
        r.folder = "/opt/packages/unpacked";
        rows.push_back(r);
    }
    {
        // Bold needs both a message and the exact text "TRUE"; "True" and a bold line without a
        // message both leave it normal.
        SetupRow r = Row("message_bold_only_when_TRUE", {{slMessage, "Hello"}, {slBold, "TRUE"}});
        r.welcome = "Hello";
        r.bold = true;
        rows.push_back(r);
    }
    {
        SetupRow r = Row("bold_True_is_not_TRUE", {{slMessage, "Hello"}, {slBold, "True"}});
        r.welcome = "Hello";
        rows.push_back(r);
    }
    {
        SetupRow r = Row("bold_without_message_keeps_normal", {{slBold, "TRUE"}});
        rows.push_back(r);
    }
    {
        SetupRow r = Row("button_caption", {{slButtonCaption, "Install"}});
        r.caption = "Install";
        rows.push_back(r);
    }
    {
        // Alignment "2" maps to waCenter.
        SetupRow r = Row("alignment_centre", {{slAlignment, "2"}});
        r.alignment = waCenter;
        rows.push_back(r);
    }
    {
        SetupRow r = Row("url_enables_home_page", {{slUrl, "https://example.org/"}});
        r.homePage = "https://example.org/";
        rows.push_back(r);
    }
    {
        SetupRow r = Row("replace_read_only", {{slReplaceReadOnly, "TRUE"}});
        r.replaceReadOnly = true;
        rows.push_back(r);
    }
    {
        SetupRow r = Row("overwrite_if_older", {{slOverwriteMode, "4"}});
        r.overwrite = 4;
        rows.push_back(r);
    }
    // The guard: a bad alignment ends before the address, read-only and overwrite lines;
    // what came before it is shown.
    {
        // "middle" is no alignment, so the lines after it in the window's order (address,
        // read-only, overwrite) are not applied: the home page stays empty, read-only stays false
        // and overwrite stays 1, while the caption before it is shown.
        SetupRow r = Row("guard_bad_alignment",
                         {{slCaption, "Set"}, {slAlignment, "middle"}, {slUrl, "https://example.org/"},
                          {slReplaceReadOnly, "TRUE"}, {slOverwriteMode, "2"}});
        r.title = "Set";
        r.complete = false;
        rows.push_back(r);
    }
    {
        // "3" is outside the alignment range, so the later overwrite line "0" is never read and
        // the mode stays 1.
        SetupRow r = Row("guard_alignment_out_of_range", {{slAlignment, "3"}, {slOverwriteMode, "0"}});
        r.complete = false;
        rows.push_back(r);
    }
    {
        // An empty overwrite line fails the guard, yet the address and read-only lines are
        // applied, so both come before the overwrite line in the order.
        SetupRow r = Row("guard_empty_overwrite_keeps_always",
                         {{slOverwriteMode, ""}, {slUrl, "u"}, {slReplaceReadOnly, "TRUE"}});
        r.homePage = "u";
        r.replaceReadOnly = true;
        r.complete = false;
        rows.push_back(r);
    }
    {
        // "5" is past the largest mode and "2x" is no whole number; both keep mode 1 and mark the
        // settings incomplete.
        SetupRow r = Row("guard_overwrite_out_of_range", {{slOverwriteMode, "5"}});
        r.complete = false;
        rows.push_back(r);
    }
    {
        SetupRow r = Row("guard_overwrite_not_a_number", {{slOverwriteMode, "2x"}});
        r.complete = false;
        rows.push_back(r);
    }
    return rows;
}

// Each test is named by its row's "what", so those names must be unique and made of letters,
// digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Lines, SettingsLineTest, ::testing::ValuesIn(SetupRows()),
                         [](const auto& info) { return std::string(info.param.what); });

// The block as the builder writes it splits back into the same lines, blanks trimmed,
// missing lines empty.
TEST(SettingsBlock, ElevenLinesEndedByCrLfSplitBackTrimmed)
{
    std::vector<std::string> lines(kSfxLineCount);
    lines[slCaption] = "  Caption  ";
    lines[slAlignment] = "2";
    const std::string block = ComposeSfxLines(lines);
    size_t lineEnds = 0;
    // Counts each CRLF pair, resuming the search two bytes past the last one found.
    for (size_t at = block.find("\r\n"); at != std::string::npos; at = block.find("\r\n", at + 2))
        ++lineEnds;
    // Every line, the last included, ends with CRLF.
    EXPECT_EQ(lineEnds, static_cast<size_t>(kSfxLineCount));
    // The marker text opens the block and the caption follows it with its blanks kept; trimming
    // happens only when splitting.
    EXPECT_EQ(block.rfind(std::string(kSfxMarkerText) + "\r\n  Caption  \r\n", 0), 0u);
    // The alignment line is the block's last line.
    EXPECT_EQ(block.substr(block.size() - 5), "\r\n2\r\n");
    const std::vector<std::string> back = SplitSfxLines(block);
    EXPECT_EQ(back[slCaption], "Caption");
    EXPECT_EQ(back[slAlignment], "2");
    EXPECT_EQ(back[slUrl], "");
    // A comment holding only a marker and a title still splits into at least the full count of
    // lines, the missing ones empty.
    const std::vector<std::string> shortComment = SplitSfxLines("marker\r\nTitle");
    ASSERT_GE(shortComment.size(), static_cast<size_t>(kSfxLineCount));
    EXPECT_EQ(shortComment[slCaption], "Title");
    EXPECT_EQ(shortComment[slAlignment], "");
    // The builder's Qt form writes the same block.
    QStringList qtLines;
    for (const std::string& line : lines)
        qtLines << QString::fromStdString(line);
    EXPECT_EQ(ComposeSfxBlock(qtLines).toStdString(), block);
}

// The command after extraction: a program with its arguments (no shell: quotes group,
// nothing else is interpreted), a document, a missing file, or nothing.
TEST(AfterExtractCommand, ProgramWithArgumentsDocumentMissingOrNone)
{
    quiba::test::TempDir dir;
    const std::string folder = dir.Path().string() + "/";
    // setup.sh is made executable and "read me.txt" is not, so one resolves to a program, the
    // other to a document, and a name with no file at all to Missing.
    quiba::test::WriteFile(dir / "setup.sh", std::string("#!/bin/sh\n"));
    std::filesystem::permissions(dir / "setup.sh", std::filesystem::perms::owner_all);
    quiba::test::WriteFile(dir / "read me.txt", std::string("text"));

    // The quoted group keeps its blank and semicolon as one argument, and "$HOME" is passed
    // literally.
    const auto program = ResolveAfterExtractCommand(":DIR\\setup.sh --quiet \"a b;rm -rf x\" $HOME", folder, kFolders);
    EXPECT_EQ(program.Kind, TAfterExtractCommand::Program);
    EXPECT_EQ(program.File, folder + "setup.sh");
    EXPECT_EQ(program.Arguments, (std::vector<std::string>{"--quiet", "a b;rm -rf x", "$HOME"}));

    const auto document = ResolveAfterExtractCommand(":DIR\\read me.txt", folder, kFolders);
    EXPECT_EQ(document.Kind, TAfterExtractCommand::Document);
    EXPECT_EQ(document.File, folder + "read me.txt");

    // A missing file still reports the path it was resolved to.
    const auto missing = ResolveAfterExtractCommand(":DIR\\install.sh -v", folder, kFolders);
    EXPECT_EQ(missing.Kind, TAfterExtractCommand::Missing);
    EXPECT_EQ(missing.File, folder + "install.sh");

    // Both "$NONE$" and an empty line mean no command.
    EXPECT_EQ(ResolveAfterExtractCommand("$NONE$", folder, kFolders).Kind, TAfterExtractCommand::None);
    EXPECT_EQ(ResolveAfterExtractCommand("", folder, kFolders).Kind, TAfterExtractCommand::None);
}

}  // namespace

namespace {

// The command line's words: blanks separate, double quotes group, a doubled quote
// inside quotes is a quote; nothing else (no $, no ;) is special.
TEST(SplitCommandLine, BlanksSeparateQuotesGroup)
{
    // A tab separates words too, adjacent quoted text joins the word around it, empty quotes give
    // an empty word, and an unclosed quote runs to the end of the line.
    const std::vector<std::pair<std::string, std::vector<std::string>>> rows = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  -a\t-b ", {"prog", "-a", "-b"}},
        {"prog \"two words\" x", {"prog", "two words", "x"}},
        {"prog \"\"", {"prog", ""}},
        {"prog \"say \"\"hi\"\"\"", {"prog", "say \"hi\""}},
        {"pre\"quoted part\"post", {"prequoted partpost"}},
        {"prog $HOME;rm", {"prog", "$HOME;rm"}},
        {"prog \"unclosed rest", {"prog", "unclosed rest"}},
    };
    for (const auto& [line, words] : rows)
        EXPECT_EQ(SplitCommandLine(line), words) << line;
}

}  // namespace
