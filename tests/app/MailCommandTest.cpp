// Mail ZIP...: the archive goes to xdg-email as an attachment; a fake xdg-email on the
// PATH records its arguments or fails, and a failure is shown in an error box.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTest>

#include "app/desktop/MailCommand.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

class MailCommandTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        // The fake program goes into its own directory, which becomes the whole PATH.
        bin_ = root_ + "/bin";
        ASSERT_TRUE(QDir().mkpath(bin_));
        record_ = root_ + "/mail-argv.txt";
        // The old PATH is kept so TearDown can restore it for later tests.
        savedPath_ = qgetenv("PATH");
        // The fake alone on the PATH (it needs only the shell's builtins): no real mail
        // client or browser can be started by a test.
        qputenv("PATH", bin_.toUtf8());
        Open(archive_);
    }

    void TearDown() override
    {
        qputenv("PATH", savedPath_);
        ArchiveCommandTest::TearDown();
    }

    void FakeMailProgram(int exitCode, const std::string& errorText)
    {
        const QString fake = bin_ + "/xdg-email";
        // The script writes each argument followed by a NUL byte to record_, prints errorText to
        // stderr and exits with exitCode. The NUL separators let a test compare the exact
        // arguments, spaces included.
        WriteFile(fake.toStdString(), "#!/bin/sh\nprintf '%s\\0' \"$@\" > " + Quote(record_.toStdString()) +
                                          "\nprintf '%s' " + Quote(errorText) + " >&2\nexit " +
                                          std::to_string(exitCode) + "\n");
        // The execute bit lets xdg-email be started from the PATH.
        QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    QString bin_, record_;
    QByteArray savedPath_;
};

TEST_F(MailCommandTest, XdgEmailReceivesAttachAndTheArchivePath)
{
    FakeMailProgram(0, "");
    window_->Actions.MailZip->trigger();
    // First wait for the record file to appear, then for it to hold data, since the file can exist
    // before printf has written to it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return QFile::exists(record_); }, 10000));
    QFile record(record_);
    ASSERT_TRUE(QTest::qWaitFor([&] { return record.size() > 0; }, 5000));
    ASSERT_TRUE(record.open(QIODevice::ReadOnly));
    // The expected record is "--attach" and then the archive path, each ended by NUL.
    EXPECT_EQ(record.readAll(), QByteArray("--attach\0", 9) + archive_.toUtf8() + '\0');
    // Let the process end: success shows nothing.
    QTest::qWait(300);
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(MailCommandTest, NoMailClientIsShownInAnErrorBox)
{
    // Exit code 3 with this stderr text is expected to become the "No mail client" message, with
    // the stderr text added on a second line.
    FakeMailProgram(3, "xdg-email: no method available for opening 'mailto:'\n");
    // Answers the one error box the failure is expected to show.
    prompts_.messageAnswers = {mbOk};
    window_->Actions.MailZip->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts_.messages.empty(); }, 10000));
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    EXPECT_EQ(prompts_.messages[0].text,
              "No mail client is configured: xdg-email found no program to send mail with.\n"
              "xdg-email: no method available for opening 'mailto:'");
    // The failure is also written to the log.
    EXPECT_TRUE(LogTexts().join('\n').contains("No mail client is configured")) << LogTexts().join('\n').toStdString();
}

TEST_F(MailCommandTest, OtherFailuresGiveTheirCode)
{
    FakeMailProgram(4, "");
    prompts_.messageAnswers = {mbOk};
    window_->Actions.MailZip->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts_.messages.empty(); }, 10000));
    EXPECT_EQ(prompts_.messages[0].text, "Sending the ZIP file by mail failed: xdg-email ended with code 4.");
}

TEST_F(MailCommandTest, AMissingXdgEmailIsShownInAnErrorBox)
{
    // No fake is written here, so the PATH holds no xdg-email and starting it fails.
    prompts_.messageAnswers = {mbOk};
    window_->Actions.MailZip->trigger();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !prompts_.messages.empty(); }, 10000));
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Error);
    EXPECT_TRUE(prompts_.messages[0].text.startsWith("Could not start xdg-email to send the ZIP file by mail ("))
        << prompts_.messages[0].text.toStdString();
    EXPECT_TRUE(prompts_.messages[0].text.endsWith("It comes with the package xdg-utils."));
}

}  // namespace
