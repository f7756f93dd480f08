// The window against archives that would fill the disk, offscreen through the prompt
// seam: an archive whose entries overlap is refused with the offer to list it
// read-only; an extraction that does not fit on a simulated small volume is asked
// about and writes nothing when refused; an archive expanding more than 1000 to 1 is
// pointed out once in the log.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QRadioButton>

#include "dialogs/ExtractDialog.h"
#include "platform/SimulatedVolumeProvider.h"
#include "read/OverlapCheck.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"
#include "ZipBombs.h"

namespace quiba::app::test {
namespace {

class DiskFillGuardsTest : public ArchiveCommandTest {
protected:
    QString WriteArchive(const QString& name, const std::string& bytes)
    {
        const QString path = root_ + "/" + name;
        quiba::test::WriteFile(path.toStdString(), bytes);
        return path;
    }

    // Runs Extract Files... on every entry into dest.
    void ExtractAllTo(const QString& dest)
    {
        prompts_.dialogScripts.push_back([dest](QDialog& d) {
            auto& dialog = static_cast<TExtract&>(d);
            dialog.ExtractTo().setCurrentText(dest);
            dialog.AllFiles().setChecked(true);
            dialog.ExtractClicked();
            return d.result();
        });
        window_->Actions.ExtractFiles->trigger();
    }

    int Rows() const { return window_->ListModel().rowCount(); }
};

const QString kOverlap = QString::fromUtf8(quiba::kOverlappingEntries);
const QString kOffer = kOverlap + "\n\nOpen it read-only, to list its entries?";

TEST_F(DiskFillGuardsTest, OverlappingArchiveIsRefusedOrListedReadOnly)
{
    const QString bomb = WriteArchive("bomb.zip", quiba::test::QuotedOverlapBomb(12, 64 * 1024));

    // No: nothing is open.
    prompts_.messageAnswers.push_back(mbNo);
    window_->OpenArchive(bomb, true);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[0].text, kOffer);
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Warning);
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_EQ(Rows(), 0);
    EXPECT_TRUE(LogTexts().contains(kOverlap)) << LogTexts().join("\n").toStdString();

    // Yes: listed, every entry of it.
    window_->Log().Clear();
    prompts_.messageAnswers.push_back(mbYes);
    window_->OpenArchive(bomb, true);
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].text, kOffer);
    EXPECT_TRUE(window_->ArchiveOpen);
    EXPECT_EQ(window_->Engine().EntryCount(), 12);
    EXPECT_TRUE(window_->Engine().EntriesOverlap());

    // Extracting is refused before anything is written.
    const QString dest = root_ + "/out";
    ASSERT_TRUE(QDir().mkpath(dest));
    prompts_.messageAnswers.push_back(mbOk);
    ExtractAllTo(dest);
    ASSERT_EQ(prompts_.messages.size(), 3u);
    EXPECT_EQ(prompts_.messages[2].text, kOverlap);
    EXPECT_EQ(LogTexts().last(), kOverlap);
    EXPECT_TRUE(QDir(dest).isEmpty());

    // Testing finds every entry damaged (the box with the first error that ended an
    // entry's test follows the summary).
    prompts_.messageAnswers.push_back(mbOk);
    prompts_.messageAnswers.push_back(mbOk);
    window_->Log().Clear();
    window_->Actions.TestZip->trigger();
    QStringList texts;
    for (const AskedMessage& m : prompts_.messages)
        texts << m.text;
    EXPECT_TRUE(texts.contains("There are some Damaged Files. Check the output log")) << texts.join("|").toStdString();
    EXPECT_EQ(LogTexts().count("Damaged"), 12) << LogTexts().join("\n").toStdString();
    EXPECT_EQ(LogTexts().count("OK"), 0);

    // Another archive is read normally again (and a bomb after it is asked about anew).
    Open(archive_);
    EXPECT_FALSE(window_->Engine().ListOverlapping);
    EXPECT_FALSE(window_->Engine().EntriesOverlap());
    EXPECT_EQ(window_->Engine().EntryCount(), 3);
}

TEST_F(DiskFillGuardsTest, ExtractionThatDoesNotFitAsksFirst)
{
    // three.zip holds 1400 bytes; the simulated volume has 1000 free.
    quiba::platform::TSimulatedVolumeProvider volumes((root_ + "/drive").toStdString(), false);
    volumes.InsertDisk(volumes.AddDisk(1000));
    window_->Engine().SetVolumeProvider(volumes);
    const QString dest = root_ + "/drive/out";
    ASSERT_TRUE(QDir().mkpath(dest));
    Open(archive_);

    struct Case {
        int answer;
        bool extracted;
    };
    for (const Case& c : {Case{mbNo, false}, Case{mbYes, true}}) {
        SCOPED_TRACE(c.answer);
        prompts_.messages.clear();
        prompts_.messageAnswers.push_back(c.answer);
        ExtractAllTo(dest);
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
        EXPECT_EQ(prompts_.messages[0].text,
                  "Extracting needs 1.37 KB but only 1000 bytes is free on " + dest + ". Extract anyway?");
        EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
        if (c.extracted) {
            EXPECT_EQ(LogTexts().last(), "3 files were extracted");
            EXPECT_TRUE(QFileInfo::exists(dest + "/sub/three.txt"));
        } else {
            // Only the log tells why: the user has just answered.
            EXPECT_EQ(LogTexts().last(), "Extracting needs 1.37 KB but only 1000 bytes is free on " + dest + ".");
            EXPECT_TRUE(QDir(dest).isEmpty());
        }
    }
}

TEST_F(DiskFillGuardsTest, LargeExpansionIsPointedOutOnceWhenOpened)
{
    // One entry that says it expands 100 bytes to 1,000,000.
    quiba::test::ZipLayout layout;
    const std::string packed(100, 'p');
    quiba::TZipHeaderInfo entry = quiba::test::ZipLayout::Record("huge.log", 0, 0, packed.size(), 1000000);
    layout.Append(quiba::test::ZipLayout::LocalHeaderBytes(entry) + packed);
    layout.Central(entry);
    const QString big = WriteArchive("big.zip", layout.Finish());
    const QString warning =
        "Warning: the entries expand 10000 to 1 (976.56 KB from 100 bytes); an archive built to fill the disk "
        "looks like this";

    window_->OpenArchive(big, true);
    EXPECT_EQ(LogTexts().count(warning), 1) << LogTexts().join("\n").toStdString();
    window_->ReloadArchive();
    EXPECT_EQ(LogTexts().count(warning), 1) << "once, not again on a reload";
    EXPECT_TRUE(prompts_.messages.empty()) << "a warning only, never a question";

    window_->Log().Clear();
    window_->OpenArchive(archive_, true);
    for (const QString& line : LogTexts())
        EXPECT_FALSE(line.startsWith("Warning:")) << line.toStdString();
}

}  // namespace
}  // namespace quiba::app::test
