// UUEncode: the encoded copy's layout and line ends, its name, decoding it back with
// uudecode (sharutils) byte for byte, and the command's questions and boxes.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTemporaryDir>

#include "app/desktop/UUEncode.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Lines of an encoded file, split at CR LF; false when a line ends otherwise.
bool SplitCrLf(const QByteArray& text, QList<QByteArray>& lines)
{
    lines.clear();
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype end = text.indexOf("\r\n", at);
        if (end < 0)
            return false;
        const QByteArray line = text.mid(at, end - at);
        if (line.contains('\n') || line.contains('\r'))
            return false;
        lines << line;
        at = end + 2;
    }
    return true;
}

// Decodes with uudecode into folder; the decoded file's bytes.
QByteArray Uudecode(const QString& encoded, const QString& folder)
{
    const QString out = folder + "/decoded.bin";
    const auto result =
        RunCommand("uudecode -o " + Quote(out.toStdString()) + " " + Quote(encoded.toStdString()));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return ReadAll(out);
}

struct LayoutCase {
    int size;
    // Data lines after the header: their length characters and lengths.
    QList<QPair<char, int>> lines;
};

class UUEncodeLayoutTest : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(UUEncodeLayoutTest, LinesFollowTheLayoutAndDecodeBackExactly)
{
    if (!HasTool("uudecode"))
        GTEST_SKIP() << "uudecode (sharutils) is needed";
    const LayoutCase& c = GetParam();
    QTemporaryDir dir;
    const QString source = dir.filePath("data.zip");
    const QByteArray bytes = QByteArray::fromStdString(MixedBytes(static_cast<size_t>(c.size), 7));
    WriteAll(source, bytes);
    const QString target = dir.filePath("data.uue");
    ASSERT_EQ(UUEncodeFile(source, target), QString());

    QList<QByteArray> lines;
    ASSERT_TRUE(SplitCrLf(ReadAll(target), lines)) << "every line ends in CR LF";
    ASSERT_EQ(lines.size(), c.lines.size() + 2);
    EXPECT_EQ(lines.first(), "begin 0644 data.zip");
    EXPECT_EQ(lines.last(), "end");
    for (int i = 0; i < c.lines.size(); ++i) {
        const QByteArray& line = lines[i + 1];
        ASSERT_FALSE(line.isEmpty());
        EXPECT_EQ(line[0], c.lines[i].first) << "line " << i + 1;
        EXPECT_EQ(line.size(), c.lines[i].second) << "line " << i + 1;
        EXPECT_FALSE(line.contains(' ')) << "zero is written as ` so no line carries blanks";
    }
    EXPECT_EQ(Uudecode(target, dir.path()), bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, UUEncodeLayoutTest,
    ::testing::Values(
        // Two full lines, then the line that says no bytes remain.
        LayoutCase{90, {{'M', 61}, {'M', 61}, {'`', 1}}},
        // One full line, then one byte: "!" and one group of four characters; the
        // zero line follows, without which uudecode reads "end" as data.
        LayoutCase{46, {{'M', 61}, {'!', 5}, {'`', 1}}},
        LayoutCase{45, {{'M', 61}, {'`', 1}}},
        LayoutCase{44, {{'L', 61}, {'`', 1}}},
        LayoutCase{2, {{'"', 5}, {'`', 1}}},
        LayoutCase{0, {{'`', 1}}}));

TEST(UUEncode, OneLineMatchesTheClassicEncoding)
{
    // "Cat" is the example every uuencode description uses.
    EXPECT_EQ(UUEncodeLine("Cat", 3), "#0V%T");
    // All-zero bytes are written as "`", never as blanks.
    EXPECT_EQ(UUEncodeLine("\0\0\0", 3), "#````");
    EXPECT_EQ(UUEncodeLine(nullptr, 0), "`");
}

TEST(UUEncode, AMegabyteArchiveDecodesBackByteForByte)
{
    if (!HasTool("uudecode"))
        GTEST_SKIP() << "uudecode (sharutils) is needed";
    QTemporaryDir dir;
    const QString source = dir.filePath("big.zip");
    const QByteArray bytes = QByteArray::fromStdString(MixedBytes(1 << 20, 11));
    WriteAll(source, bytes);
    const QString target = dir.filePath("big.uue");
    ASSERT_EQ(UUEncodeFile(source, target), QString());
    QList<QByteArray> lines;
    ASSERT_TRUE(SplitCrLf(ReadAll(target), lines));
    // 1048576 = 23301 full lines of 45 and one of 31, then the zero line.
    EXPECT_EQ(lines.size(), 1 + 23302 + 1 + 1);
    EXPECT_EQ(lines[23302][0], 32 + 31);
    EXPECT_EQ(Uudecode(target, dir.path()), bytes);
}

TEST(UUEncode, OutputNameIsTheNameUpToTheFirstDotThenUue)
{
    const struct {
        const char* archive;
        const char* encoded;
    } rows[] = {
        {"/data/a.b.zip", "/data/a.uue"},
        {"/data/backup.2002.zip", "/data/backup.uue"},
        {"/data/plain.zip", "/data/plain.uue"},
        {"/data/noextension", "/data/noextension.uue"},
        {"/my dir.v2/x.zip", "/my dir.v2/x.uue"},
        {"relative.zip", "relative.uue"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(UUEncodedPath(row.archive), QString(row.encoded)) << row.archive;
}

TEST(UUEncode, AFailedReadLeavesTheExistingFileAndNoPartialCopy)
{
    // Reading the process's own memory at offset 0 fails after the file has opened:
    // a read error in the middle of the work.
    if (!QFile::exists("/proc/self/mem"))
        GTEST_SKIP() << "needs /proc";
    QTemporaryDir dir;
    const QString target = dir.filePath("old.uue");
    WriteAll(target, "previous copy\r\n");
    EXPECT_NE(UUEncodeFile("/proc/self/mem", target), QString());
    EXPECT_EQ(ReadAll(target), "previous copy\r\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"old.uue"});
}

TEST(UUEncode, AMissingSourceWritesNothing)
{
    QTemporaryDir dir;
    EXPECT_NE(UUEncodeFile(dir.filePath("gone.zip"), dir.filePath("gone.uue")), QString());
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

class UUEncodeCommandTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        dotted_ = root_ + "/a.b.zip";
        ASSERT_TRUE(QFile::copy(archive_, dotted_));
        Open(dotted_);
        encoded_ = root_ + "/a.uue";
    }

    QString dotted_, encoded_;
};

TEST_F(UUEncodeCommandTest, WritesTheCopyBesideTheArchiveAndSaysWhere)
{
    if (!HasTool("uudecode"))
        GTEST_SKIP() << "uudecode (sharutils) is needed";
    prompts_.messageAnswers = {mbOk};
    window_->Actions.UUEncode->trigger();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Information");
    EXPECT_EQ(prompts_.messages[0].text, "ZIP File Encoded as: \"" + encoded_ + "\"");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Information);
    QList<QByteArray> lines;
    ASSERT_TRUE(SplitCrLf(ReadAll(encoded_), lines));
    EXPECT_EQ(lines.first(), "begin 0644 a.b.zip");
    EXPECT_EQ(Uudecode(encoded_, root_), ReadAll(dotted_));
    // The archive is read again for the commands that follow.
    EXPECT_EQ(window_->Engine().EntryCount(), 3);
}

TEST_F(UUEncodeCommandTest, NoToReplacingWritesNothingAndYesReplaces)
{
    WriteAll(encoded_, "an older copy");
    prompts_.messageAnswers = {mbNo};
    window_->Actions.UUEncode->trigger();
    ASSERT_EQ(prompts_.messages.size(), 1u) << "no information box after No";
    EXPECT_EQ(prompts_.messages[0].text, "Replace Existing File: \"" + encoded_ + "\"?");
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(ReadAll(encoded_), "an older copy");

    prompts_.messages.clear();
    prompts_.messageAnswers = {mbYes, mbOk};
    window_->Actions.UUEncode->trigger();
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].text, "ZIP File Encoded as: \"" + encoded_ + "\"");
    EXPECT_TRUE(ReadAll(encoded_).startsWith("begin 0644 a.b.zip\r\n"));
    EXPECT_EQ(window_->Engine().EntryCount(), 3);
}

}  // namespace
