// Virus Scan...: the archive is extracted into a new folder of its own, named in the
// log, and the scanner is started as a program with a list of arguments (no shell):
// a scanner script records the arguments it was given.

#include <gtest/gtest.h>

#include <QAction>
#include <QFile>
#include <QTabWidget>
#include <QTest>

#include "app/desktop/VirusScan.h"
#include "dialogs/OptionsForm.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing file fails the
// comparison with the expected content instead of stopping the test.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

TEST(ScanCommand, ParamsAreSplitAtBlanksWithDoubleQuotesKeepingThemTogether)
{
    // Each row pairs a parameter string with the full argument list expected. The archive path
    // always comes first, then the parameters split at blanks. A double-quoted run such as "scan
    // report.txt" stays one argument without its quotes.
    const struct {
        const char* params;
        QStringList arguments;
    } rows[] = {
        {"", {"/tmp/t/backup.zip"}},
        {"-r", {"/tmp/t/backup.zip", "-r"}},
        {"--log \"scan report.txt\" -v", {"/tmp/t/backup.zip", "--log", "scan report.txt", "-v"}},
        // Shell syntax stays text: nothing is run, nothing is expanded.
        {"$(touch x) `id` ; rm", {"/tmp/t/backup.zip", "$(touch", "x)", "`id`", ";", "rm"}},
    };
    for (const auto& row : rows) {
        // The program path has a blank in it and must come back unchanged, because it is passed as
        // the program and is never split like the parameters.
        const TScanCommand command = ScanCommandFor("/opt/scanner dir/scan", "/tmp/t/backup.zip", row.params);
        EXPECT_EQ(command.Program, "/opt/scanner dir/scan");
        EXPECT_EQ(command.Arguments, row.arguments) << row.params;
    }
}

TEST(ScanFolder, EachScanGetsANewFolderOnlyTheUserCanRead)
{
    QTemporaryDir dir;
    QString error;
    // The first folder takes the archive's file name. A second call with the same name gets " (2)"
    // appended instead of reusing the existing folder.
    const QString first = MakeScanFolder(dir.path(), "backup.zip", error);
    EXPECT_EQ(first, dir.filePath("backup.zip"));
    const QString second = MakeScanFolder(dir.path(), "backup.zip", error);
    EXPECT_EQ(second, dir.filePath("backup.zip (2)"));
    // Masks the group-read, other-read and other-execute bits; an empty result means none of them
    // is set.
    EXPECT_EQ(QFileInfo(second).permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeOther),
              QFile::Permissions());
    // When the parent folder does not exist, the result is an empty path and the error text is
    // filled in.
    EXPECT_TRUE(MakeScanFolder(dir.filePath("missing"), "backup.zip", error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}

class VirusScanTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        if (IsSkipped())
            return;
        // A temporary folder whose name would run a command if it went through a shell.
        scanTemp_ = root_ + "/scan tmp $(touch pwned)";
        ASSERT_TRUE(QDir().mkpath(scanTemp_));
        // Scans extract into this folder. If a path were handed to a shell, the "$(touch pwned)"
        // part of its name would create a file named pwned, which Pwned looks for.
        options_->SetOption(optTempDir, scanTemp_);
        // The apostrophe in this folder name would break a program path wrapped in single quotes.
        scannerDir_ = root_ + "/scanner's dir";
        ASSERT_TRUE(QDir().mkpath(scannerDir_));
        scanner_ = scannerDir_ + "/scan";
        // The script writes to record_ + ".part" and renames it last, so record_ only appears once
        // every argument is written. RecordedArguments waits for that.
        record_ = root_ + "/argv.txt";
        // Records each argument followed by a NUL byte, and what the folder held.
        WriteFile(scanner_.toStdString(),
                  "#!/bin/sh\n"
                  "printf '%s\\0' \"$@\" > " + Quote((record_ + ".part").toStdString()) + "\n"
                  "ls -R \"$1\" > " + Quote((root_ + "/listing.txt").toStdString()) + "\n"
                  "mv " + Quote((record_ + ".part").toStdString()) + " " + Quote(record_.toStdString()) + "\n");
        // Owner-only read, write and execute; AScannerThatCannotStartIsLogged later removes the
        // execute bit.
        QFile::setPermissions(scanner_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        options_->SetOption(optAntiVirusPath, scanner_);
        Open(archive_);
    }

    // The recorded arguments, once the scanner has run.
    QStringList RecordedArguments()
    {
        // Waits up to ten seconds; on a timeout a single marker string is returned, so the
        // mismatch shows in the test output.
        if (!QTest::qWaitFor([this] { return QFile::exists(record_); }, 10000))
            return {"(the scanner did not run)"};
        QStringList arguments;
        for (const QByteArray& argument : ReadAll(record_).split('\0'))
            arguments << QString::fromUtf8(argument);
        // Every argument ends in a NUL, so split leaves one empty piece after the last one;
        // dropping it leaves exactly the arguments.
        arguments.removeLast();  // after the last NUL
        // Removing the record lets a later scan in the same test be waited for afresh.
        QFile::remove(record_);
        return arguments;
    }

    bool Pwned() const
    {
        // A relative "touch pwned" could land in the root, the working directory or the scan
        // folder, so all three are checked.
        return QFile::exists(root_ + "/pwned") || QFile::exists(QDir::currentPath() + "/pwned") ||
               QFile::exists(scanTemp_ + "/pwned");
    }

    QString scanTemp_, scannerDir_, scanner_, record_;
};

TEST_F(VirusScanTest, TheScannerGetsTheFolderAndEachParameterAsOneArgument)
{
    options_->SetOption(optAntiVirusParams, QString("--report \"a b.txt\" \"$(touch pwned)\""));
    window_->Actions.VirusScan->trigger();
    const QString folder = scanTemp_ + "/three.zip";
    // The folder named after the archive comes first; "$(touch pwned)" arrives as one literal
    // argument.
    EXPECT_EQ(RecordedArguments(), QStringList({folder, "--report", "a b.txt", "$(touch pwned)"}));
    EXPECT_FALSE(Pwned());
    // The whole archive was there when the scanner started.
    EXPECT_EQ(ReadAll(folder + "/one.txt"), QByteArray::fromStdString(Repeat("one\n", 100)));
    EXPECT_EQ(ReadAll(folder + "/sub/three.txt"), QByteArray::fromStdString(Repeat("three\n", 100)));
    EXPECT_TRUE(ReadAll(root_ + "/listing.txt").contains("three.txt"));
    EXPECT_TRUE(LogTexts().join('\n').contains(folder)) << LogTexts().join('\n').toStdString();
    EXPECT_FALSE(window_->Engine().DoAll);
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(VirusScanTest, ASecondScanUsesAFreshFolder)
{
    window_->Actions.VirusScan->trigger();
    const QString first = scanTemp_ + "/three.zip";
    ASSERT_EQ(RecordedArguments(), QStringList{first});
    // Left behind by the first scan: must not be scanned again.
    WriteFile((first + "/stale.bin").toStdString(), "old");
    window_->Actions.VirusScan->trigger();
    const QString second = scanTemp_ + "/three.zip (2)";
    EXPECT_EQ(RecordedArguments(), QStringList{second});
    EXPECT_FALSE(QFile::exists(second + "/stale.bin"));
    EXPECT_TRUE(QFile::exists(second + "/two.txt"));
    EXPECT_TRUE(LogTexts().join('\n').contains(second));
}

TEST_F(VirusScanTest, NoScannerOpensTheOptionsOnTheAntiVirusPage)
{
    options_->SetOption(optAntiVirusPath, root_ + "/no such scanner");
    // The Options form must open on its Anti-Virus tab; the script then rejects it.
    prompts_.dialogScripts.push_back([](QDialog& shown) {
        auto& form = static_cast<TOptionsForm&>(shown);
        EXPECT_EQ(form.CurrentPage(), TOptionsForm::pgAntiVirus);
        EXPECT_EQ(form.Pages().tabText(form.Pages().currentIndex()), "Anti-Virus");
        return int(QDialog::Rejected);
    });
    window_->Actions.VirusScan->trigger();
    EXPECT_EQ(prompts_.dialogsRun, std::vector<QString>{"Options"});
    EXPECT_FALSE(QFileInfo::exists(scanTemp_ + "/three.zip")) << "nothing is extracted";
}

TEST_F(VirusScanTest, AScannerThatCannotStartIsLogged)
{
    // Without the execute bit the scanner cannot start: the log names it, and no record appears
    // within 300 ms.
    QFile::setPermissions(scanner_, QFile::ReadOwner | QFile::WriteOwner);
    window_->Actions.VirusScan->trigger();
    const QString log = LogTexts().join('\n');
    EXPECT_TRUE(log.contains("Could not start the virus scanner " + scanner_)) << log.toStdString();
    EXPECT_FALSE(QTest::qWaitFor([this] { return QFile::exists(record_); }, 300));
}

}  // namespace
