// Encrypted entries: the header check (with the data descriptor rule), OnBadPassword
// before the data and after a CRC mismatch, skipping, and OnDecrypt.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ExtractTestArchive.h"
#include "ExtractTestFixture.h"
#include "codecs/TraditionalCipher.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

namespace {

EntrySpec Secret(const std::string& name, const std::string& data, uint16_t method, const std::string& password,
                 bool descriptor = false)
{
    EntrySpec e = Entry(name, data, method);
    e.password = password;
    e.descriptor = descriptor;
    return e;
}

TEST_F(ExtractFixture, EncryptedEntriesExtract)
{
    const std::string text(70000, 'q');
    ExtractArchive a;
    const std::vector<EntrySpec> specs = {
        Secret("stored.txt", "stored secret", 0, "pw"),
        Secret("deflated.txt", text, 8, "pw"),
        Secret("stored-dd.txt", "descriptor", 0, "pw", true),
        Secret("deflated-dd.txt", text + "!", 8, "pw", true),
        Entry("plain.txt", "not encrypted", 0),  // untouched although a password is set
    };
    for (const auto& s : specs) {
        // With flag bit 3 the check byte must come from the time: make sure the CRC
        // rule would have failed here.
        if (s.descriptor) {
            ASSERT_NE((s.dosDateTime >> 8) & 0xFF, CrcOf(s.data) >> 24);
        }
        a.Add(s);
    }
    Open(a.Finish());
    zip.DoAll = true;
    zip.Password = "pw";
    RecordEvents();
    EXPECT_EQ(zip.Extract(), static_cast<int>(specs.size()));
    for (const auto& s : specs)
        EXPECT_EQ(Read(s.name), s.data) << s.name;
}

// Without a handler a wrong password skips the entry (stored path, reason 0); the run
// goes on and the skipped bytes leave the total.
TEST_F(ExtractFixture, WrongPasswordSkipsTheEntry)
{
    ExtractArchive a;
    a.Add(Secret("dir\\locked.txt", std::string(1000, 'l'), 8, "right"));
    a.Add(Entry("open.txt", "1234", 0));
    Open(a.Finish());
    zip.DoAll = true;
    zip.RecreateDirs = true;
    zip.Password = "wrong";
    RecordEvents();
    std::vector<int> totals;
    zip.OnTotalPercentDone = [&](TVOZEvOvo&, int p) { totals.push_back(p); };
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Count("skip"), 1);
    EXPECT_NE(std::find(events.begin(), events.end(), "skip 0 0 dir\\locked.txt"), events.end());
    EXPECT_FALSE(std::filesystem::exists(out + "/dir/locked.txt"));
    EXPECT_EQ(Read("open.txt"), "1234");
    EXPECT_EQ(totals, std::vector<int>{100});
}

// OnBadPassword: a new password mid-run serves that entry and the following ones, and
// earlier entries are not read again; the same answer gives up; new wrong answers keep
// the question coming.
TEST_F(ExtractFixture, BadPasswordHandlerGivesAnotherPassword)
{
    ExtractArchive a;
    a.Add(Secret("one.txt", "first", 8, "one"));
    a.Add(Secret("two.txt", "second", 0, "two"));
    a.Add(Secret("three.txt", "third", 8, "two"));
    a.Add(Secret("four.txt", "fourth", 8, "four"));
    Open(a.Finish());
    zip.DoAll = true;
    zip.Password = "one";
    RecordEvents();
    std::vector<std::string> asked;
    zip.OnBadPassword = [&](TVOZEvOvo&, int i, std::string& password) {
        asked.push_back(std::to_string(i) + ":" + password);
        if (password == "one")
            password = "two";
        else if (password == "two")
            password = "guess";
        else if (password == "guess")
            password = "guess";  // gives up
    };
    EXPECT_EQ(zip.Extract(), 3);
    EXPECT_EQ(asked, (std::vector<std::string>{"1:one", "3:two", "3:guess"}));
    EXPECT_EQ(Count("start"), 4);  // every entry once
    EXPECT_EQ(Read("two.txt"), "second");
    EXPECT_EQ(Read("three.txt"), "third");
    EXPECT_FALSE(std::filesystem::exists(out + "/four.txt"));
    EXPECT_EQ(zip.Password, "guess");
}

// A wrong password whose check byte happens to fit is caught by the CRC: the file is
// removed and the entry counts as a password failure (not a CRC error), unless the
// handler has a better password, which extracts the entry again from the start.
TEST_F(ExtractFixture, WrongPasswordPassingTheCheckIsCaughtByTheCrc)
{
    const EntrySpec spec = Secret("late.txt", std::string(5000, 'z') + "end", 8, "right");
    TTraditionalCipher maker(ExtractArchive::kHeaderSeed);
    const auto header = ExtractArchive::HeaderFor(spec, maker);
    const uint8_t expected = static_cast<uint8_t>(CrcOf(spec.data) >> 24);
    std::string lucky;
    for (int i = 0; lucky.empty() && i < 100000; ++i) {
        TTraditionalCipher c(0);
        const std::string guess = "w" + std::to_string(i);
        if (c.DecryptHeader(guess, header) == expected)
            lucky = guess;
    }
    ASSERT_FALSE(lucky.empty());
    ExtractArchive a;
    a.Add(spec);
    const std::string bytes = a.Finish();

    Open(bytes);
    zip.DoAll = true;
    zip.Password = lucky;
    RecordEvents();
    EXPECT_EQ(zip.Extract(), 0);
    EXPECT_EQ(Count("badcrc"), 0);
    EXPECT_EQ(Count("skip"), 1);
    EXPECT_FALSE(std::filesystem::exists(out + "/late.txt"));

    events.clear();
    zip.Password = lucky;
    zip.OnBadPassword = [](TVOZEvOvo&, int, std::string& password) { password = "right"; };
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(Count("start"), 2);  // the entry was extracted a second time
    EXPECT_EQ(Read("late.txt"), spec.data);
}

// OnDecrypt replaces the built-in decryption of the data (the header is still checked
// with the password); it sees the data without the 12 header bytes.
TEST_F(ExtractFixture, OnDecryptReplacesTheBuiltInCipher)
{
    const EntrySpec spec = Secret("d.txt", std::string(3000, 'd'), 8, "pw");
    ExtractArchive a;
    a.Add(spec);
    Open(a.Finish());
    zip.DoAll = true;
    zip.Password = "pw";
    // The handler keeps its own key state, continued from the header as the engine's
    // would be.
    TTraditionalCipher mine(0);
    TTraditionalCipher maker(ExtractArchive::kHeaderSeed);
    mine.DecryptHeader("pw", ExtractArchive::HeaderFor(spec, maker));
    int64_t seen = 0;
    zip.OnDecrypt = [&](TVOZEvOvo&, uint8_t* buffer, int length, const std::string& password) {
        EXPECT_EQ(password, "pw");
        mine.DecryptBuffer(buffer, static_cast<size_t>(length));
        seen += length;
    };
    EXPECT_EQ(zip.Extract(), 1);
    EXPECT_EQ(seen, static_cast<int64_t>(RawDeflate(spec.data).size()));
    EXPECT_EQ(Read("d.txt"), spec.data);
}

}  // namespace
