// A password typed once for an archive is offered again, without asking, for its other
// entries and for later commands on the same archive, until the archive is closed; it
// is written nowhere. The rule of which kept password is tried next, in a table.

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDirIterator>
#include <QLineEdit>
#include <QRadioButton>

#include "app/glue/ArchivePasswords.h"
#include "app/window/WindowExtras.h"
#include "dialogs/ExtractDialog.h"
#include "dialogs/InvalidPwdDlg.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

TEST(ArchivePasswordsTest, KeptPasswordsAreOfferedLatestFirstAndEachOnce)
{
    TArchivePasswords kept;
    EXPECT_EQ(kept.Offer("/a.zip", ""), "");
    kept.Remember("/a.zip", "first");
    kept.Remember("/a.zip", "");  // nothing typed: nothing kept
    kept.Remember("/a.zip", "second");
    struct Row {
        const char* archive;
        const char* failed;
        const char* offered;
    };
    const Row rows[] = {
        {"/a.zip", "", "second"},         // the latest first
        {"/a.zip", "other", "second"},    // a password not kept: start with the latest
        {"/a.zip", "second", "first"},    // then the one before
        {"/a.zip", "first", ""},          // all tried: ask the user
        {"/b.zip", "", ""},               // another archive has none
    };
    for (const Row& r : rows)
        EXPECT_EQ(kept.Offer(r.archive, r.failed), r.offered) << r.archive << " " << r.failed;
    EXPECT_EQ(kept.Latest("/a.zip"), "second");
    kept.Remember("/a.zip", "first");  // typed again: the latest now
    EXPECT_EQ(kept.Offer("/a.zip", ""), "first");
    kept.Remember("/b.zip", "bee");  // another archive: the first one's are dropped
    EXPECT_EQ(kept.Offer("/a.zip", ""), "");
    EXPECT_EQ(kept.Offer("/b.zip", ""), "bee");
    kept.Forget();
    EXPECT_EQ(kept.Offer("/b.zip", ""), "");
    EXPECT_EQ(kept.Latest("/b.zip"), "");
}

class KeptPasswordTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        if (!HasTool("zip") || !HasTool("unzip"))
            GTEST_SKIP() << "zip makes the encrypted archive";
        secret_ = root_ + "/secret.zip";
        QDir().mkpath(root_ + "/src/sub");
        WriteFile((root_ + "/src/a.txt").toStdString(), std::string("first secret\n"));
        WriteFile((root_ + "/src/b.txt").toStdString(), std::string("second secret\n"));
        WriteFile((root_ + "/src/sub/c.txt").toStdString(), std::string("third secret\n"));
        ASSERT_EQ(RunCommand("cd " + Quote((root_ + "/src").toStdString()) + " && zip -q -r -P right " +
                             Quote(secret_.toStdString()) + " a.txt b.txt sub")
                      .exitCode,
                  0);
    }

    // Answers the next password question with text.
    void AnswerPassword(const QString& text)
    {
        prompts_.dialogScripts.push_back([this, text](QDialog& d) {
            EXPECT_EQ(d.windowTitle(), "Invalid Password");
            ++asked_;
            static_cast<TInvalidPwdDlg&>(d).PasswordField().setText(text);
            return int(QDialog::Accepted);
        });
    }

    // The extract dialog comes before any password question queued for the run.
    void ExtractAllTo(const QString& dest)
    {
        prompts_.dialogScripts.push_front([dest](QDialog& d) {
            auto& dialog = static_cast<TExtract&>(d);
            dialog.ExtractTo().setCurrentText(dest);
            dialog.AllFiles().setChecked(true);
            dialog.ExtractClicked();
            return d.result();
        });
        window_->Actions.ExtractFiles->trigger();
    }

    void TestZip()
    {
        prompts_.messageAnswers.push_back(mbOk);
        window_->Log().Clear();
        window_->Actions.TestZip->trigger();
    }

    QString secret_;
    int asked_ = 0;
};

TEST_F(KeptPasswordTest, AskedOnceForAWholeExtractionAndTheTestAfterIt)
{
    Open(secret_);
    // A wrong password first: asked again, then the right one serves every entry.
    AnswerPassword("wrong");
    AnswerPassword("right");
    const QString out = root_ + "/out";
    ExtractAllTo(out);
    EXPECT_EQ(asked_, 2);
    EXPECT_TRUE(prompts_.dialogScripts.empty());
    EXPECT_EQ(RunCommand("diff -r " + Quote((root_ + "/src").toStdString()) + " " + Quote(out.toStdString())).exitCode,
              0);

    // The test after it, and again after the archive was read anew (which clears the
    // engine's password): not asked.
    TestZip();
    EXPECT_TRUE(LogTexts().contains("All the files are OK")) << LogTexts().join("\n").toStdString();
    window_->ReloadArchive();
    EXPECT_TRUE(window_->Engine().Password.empty());
    TestZip();
    EXPECT_TRUE(LogTexts().contains("All the files are OK")) << LogTexts().join("\n").toStdString();
    // A second extraction through the dialog (which sets an empty password) neither.
    ExtractAllTo(root_ + "/out2");
    EXPECT_EQ(asked_, 2);
    EXPECT_EQ(prompts_.messages.back().caption, "Zip Test");

    // Closed: forgotten. Opened again, the password is asked for again.
    window_->Actions.Close->trigger();
    Open(secret_);
    AnswerPassword("right");
    TestZip();
    EXPECT_EQ(asked_, 3);
    EXPECT_TRUE(LogTexts().contains("All the files are OK"));

    // Never written to disk: not in the settings, not in any file of the test's folders.
    for (QDirIterator it(root_, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();) {
        const QString path = it.next();
        if (path.endsWith(".zip"))
            continue;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_FALSE(file.readAll().contains("right")) << path.toStdString();
    }
}

TEST_F(KeptPasswordTest, AnotherArchiveDoesNotGetThePassword)
{
    Open(secret_);
    AnswerPassword("right");
    TestZip();
    EXPECT_EQ(asked_, 1);
    const QString other = root_ + "/other.zip";
    ASSERT_TRUE(QFile::copy(secret_, other));
    Open(other);
    AnswerPassword("right");
    TestZip();
    EXPECT_EQ(asked_, 2);
}

}  // namespace
