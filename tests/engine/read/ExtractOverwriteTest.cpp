// What happens to an existing target: the overwrite modes (with equal dates), the
// question, read-only files, and the attributes and Unix modes of extracted files.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <utime.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// The packed DOS date every entry of the overwrite test carries; file ages in the rows are counted
// from it.
constexpr uint32_t kEntryDate = 0x5A8B6C21;

// Sets access and modification time alike; the ASSERT returns only from this helper.
void SetMTime(const std::string& path, time_t t)
{
    struct utimbuf times {t, t};
    ASSERT_EQ(::utime(path.c_str(), &times), 0);
}

// Keeps the special bits as well as the permissions, so a setuid bit would show; EXPECT, not
// ASSERT, because this helper returns a value.
mode_t ModeOf(const std::string& path)
{
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0);
    return st.st_mode & 07777;
}

TEST_F(ExtractFixture, OverwriteModes)
{
    // NoHandler leaves OnPromptForOverwrite unset; the Handler answers come from that event, the
    // Box answers from the message box.
    enum Answer { NoHandler, HandlerNo, HandlerYes, BoxYes, BoxNo };
    struct Row {
        TUZOverwriteMode mode;
        int fileAge;  // the existing file's date minus the entry's, in seconds
        Answer answer;
        bool replaced;
    };
    // Under ifNewer and ifOlder equal dates never replace; Always replaces even when a handler
    // would say no, since no prompt is made.
    const std::vector<Row> rows = {
        {Always, 0, HandlerNo, true},     {Never, -3600, NoHandler, false},
        {ifNewer, -3600, NoHandler, true}, {ifNewer, 0, NoHandler, false},
        {ifNewer, 3600, NoHandler, false}, {ifOlder, 3600, NoHandler, true},
        {ifOlder, 0, NoHandler, false},    {ifOlder, -3600, NoHandler, false},
        {Prompt, 0, HandlerYes, true},     {Prompt, 0, HandlerNo, false},
        {Prompt, 0, BoxYes, true},         {Prompt, 0, BoxNo, false},
    };
    ExtractArchive a;
    a.Add(With(Entry("a.txt", "from archive", 8), [](EntrySpec& e) { e.dosDateTime = kEntryDate; }));
    const std::string bytes = a.Finish();
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "mode " << int(row.mode) << " age " << row.fileAge << " answer "
                                        << row.answer);
        // Each row opens the archive afresh, and the file below is rewritten, so rows do not see
        // each other's results.
        Open(bytes);
        std::filesystem::create_directories(out);
        WriteFile(out + "/a.txt", std::string("old"));
        // An age of -3600 makes the existing file an hour older than the entry.
        SetMTime(out + "/a.txt", DosDateTimeToUnixTime(kEntryDate) + row.fileAge);
        zip.OverwriteMode = row.mode;
        zip.DoAll = true;
        events.clear();
        RecordEvents();
        int prompts = 0;
        // Cleared every row, so a handler from an earlier row, whose captured row and counter are
        // gone, is never called, and the Box rows reach the message box.
        zip.OnPromptForOverwrite = nullptr;
        if (row.answer == HandlerNo || row.answer == HandlerYes)
            zip.OnPromptForOverwrite = [&](TVOZEvOvo&, bool& overwrite, int, std::string& name) {
                ++prompts;
                EXPECT_EQ(name, out + "/a.txt");
                overwrite = row.answer == HandlerYes;
            };
        std::vector<std::string> boxes;
        zip.UserInterface.MessageBox = [&](const std::string& caption, const std::string& text, TMessageButtons,
                                           TMessageIcon) {
            boxes.push_back(caption + "|" + text);
            return row.answer == BoxYes ? TMessageResult::Yes : TMessageResult::No;
        };
        EXPECT_EQ(zip.Extract(), row.replaced ? 1 : 0);
        EXPECT_EQ(Read("a.txt"), row.replaced ? "from archive" : "old");
        EXPECT_EQ(Count("skip"), row.replaced ? 0 : 1);
        if (!row.replaced) {
            // The second recorded event must be the skip, naming the existing target.
            EXPECT_EQ(events[1], "skip 1 0 " + out + "/a.txt");
        }
        if (row.mode != Prompt) {
            EXPECT_EQ(prompts, 0);
        }
        if (row.answer == BoxYes || row.answer == BoxNo) {
            EXPECT_EQ(boxes, std::vector<std::string>{"File Exists Alert|Replace existing file a.txt?"});
        } else {
            EXPECT_TRUE(boxes.empty());
        }
    }
}

TEST_F(ExtractFixture, ReadOnlyTargetNeedsReplaceReadOnly)
{
    ExtractArchive a;
    a.Add(Entry("ro.txt", "new", 0));
    Open(a.Finish());
    std::filesystem::create_directories(out);
    WriteFile(out + "/ro.txt", std::string("old"));
    ::chmod((out + "/ro.txt").c_str(), 0444);
    zip.DoAll = true;
    zip.OverwriteMode = Always;
    RecordEvents();
    // Always alone still skips a read-only target; the skip event carries a different code from
    // the overwrite-mode skips.
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_EQ(Read("ro.txt"), "old");
    EXPECT_EQ(events[1], "skip 3 0 " + out + "/ro.txt");

    zip.ReplaceReadOnly = true;
    // The same open archive is extracted again, now with ReplaceReadOnly set.
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Read("ro.txt"), "new");
}

TEST_F(ExtractFixture, AttributesAndUnixModes)
{
    // The made-by field with 3 in the high byte and 30 in the low; rows carrying exactly this
    // value are checked against their retained Unix mode.
    const uint16_t unixHost = (3 << 8) | 30;
    struct Row {
        std::string name;
        uint16_t madeBy;
        uint32_t external;
        mode_t retained;  // the mode with RetainAttributes on
    };
    // The Unix mode is stored in the upper 16 bits of the external attributes and MS-DOS
    // attributes in the low byte; the checks below read bit 0 as read-only, so 0x21 is read-only
    // plus 0x20.
    const std::vector<Row> rows = {
        {"exec.sh", unixHost, (0100750u << 16), 0750},
        {"readonly-unix.txt", unixHost, (0100444u << 16) | 0x01, 0444},
        {"setuid", unixHost, (0104755u << 16), 0755},  // privileges are not handed out
        {"dos-readonly.txt", 0, 0x21, 0},               // no write permission left
        {"dos-plain.txt", 0, 0x20, 0},
    };
    ExtractArchive a;
    for (const Row& r : rows)
        a.Add(With(Entry(r.name, "x", 0), [&](EntrySpec& e) {
            e.madeBy = r.madeBy;
            e.external = r.external;
        }));
    const std::string bytes = a.Finish();
    // umask can only be read by setting it, so it is set and then restored at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    // The mode a newly created file gets; with a mask of 022 this is 0644.
    const mode_t fresh = 0666 & ~mask;
    for (bool retain : {true, false}) {
        // Removing the output first makes every file be created anew, so no mode left from the
        // other pass survives.
        std::filesystem::remove_all(out);
        Open(bytes);
        zip.DoAll = true;
        zip.RetainAttributes = retain;
        EXPECT_EQ(zip.Extract(), static_cast<int>(rows.size()));
        for (const Row& r : rows) {
            const mode_t mode = ModeOf(out + "/" + r.name);
            if (!retain) {
                EXPECT_EQ(mode, fresh) << r.name;
            } else if (r.madeBy == unixHost) {
                EXPECT_EQ(mode, r.retained) << r.name;
            } else if (r.external & 1) {
                // A read-only MS-DOS entry must keep no write bit at all.
                EXPECT_EQ(mode & 0222, 0u) << r.name;
            } else {
                // A plain MS-DOS entry must keep owner write.
                EXPECT_NE(mode & 0200, 0u) << r.name;
            }
        }
    }
}

}  // namespace
