// Entries opened in desktop programs are watched: a copy changed by a test "program"
// leads to the question "The file %s was modified. Update it in the archive?" once the
// program has let go of it, and Yes puts it back under its stored path with the
// entry's encryption and level (checked with unzip and Python's zipfile). Several
// copies are watched at once; closing the archive with changed copies asks once.

#include <QAction>
#include <QDialog>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>

#include "app/desktop/DesktopApplications.h"
#include "app/desktop/OpenWithDialog.h"
#include "app/desktop/OpenWithWatcher.h"
#include "app/window/WindowExtras.h"
#include "dialogs/InvalidPwdDlg.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// Extends ArchiveCommandTest; the tests expect its archive_ to hold one.txt, two.txt and
// sub/three.txt, and they script answers through prompts_.
class OpenWithTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        // The base may already have skipped; returning here keeps window_ untouched in that case.
        if (IsSkipped())
            return;
        // A skip in SetUp also skips the test body.
        if (!HasTool("unzip"))
            GTEST_SKIP() << "unzip reads the updated archives";
        // Short watcher waits, so that questions arrive well within the tests' ten-second
        // timeouts.
        watcher().SettleMilliseconds = 100;
        watcher().ProgramPollMilliseconds = 50;
        // Execute's "program": the desktop would start one; the test edits the copy itself.
        window_->ShellOpen = [this](const QString& path) {
            opened_ << path;
            return true;
        };
    }

    TOpenWithWatcher& watcher() { return window_->Extras().Watcher(); }

    // unzip -p prints the entry to standard output; a password adds -P, and a non-zero exit fails
    // the current test with unzip's output attached.
    std::string Unzipped(const QString& archive, const std::string& name, const std::string& password = {})
    {
        const std::string option = password.empty() ? std::string() : " -P " + Quote(password);
        const CommandResult result = RunCommand("unzip" + option + " -p " + Quote(archive.toStdString()) + " " +
                                                Quote(name));
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return result.output;
    }

    // "flags method" of an entry as Python's zipfile reads them.
    static std::string PythonEntryInfo(const QString& archive, const std::string& name)
    {
        // Prints bit 0 of the flags (encryption) and the compression method, so "1 8" means
        // encrypted and deflated and "0 8" means plain and deflated.
        const std::string script =
            "import sys, zipfile\n"
            "i = zipfile.ZipFile(sys.argv[1]).getinfo(sys.argv[2])\n"
            "print(i.flag_bits & 1, i.compress_type, end='')\n";
        // The scratch folder and the script in it are removed when this function returns, after
        // the command has run.
        QTemporaryDir scratch;
        const std::string path = scratch.filePath("info.py").toStdString();
        WriteFile(path, script);
        return RunCommand("python3 " + Quote(path) + " " + Quote(archive.toStdString()) + " " + Quote(name)).output;
    }

    bool WaitForQuestion(int milliseconds = 10000)
    {
        // qWaitFor keeps the event loop running so the watcher's timers can fire; the result is
        // true once the first message has been recorded.
        return QTest::qWaitFor([this] { return !prompts_.messages.empty(); }, milliseconds);
    }

    // The copy is replaced by another file rather than written in place, so the watcher must
    // notice a file that was removed and created again.
    static void Overwrite(const QString& path, const std::string& text)
    {
        // As editors do: a new file renamed over the old one.
        const QString temporary = path + ".new";
        WriteFile(temporary.toStdString(), text);
        ASSERT_TRUE(QFile::remove(path));
        ASSERT_TRUE(QFile::rename(temporary, path));
    }
};

TEST_F(OpenWithTest, AnExecutedCopyChangedOnDiskGoesBackOnYes)
{
    Open(archive_);
    Select({"sub\\three.txt"});
    // Execute makes a copy of the selected entry and passes its path to ShellOpen, which records
    // it.
    window_->Actions.Execute->trigger();
    ASSERT_EQ(opened_.size(), 1);
    const QString copy = opened_.first();
    EXPECT_TRUE(watcher().IsWatched(copy));

    // Queued before the edit, so the question is answered Yes as soon as it is shown.
    prompts_.messageAnswers = {mbYes};
    // Long enough to be worth compressing: deflate stores what it cannot shrink.
    Overwrite(copy, Repeat("three, edited\n", 50));
    ASSERT_TRUE(WaitForQuestion());
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[0].text, "The file sub\\three.txt was modified. Update it in the archive?");
    // A Yes/No question that names the entry by its stored path, with a backslash.
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);

    EXPECT_EQ(Unzipped(archive_, "sub/three.txt"), Repeat("three, edited\n", 50));
    // The edit touches only its own entry; the others keep their content.
    EXPECT_EQ(Unzipped(archive_, "one.txt"), Repeat("one\n", 100));
    EXPECT_EQ(PythonZipCheck(archive_), "names:one.txt,two.txt,sub/three.txt");
    EXPECT_EQ(PythonEntryInfo(archive_, "sub/three.txt"), "0 8");  // plain, deflated as before
    // Put back: no second question for the same content, nothing left to ask at close.
    QTest::qWait(300);
    EXPECT_EQ(prompts_.messages.size(), 1u);
    EXPECT_TRUE(watcher().ChangedCopies().isEmpty());

    // A second edit asks again; No leaves the archive as it is and is not asked again.
    prompts_.messageAnswers = {mbNo};
    Overwrite(copy, "three, edited twice\n");
    ASSERT_TRUE(QTest::qWaitFor([this] { return prompts_.messages.size() == 2; }, 10000));
    // The extra wait shows that after No the same content does not bring a third question.
    QTest::qWait(300);
    EXPECT_EQ(prompts_.messages.size(), 2u);
    // No kept the content from the first update.
    EXPECT_EQ(Unzipped(archive_, "sub/three.txt"), Repeat("three, edited\n", 50));
    window_->Actions.Close->trigger();
    // Closing adds no question, since the copy that was refused is not counted as pending.
    EXPECT_EQ(prompts_.messages.size(), 2u);
    // Closing the archive also stops watching its copies.
    EXPECT_FALSE(watcher().IsWatched(copy));
}

TEST_F(OpenWithTest, OpenWithAsksOnlyOnceTheProgramHasEnded)
{
    // The test "program": an application of the desktop for text that writes the file
    // it is given, then stays a while before it ends.
    const QString script = root_ + "/test-editor.sh";
    // The script writes its file at once, then sleeps 1.5 s before ending; the question has to
    // wait for that exit.
    WriteFile(script.toStdString(), "#!/bin/sh\nprintf 'written by the program\\n' > \"$1\"\nsleep 1.5\n");
    // Without the execute bit the Exec line could not run the script.
    ASSERT_TRUE(QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner));
    const QString applications = root_ + "/share/applications";
    ASSERT_TRUE(QDir().mkpath(applications));
    WriteFile((applications + "/quiba-test-editor.desktop").toStdString(),
              "[Desktop Entry]\nType=Application\nName=Quiba Test Editor\nExec=" + script.toStdString() +
                  " %f\nMimeType=text/plain;\n");

    Open(archive_);
    Select({"two.txt"});
    // Emitting aboutToShow lets the window update the Open With action for the current selection
    // before it is checked.
    emit window_->ListContextMenu().aboutToShow();
    ASSERT_TRUE(window_->Extras().OpenWith->isEnabled());
    bool offered = false;
    // Picks the test editor by its name; if it is not offered the dialog is rejected, and offered
    // stays false, which fails the assertion below.
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Open With");
        auto& dialog = static_cast<TOpenWithDialog&>(d);
        const auto found = dialog.Applications().findItems("Quiba Test Editor", Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1);
        if (found.isEmpty())
            return int(QDialog::Rejected);
        offered = true;
        dialog.Applications().setCurrentItem(found.first());
        return int(QDialog::Accepted);
    });
    prompts_.messageAnswers = {mbYes};
    QElapsedTimer clock;
    clock.start();
    window_->Extras().OpenWith->trigger();
    ASSERT_TRUE(offered);
    // opened_ stays empty because ShellOpen was never called.
    EXPECT_TRUE(opened_.isEmpty());  // started as the chosen program, not the desktop's default
    // The program wrote the copy at once but still runs: no question yet.
    QTest::qWait(700);
    // If 1.4 s have already gone by on a slow machine the program may have ended, so the empty
    // check would prove nothing and is skipped.
    if (clock.elapsed() < 1400) {
        EXPECT_TRUE(prompts_.messages.empty());
    }
    ASSERT_TRUE(WaitForQuestion());
    // 1400 ms leaves a margin under the script's 1.5 s sleep.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_EQ(prompts_.messages[0].text, "The file two.txt was modified. Update it in the archive?");
    EXPECT_EQ(Unzipped(archive_, "two.txt"), "written by the program\n");
    EXPECT_EQ(Unzipped(archive_, "one.txt"), Repeat("one\n", 100));
}

TEST_F(OpenWithTest, SeveralCopiesAreWatchedAndClosingAsksOnce)
{
    // Long enough that nothing is asked before the archive is closed.
    watcher().SettleMilliseconds = 600000;
    Open(archive_);
    // Each Execute makes its own copy, and opened_ keeps them in the loop's order.
    for (const QString name : {"one.txt", "sub\\three.txt"}) {
        Select({name});
        window_->Actions.Execute->trigger();
    }
    ASSERT_EQ(opened_.size(), 2);
    EXPECT_EQ(watcher().WatchedPaths().size(), 2);
    Overwrite(opened_[0], "one, edited\n");
    Overwrite(opened_[1], "three, edited\n");
    // Both copies are changed, but the long settle time holds the questions back.
    QTest::qWait(200);
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_EQ(watcher().ChangedCopies().size(), 2);

    prompts_.messageAnswers = {mbYes};
    // One question for both changes; Yes writes both back and then closes.
    window_->Actions.Close->trigger();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text,
              "2 files opened from the archive were modified. Update them in the archive?");
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_TRUE(watcher().WatchedPaths().isEmpty());
    EXPECT_EQ(Unzipped(archive_, "one.txt"), "one, edited\n");
    EXPECT_EQ(Unzipped(archive_, "sub/three.txt"), "three, edited\n");
    // The entry that was never opened keeps its content.
    EXPECT_EQ(Unzipped(archive_, "two.txt"), Repeat("two\n", 100));
    EXPECT_EQ(PythonZipCheck(archive_), "names:one.txt,two.txt,sub/three.txt");
}

TEST_F(OpenWithTest, AnEncryptedEntryGoesBackEncryptedWithItsPassword)
{
    if (!HasTool("zip"))
        GTEST_SKIP() << "zip is needed for an encrypted archive";
    const QString secret = root_ + "/secret.zip";
    WriteFile((root_ + "/s.txt").toStdString(), std::string("secret\n"));
    WriteFile((root_ + "/p.txt").toStdString(), std::string("plain\n"));
    // s.txt is encrypted with the password "right", and p.txt is stored without compression (-0).
    ASSERT_EQ(RunCommand("cd " + Quote(root_.toStdString()) + " && zip -q -P right " + Quote(secret.toStdString()) +
                         " s.txt && zip -q -0 " + Quote(secret.toStdString()) + " p.txt")
                  .exitCode,
              0);
    Open(secret);
    Select({"s.txt"});
    // Extracting the encrypted entry brings up the Invalid Password dialog, and this script fills
    // in the password there.
    prompts_.dialogScripts.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Invalid Password");
        static_cast<TInvalidPwdDlg&>(d).PasswordField().setText("right");
        return int(QDialog::Accepted);
    });
    window_->Actions.Execute->trigger();
    ASSERT_EQ(opened_.size(), 1);
    // p.txt needs no password, and the one dialog script has already been used.
    Select({"p.txt"});
    window_->Actions.Execute->trigger();
    ASSERT_EQ(opened_.size(), 2);

    prompts_.messageAnswers = {mbYes};
    Overwrite(opened_[0], Repeat("new secret\n", 50));
    ASSERT_TRUE(WaitForQuestion());
    EXPECT_EQ(Unzipped(secret, "s.txt", "right"), Repeat("new secret\n", 50));
    // A wrong password still fails, so the new content went back encrypted.
    EXPECT_NE(RunCommand("unzip -P wrong -p " + Quote(secret.toStdString()) + " s.txt").exitCode, 0);
    EXPECT_EQ(PythonEntryInfo(secret, "s.txt"), "1 8");

    // The plain entry goes back plain, compressed at the level additions use.
    prompts_.messageAnswers = {mbYes};
    Overwrite(opened_[1], Repeat("still plain\n", 50));
    ASSERT_TRUE(QTest::qWaitFor([this] { return prompts_.messages.size() == 2; }, 10000));
    EXPECT_EQ(Unzipped(secret, "p.txt"), Repeat("still plain\n", 50));
    // Stored with -0 at first, p.txt now comes back deflated.
    EXPECT_EQ(PythonEntryInfo(secret, "p.txt"), "0 8");
    EXPECT_EQ(RunCommand("unzip -tq -P right " + Quote(secret.toStdString())).exitCode, 0);
}

// One Exec line of a desktop entry and the argument list it should become for the file.
struct CommandCase {
    const char* exec;
    QStringList expected;
};

TEST(DesktopApplicationsTest, ExecLinesBecomeCommands)
{
    const QString file = "/tmp/a b.txt";
    // %U becomes a file URL with the space escaped; a quoted program path stays one argument; a
    // line with no file code gets the file appended; quotes and backslashes escaped inside quotes
    // are undone; %c gives the name, %k the desktop file, %i gives --icon and the icon, %% gives a
    // single percent, and %d and %D are dropped.
    const CommandCase cases[] = {
        {"gedit %U", {"gedit", "file:///tmp/a%20b.txt"}},
        {"\"/opt/my app/bin\" --new %f", {"/opt/my app/bin", "--new", file}},
        {"vim", {"vim", file}},
        {"sh -c \"echo \\\"x\\\" \\\\ done\" %F", {"sh", "-c", "echo \"x\" \\ done", file}},
        {"app --name=%c %k %i 100%%", {"app", "--name=Test App", "/x/app.desktop", "--icon", "app-icon", "100%", file}},
        {"viewer %d %D %f", {"viewer", file}},
    };
    for (const CommandCase& c : cases) {
        // Each case uses the same name, icon and desktop file, so only the Exec line differs.
        TDesktopApplication app;
        app.name = "Test App";
        app.exec = c.exec;
        app.icon = "app-icon";
        app.file = "/x/app.desktop";
        EXPECT_EQ(CommandLineFor(app, file), c.expected) << c.exec;
    }
}

TEST(DesktopApplicationsTest, ApplicationsForATypeInTheDesktopsOrder)
{
    QTemporaryDir dir;
    const QString home = dir.filePath("home"), system = dir.filePath("system"), config = dir.filePath("config");
    // Writes a desktop entry under folder/applications and creates subfolders such as kde first.
    auto desktop = [](const QString& folder, const QString& file, const std::string& body) {
        QDir().mkpath(QFileInfo(folder + "/applications/" + file).absolutePath());
        WriteFile((folder + "/applications/" + file).toStdString(), "[Desktop Entry]\nType=Application\n" + body);
    };
    // Beta is NoDisplay but comes back through an added association; Delta in home is Hidden and
    // also hides the system Delta; Epsilon's ID becomes kde-epsilon.desktop; Zeta has no file
    // code.
    desktop(home, "alpha.desktop", "Name=Alpha\nExec=alpha %f\nMimeType=text/plain;\n");
    desktop(home, "beta.desktop", "Name=Beta\nExec=beta %f\nMimeType=text/plain;\nNoDisplay=true\n");
    desktop(home, "gamma.desktop", "Name=Gamma\nExec=gamma %f\nMimeType=image/png;\n");
    desktop(home, "delta.desktop", "Name=Delta\nExec=delta %f\nMimeType=text/plain;\nHidden=true\n");
    desktop(home, "kde/epsilon.desktop", "Name=Epsilon\nExec=epsilon %u\nMimeType=text/x-csrc;\n");
    desktop(home, "zeta.desktop", "Name=Zeta\nExec=zeta\nMimeType=text/plain;\n");
    // The home copy of alpha.desktop shadows this one, so "Shadowed" never appears.
    desktop(system, "alpha.desktop", "Name=Shadowed\nExec=shadowed %f\nMimeType=text/plain;\n");
    desktop(system, "delta.desktop", "Name=Delta below\nExec=delta %f\nMimeType=text/plain;\n");
    desktop(system, "eta.desktop", "Name=Eta\nExec=eta %f\nMimeType=text/plain;\n");
    QDir().mkpath(config);
    // Sets a default for C source, adds Beta for plain text and removes Eta from it.
    WriteFile((config + "/mimeapps.list").toStdString(),
              "[Default Applications]\ntext/x-csrc=kde-epsilon.desktop;\n"
              "[Added Associations]\ntext/plain=beta.desktop;\n"
              "[Removed Associations]\ntext/plain=eta.desktop;\n");
    // The environment is saved here and put back at the end.
    const QList<QByteArray> names = {"XDG_DATA_HOME", "XDG_DATA_DIRS", "XDG_CONFIG_HOME", "XDG_CONFIG_DIRS"};
    QList<QByteArray> saved;
    for (const QByteArray& name : names)
        saved << qgetenv(name.constData());
    qputenv("XDG_DATA_HOME", home.toUtf8());
    qputenv("XDG_DATA_DIRS", system.toUtf8());
    qputenv("XDG_CONFIG_HOME", config.toUtf8());
    // Points the system config folders at a missing path so the machine's own mimeapps.list files
    // are not read.
    qputenv("XDG_CONFIG_DIRS", dir.filePath("none").toUtf8());
    auto namesFor = [](const QString& type) {
        QStringList found;
        for (const TDesktopApplication& app : ApplicationsForType(type))
            found << app.name;
        return found;
    };
    // C source: its own default first, then what handles its parent type, plain text.
    EXPECT_EQ(namesFor("text/x-csrc"), (QStringList{"Epsilon", "Beta", "Alpha", "Zeta"}));
    // Beta, the added association, comes first; Delta is hidden and Eta removed.
    EXPECT_EQ(namesFor("text/plain"), (QStringList{"Beta", "Alpha", "Zeta"}));
    EXPECT_EQ(namesFor("image/png"), (QStringList{"Gamma"}));
    // A type that nothing handles gives an empty list.
    EXPECT_TRUE(namesFor("application/x-quiba-nothing").isEmpty());
    for (int i = 0; i < names.size(); ++i)
        qputenv(names[i].constData(), saved[i]);
}

}  // namespace
