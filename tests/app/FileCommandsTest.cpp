// The commands on the archive file: New, Save As, Copy, Move and Delete ZIP File, and
// Test ZIP, driven through the menu actions and the real dialogs, checked on disk and
// with Python's zipfile and unzip.

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QStandardPaths>
#include <sys/stat.h>

#include "app/desktop/ShellFileOperation.h"
#include "app/settings/RecentDocuments.h"
#include "dialogs/BrowseFolderDlg.h"
#include "platform/SimulatedVolumeProvider.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// Fixture for the archive-file commands. The tests below rely on the archive_ that
// ArchiveCommandTest supplies: its file name is three.zip and it holds one.txt, two.txt and
// sub/three.txt, so the list shows three rows once it is open.
class FileCommandsTest : public ArchiveCommandTest {
protected:
    // Answers the folder picker: points it at folder and accepts, or cancels.
    void PickFolder(const QString& folder, bool accept)
    {
        // Queued, not run: the command opens the folder picker later, when its action is
        // triggered, so PickFolder must be called before the trigger. folder and accept are
        // captured by value because the lambda outlives this call.
        prompts_.dialogScripts.push_back([folder, accept](QDialog& d) {
            // A reference dynamic_cast throws std::bad_cast if the dialog being run is not the
            // folder picker, so a different dialog fails the test instead of being answered as if
            // it were the picker.
            auto& picker = dynamic_cast<TBrowseFolderDlg&>(d);
            EXPECT_EQ(picker.windowTitle(), "Select Folder");
            // The path is set even when the answer is Rejected. The cancelled Copy in
            // CopyZipFileCopiesIntoThePickedFolder depends on this: SaveDialogFolder still moves
            // to the picked folder.
            picker.SetSelectedPath(folder);
            return accept ? QDialog::Accepted : QDialog::Rejected;
        });
    }

    // Counts the list model's rows: 3 while archive_ is open, 0 for a fresh New or after a delete.
    int Rows() { return window_->ListModel().rowCount(); }
};

}  // namespace

// Cancelling New leaves the open archive and the start folder as they were. Each accepted New
// opens an empty archive whose name follows the cases' extension rule. The file itself is left for
// the first Add to write.
TEST_F(FileCommandsTest, NewNamesTheArchiveAndKeepsTheOpenOneUntilChosen)
{
    Open(archive_);
    ASSERT_EQ(Rows(), 3);
    // A start folder that is set here and exists nowhere else, so the request's startFolder can be
    // checked and the cancel can be seen to leave it alone.
    options_->SetOption(optSaveDlgInitialDir, "/start/here");

    // Cancelled: nothing changes, not even the start folder.
    prompts_.fileAnswers.push_back({false, {}});
    // The single queued answer {false, {}} is consumed here as a cancel.
    window_->Actions.New->trigger();
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    EXPECT_EQ(prompts_.fileRequests[0].caption, "Create New ZIP File");
    // Description|pattern pairs, one pair per file type offered by the dialog.
    EXPECT_EQ(prompts_.fileRequests[0].filter, "ZIP files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");
    EXPECT_EQ(prompts_.fileRequests[0].startFolder, "/start/here");
    EXPECT_FALSE(prompts_.fileRequests[0].mustExist);
    EXPECT_EQ(window_->ArchiveName, archive_);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(window_->windowTitle(), "Quiba - [" + archive_ + "]");
    EXPECT_EQ(options_->GetOption(optSaveDlgInitialDir).toString(), "/start/here");

    // chosen is what the file dialog returns; expected is the ArchiveName the window ends up with.
    // In the table, "backup" gains .zip, ".zip.txt" and ".ZIP" are kept as chosen, and
    // "archive.jar" becomes "archive.jar.zip".
    struct Case { QString chosen; QString expected; };
    const Case cases[] = {
        {root_ + "/backup", root_ + "/backup.zip"},
        {root_ + "/old.zip.txt", root_ + "/old.zip.txt"},
        {root_ + "/Mixed.ZIP", root_ + "/Mixed.ZIP"},
        {root_ + "/sub/archive.jar", root_ + "/sub/archive.jar.zip"},
    };
    // One New per case, each accepted. The checks cover the empty list, the title reset to the
    // bare program name, the size pane at 0 bytes, and the recent list ending with the new name.
    // The save start folder becomes the chosen file's folder: root_/sub for the .jar case, even
    // though that folder was never made.
    for (const Case& c : cases) {
        prompts_.fileAnswers.push_back({true, c.chosen});
        window_->Actions.New->trigger();
        EXPECT_EQ(window_->ArchiveName, c.expected);
        EXPECT_TRUE(window_->ArchiveOpen);
        EXPECT_EQ(Rows(), 0);
        EXPECT_EQ(window_->windowTitle(), "Quiba");
        EXPECT_TRUE(window_->Actions.SaveAs->isEnabled());
        EXPECT_TRUE(window_->Actions.AddFiles->isEnabled());
        EXPECT_EQ(window_->SizePane().text(), "Total Unzipped Size: 0 bytes");
        // The file must not exist yet, since New only names the archive.
        EXPECT_FALSE(QFileInfo::exists(c.expected)) << "made by the first Add, not by New";
        EXPECT_EQ(window_->RecentFiles().last(), c.expected);
        EXPECT_EQ(options_->GetOption(optSaveDlgInitialDir).toString(), QFileInfo(c.chosen).absolutePath());
    }
    // No case may raise a message box: neither an overwrite question nor an error.
    EXPECT_TRUE(prompts_.messages.empty());
}

// Declining the overwrite question keeps both the chosen file and the open archive. Accepting it
// replaces the file with an empty archive, and a later Add then fills that archive normally.
TEST_F(FileCommandsTest, NewOverAnExistingFileAsksAndReplacesItWithAnEmptyArchive)
{
    Open(archive_);
    // A byte snapshot, so that the end of the test can show the archive that was open was never
    // written to.
    const std::vector<uint8_t> before = Bytes(archive_);
    const QString other = root_ + "/other.zip";
    ASSERT_TRUE(MakeZip(other, {{"x.txt", "x"}}));
    const std::vector<uint8_t> otherBefore = Bytes(other);

    // No: the file and the open archive stay.
    prompts_.fileAnswers.push_back({true, other});
    // The answer to "Overwrite Existing File" is queued. It is consumed after the file dialog's
    // answer, in that order.
    prompts_.messageAnswers.push_back(mbNo);
    window_->Actions.New->trigger();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].text, "Overwrite Existing File: " + other + "?");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo);
    EXPECT_EQ(Bytes(other), otherBefore);
    EXPECT_EQ(window_->ArchiveName, archive_);
    EXPECT_EQ(Rows(), 3);

    // Yes: the old file is replaced by an empty archive, which the first Add then fills.
    prompts_.fileAnswers.push_back({true, other});
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.New->trigger();
    EXPECT_EQ(window_->ArchiveName, other);
    // "names:" with nothing after it means Python's zipfile reads the file as a valid archive with
    // no entries.
    EXPECT_EQ(PythonZipCheck(other), "names:");
    EXPECT_TRUE(Leftovers(root_).isEmpty()) << Leftovers(root_).join(",").toStdString();
    EXPECT_EQ(Bytes(archive_), before);

    // The engine is driven directly to act as the first Add. SetStorePaths(false) makes the stored
    // name input.txt rather than the full path. The content is "input\n" repeated 50 times, 300
    // bytes in all.
    quiba::TVUDEvu& engine = window_->Engine();
    engine.SetZipName(other.toStdString());
    const QString input = root_ + "/input.txt";
    WriteFile(input.toStdString(), Repeat("input\n", 50));
    engine.FilesList = {input.toStdString()};
    engine.SetStorePaths(false);
    // ZipFiles reports 1 here, one per file in FilesList.
    EXPECT_EQ(engine.ZipFiles(), 1);
    EXPECT_EQ(PythonZipCheck(other), "names:input.txt");
    // unzip -tq exits with 0 only when every entry tests good. It checks the result with a tool
    // independent of the engine.
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(other.toStdString())).exitCode, 0);
}

// The user agrees to overwrite, but the target is a folder that is not empty, so the replacement
// fails. The error box must appear and be logged, and the folder, the open archive and root_ must
// all stay as they were.
TEST_F(FileCommandsTest, NewThatCannotReplaceLeavesEverythingAsItWas)
{
    Open(archive_);
    // A folder of that name cannot give way to an archive.
    const QString folder = root_ + "/folder.zip";
    // The "inside" subfolder keeps folder.zip from being an empty folder that could simply be
    // removed.
    ASSERT_TRUE(QDir().mkpath(folder + "/inside"));
    prompts_.fileAnswers.push_back({true, folder});
    // The answers are consumed in order: Yes to the overwrite question, then Ok to the error box
    // that follows.
    prompts_.messageAnswers.push_back(mbYes);  // overwrite?
    prompts_.messageAnswers.push_back(mbOk);   // the error box
    window_->Actions.New->trigger();
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[1].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[1].icon, MessageIcon::Error);
    EXPECT_TRUE(prompts_.messages[1].text.startsWith("Could not replace " + folder + ": "))
        << prompts_.messages[1].text.toStdString();
    // The error box's text is also the last line of the log.
    EXPECT_EQ(LogTexts().last(), prompts_.messages[1].text);
    EXPECT_TRUE(QFileInfo(folder + "/inside").isDir());
    EXPECT_EQ(window_->ArchiveName, archive_);
    EXPECT_EQ(Rows(), 3);
    EXPECT_TRUE(Leftovers(root_).isEmpty());
}

// The simulated provider is built on root_/floppy. As the cases show, a new archive under that
// folder is set to span mode, while root_/fixed.zip gets no multi-volume mode.
TEST_F(FileCommandsTest, NewOnARemovableVolumeSpans)
{
    quiba::platform::TSimulatedVolumeProvider floppy((root_ + "/floppy").toStdString(), true);
    // The provider must be installed before New, because New is what sets MultiMode.
    window_->Engine().SetVolumeProvider(floppy);
    struct Case { QString chosen; quiba::TMultiMode mode; };
    const Case cases[] = {{root_ + "/floppy/disk.zip", quiba::mmSpan}, {root_ + "/fixed.zip", quiba::mmNone}};
    for (const Case& c : cases) {
        prompts_.fileAnswers.push_back({true, c.chosen});
        window_->Actions.New->trigger();
        EXPECT_EQ(window_->Engine().MultiZipInfo.MultiMode, c.mode) << c.chosen.toStdString();
    }
}

// Save As writes a byte-for-byte copy and then opens that copy, leaving the original untouched. A
// name without an extension is kept as typed, unlike with New.
TEST_F(FileCommandsTest, SaveAsCopiesAndOpensTheCopy)
{
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    // Set with a trailing slash. The second Save As shows the folder keeps this exact form when
    // the chosen file lies in the same folder.
    window_->SaveDialogFolder = root_ + "/";
    const QString copy = root_ + "/copy.zip";
    prompts_.fileAnswers.push_back({true, copy});
    window_->Actions.SaveAs->trigger();
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    EXPECT_EQ(prompts_.fileRequests[0].filter, "ZIP files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");
    EXPECT_EQ(prompts_.fileRequests[0].startFolder, root_ + "/");
    EXPECT_EQ(Bytes(copy), before);
    EXPECT_EQ(Bytes(archive_), before);
    EXPECT_EQ(window_->ArchiveName, copy);
    EXPECT_EQ(window_->windowTitle(), "Quiba - [" + copy + "]");
    EXPECT_EQ(Rows(), 3);
    // The copy is reopened from disk, which the "Reading file:" log line shows.
    EXPECT_TRUE(LogTexts().contains("Reading file: " + copy)) << LogTexts().join("\n").toStdString();
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(copy.toStdString())).exitCode, 0);
    // No extension is added.
    const QString bare = root_ + "/saved";
    prompts_.fileAnswers.push_back({true, bare});
    window_->Actions.SaveAs->trigger();
    EXPECT_EQ(Bytes(bare), before);
    EXPECT_EQ(window_->ArchiveName, bare);
    EXPECT_EQ(window_->SaveDialogFolder, root_ + "/");
    EXPECT_TRUE(Leftovers(root_).isEmpty());
}

// The replace question appears only when a different file is already at the target. Saving the
// open archive onto its own path asks nothing and must not truncate the file before it is read.
TEST_F(FileCommandsTest, SaveAsOverAnExistingFileAsksAndOntoItselfKeepsTheFile)
{
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    const QString other = root_ + "/other.zip";
    WriteFile(other.toStdString(), std::string("not mine"));

    // Declined: the other file stays and the window keeps the archive it had.
    prompts_.fileAnswers.push_back({true, other});
    prompts_.messageAnswers.push_back(mbNo);
    window_->Actions.SaveAs->trigger();
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Confirm File Replace");
    EXPECT_EQ(prompts_.messages[0].text,
              "This folder already contains a file named 'other.zip'.\n\nWould you like to replace the existing file?");
    // "not mine" must survive the No answer unchanged.
    EXPECT_EQ(Bytes(other), std::vector<uint8_t>({'n', 'o', 't', ' ', 'm', 'i', 'n', 'e'}));
    EXPECT_EQ(window_->ArchiveName, archive_);

    prompts_.fileAnswers.push_back({true, other});
    // After Yes, other.zip holds the archive's bytes and becomes the open archive, so the next
    // Save As targets its own path.
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.SaveAs->trigger();
    EXPECT_EQ(Bytes(other), before);
    EXPECT_EQ(window_->ArchiveName, other);

    // Saved onto itself: the file is not emptied on the way.
    prompts_.fileAnswers.push_back({true, other});
    // No answer is queued, because the message count must stay at the two earlier questions.
    window_->Actions.SaveAs->trigger();
    EXPECT_EQ(Bytes(other), before);
    EXPECT_EQ(Rows(), 3);
    EXPECT_EQ(prompts_.messages.size(), 2u);
}

// Copy ZIP File puts a copy named after the archive (three.zip) into the picked folder and keeps
// the original open. The save start folder follows the picker, with a trailing slash, whether the
// picker is accepted or cancelled.
TEST_F(FileCommandsTest, CopyZipFileCopiesIntoThePickedFolder)
{
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    const QString target = root_ + "/copies";
    ASSERT_TRUE(QDir().mkpath(target));
    window_->SaveDialogFolder = root_;

    PickFolder(target, true);
    window_->Actions.CopyZip->trigger();
    // Exactly one dialog was run: the folder picker, which asks no further questions.
    ASSERT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_EQ(Bytes(target + "/three.zip"), before);
    EXPECT_EQ(Bytes(archive_), before);
    EXPECT_EQ(window_->ArchiveName, archive_);
    EXPECT_EQ(window_->SaveDialogFolder, target + "/");
    EXPECT_EQ(PythonZipCheck(target + "/three.zip"), "names:one.txt,two.txt,sub/three.txt");

    // Cancelled: nothing is copied, the start folder still follows the picker.
    const QString elsewhere = root_ + "/elsewhere";
    ASSERT_TRUE(QDir().mkpath(elsewhere));
    PickFolder(elsewhere, false);
    window_->Actions.CopyZip->trigger();
    // Cancelled: the picked folder gets no copy.
    EXPECT_FALSE(QFileInfo::exists(elsewhere + "/three.zip"));
    EXPECT_EQ(window_->SaveDialogFolder, elsewhere + "/");
}

// The move is tried within root_'s file system, and then, if one is available, onto a second file
// system. There the archive must be copied and the original removed. After each move the archive
// must exist only at its new place and be open there.
TEST_F(FileCommandsTest, MoveZipFileMovesAndOpensTheArchiveAtItsNewPlace)
{
    // The same file system, and another one (a rename cannot cross it: copy, then
    // remove the original).
    QTemporaryDir otherFileSystem(QStringLiteral("/dev/shm/quiba-move-XXXXXX"));
    // Value-initialised, so st_dev is zero if a stat call is skipped.
    struct stat here{}, there{};
    // stat runs only when the temporary folder was made, thanks to short-circuit evaluation.
    // Different st_dev values mean the two paths lie on different file systems.
    const bool crossing = otherFileSystem.isValid() && ::stat(root_.toUtf8().constData(), &here) == 0 &&
                          ::stat(otherFileSystem.path().toUtf8().constData(), &there) == 0 &&
                          here.st_dev != there.st_dev;
    // The same-file-system folder always comes first. The second move then starts from
    // root_/moved.
    QStringList folders = {root_ + "/moved"};
    if (crossing)
        folders << otherFileSystem.path();
    else
        std::cout << "no second file system: the move across file systems is not tried\n";
    QString current = archive_;
    const std::vector<uint8_t> before = Bytes(archive_);
    // current follows the archive from move to move, so each iteration opens it where the previous
    // one left it.
    for (const QString& folder : folders) {
        ASSERT_TRUE(QDir().mkpath(folder));
        Open(current);
        PickFolder(folder, true);
        window_->Actions.MoveZip->trigger();
        const QString target = folder + "/three.zip";
        EXPECT_FALSE(QFileInfo::exists(current)) << current.toStdString();
        EXPECT_EQ(Bytes(target), before);
        EXPECT_EQ(window_->ArchiveName, target);
        EXPECT_EQ(window_->windowTitle(), "Quiba - [" + target + "]");
        EXPECT_EQ(Rows(), 3);
        EXPECT_TRUE(LogTexts().contains("Reading file: " + target));
        EXPECT_EQ(window_->SaveDialogFolder, folder + "/");
        EXPECT_TRUE(Leftovers(folder).isEmpty());
        EXPECT_EQ(RunCommand("unzip -tq " + Quote(target.toStdString())).exitCode, 0);
        // The next iteration moves the archive from this new place.
        current = target;
    }
    EXPECT_TRUE(prompts_.messages.empty());

    // Moved onto itself (the folder it is in): it stays whole and open.
    const QString folder = QFileInfo(current).absolutePath();
    // Picking the folder the archive already lies in turns the move into a move onto itself.
    PickFolder(folder, true);
    window_->Actions.MoveZip->trigger();
    EXPECT_EQ(Bytes(current), before);
    EXPECT_EQ(window_->ArchiveName, current);
    EXPECT_EQ(Rows(), 3);
}

// Two failures of a move that has to copy. In the first the copy fails part way; in the second the
// original cannot be removed afterwards. In both, the archive must end up whole at its old place
// only, with nothing left in the target folder.
TEST_F(FileCommandsTest, MoveThatFailsHalfWayKeepsTheArchiveWholeInOnePlace)
{
    namespace fs = std::filesystem;
    const std::vector<uint8_t> before = Bytes(archive_);
    const QString folder = root_ + "/target";
    ASSERT_TRUE(QDir().mkpath(folder));
    // copyFails and removeFails select which step of the shell operation is replaced; reason is
    // the exact error text expected in the box and in the log.
    struct Case {
        const char* what;
        bool copyFails;     // the disk of the target fills up
        bool removeFails;   // the original cannot be removed after the copy
        QString reason;
    };
    const Case cases[] = {
        {"full disk", true, false, "Cannot copy " + archive_ + " to " + folder + "/three.zip: No space left on device"},
        {"original stays", false, true,
         "Cannot move " + archive_ + " to " + folder + "/three.zip: the original could not be removed (Permission denied)"},
    };
    // Each case reopens archive_ and clears the earlier messages, so the checks see only this
    // case's box.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(archive_);
        prompts_.messages.clear();
        // The hook edits every shell operation the window prepares. c is captured by reference;
        // this is fine while the trigger below runs, because c is still the current case then.
        window_->PrepareShellOperation = [&](TShellFileOperation& operation) {
            // The original rename is kept, so renames of any other path still go through.
            auto rename = operation.RenamePath;
            const fs::path original = archive_.toStdString();
            // The archive's own rename is refused as a move across file systems.
            operation.RenamePath = [rename, original](const fs::path& from, const fs::path& to) {
                return from == original ? std::make_error_code(std::errc::cross_device_link) : rename(from, to);
            };
            if (c.copyFails) {
                // Writes a partial file before failing. The target must still be missing
                // afterwards, so the partial copy has to be removed.
                operation.CopyData = [](const fs::path&, const fs::path& to) {
                    WriteFile(to.string(), std::string("partial"));
                    return std::make_error_code(std::errc::no_space_on_device);
                };
            }
            // With the copy made but the original kept, the check that the target is missing means
            // the copy is undone.
            if (c.removeFails)
                operation.RemovePath = [](const fs::path&) { return std::make_error_code(std::errc::permission_denied); };
        };
        PickFolder(folder, true);
        // One Ok for the error box: no other question may appear.
        prompts_.messageAnswers.push_back(mbOk);
        window_->Actions.MoveZip->trigger();
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
        EXPECT_EQ(prompts_.messages[0].text, c.reason);
        EXPECT_EQ(LogTexts().last(), c.reason);
        EXPECT_EQ(Bytes(archive_), before);
        EXPECT_FALSE(QFileInfo::exists(folder + "/three.zip"));
        EXPECT_TRUE(Leftovers(folder).isEmpty()) << Leftovers(folder).join(",").toStdString();
        EXPECT_EQ(window_->ArchiveName, archive_);
        EXPECT_EQ(Rows(), 3);
    }
}

// Delete ZIP File asks with Yes/No/Cancel. The two non-Yes answers keep the archive, and a failed
// removal is reported with the archive left open. A successful delete closes the window's archive
// without logging, and deleting a New archive that was never written gives no missing-file error.
TEST_F(FileCommandsTest, DeleteZipFileAsksAndDeletes)
{
    // Where there is no trash the file is deleted (the trash itself: WindowFaultsTest).
    window_->MoveToTrash = [](const QString&) { return false; };
    Open(archive_);
    // Both answers must leave the file on disk and the archive open.
    for (int answer : {mbNo, mbCancel}) {
        prompts_.messageAnswers.push_back(answer);
        window_->Actions.DeleteZip->trigger();
        EXPECT_TRUE(QFileInfo::exists(archive_));
        EXPECT_TRUE(window_->ArchiveOpen);
        EXPECT_EQ(Rows(), 3);
    }
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[0].caption, "Confirm Delete");
    EXPECT_EQ(prompts_.messages[0].text, "Do you wish to delete " + archive_ + "?");
    EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Question);
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo | mbCancel);

    // The file cannot be deleted: the user is told and the archive is shown again.
    window_->PrepareShellOperation = [](TShellFileOperation& operation) {
        operation.RemovePath = [](const std::filesystem::path&) {
            return std::make_error_code(std::errc::permission_denied);
        };
    };
    // Yes to the question (message 2), then Ok to the error box (message 3).
    prompts_.messageAnswers.push_back(mbYes);
    prompts_.messageAnswers.push_back(mbOk);
    window_->Actions.DeleteZip->trigger();
    ASSERT_EQ(prompts_.messages.size(), 4u);
    EXPECT_EQ(prompts_.messages[3].text, "Cannot delete " + archive_ + ": Permission denied");
    EXPECT_TRUE(QFileInfo::exists(archive_));
    EXPECT_TRUE(window_->ArchiveOpen);
    EXPECT_EQ(Rows(), 3);

    // Clearing the hook and the log means the next delete uses the real file operations and must
    // log nothing at all.
    window_->PrepareShellOperation = nullptr;
    window_->Log().Clear();
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.DeleteZip->trigger();
    EXPECT_FALSE(QFileInfo::exists(archive_));
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(window_->windowTitle(), "Quiba");
    EXPECT_TRUE(LogTexts().isEmpty()) << LogTexts().join("\n").toStdString();
    // Only the confirmation was added, taking the count from 4 to 5, so no error box appeared.
    EXPECT_EQ(prompts_.messages.size(), 5u);

    // A new archive that was never written: closed, and no error about a missing file.
    prompts_.fileAnswers.push_back({true, root_ + "/never"});
    window_->Actions.New->trigger();
    ASSERT_TRUE(window_->Actions.DeleteZip->isEnabled());
    prompts_.messageAnswers.push_back(mbYes);
    window_->Actions.DeleteZip->trigger();
    // Count 6: the question was shown, but no error box about the missing file.
    EXPECT_EQ(prompts_.messages.size(), 6u);
    EXPECT_EQ(prompts_.messages[5].text, "Do you wish to delete " + root_ + "/never.zip?");
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_TRUE(LogTexts().isEmpty()) << LogTexts().join("\n").toStdString();
}

// Test ZIP logs "Testing <name>" and a verdict for each entry, then a status line, and shows that
// status in a box. For the damaged copy, only two.txt is called Damaged, and the box text adds a
// pointer to the log.
TEST_F(FileCommandsTest, TestZipOnAGoodAndADamagedArchive)
{
    // Damaged copy: one byte of two.txt's compressed data changed.
    const QString damaged = root_ + "/damaged.zip";
    ASSERT_TRUE(QFile::copy(archive_, damaged));
    ASSERT_TRUE(DamageEntry(damaged, "two.txt"));
    // unzip confirms the damage independently of the engine: the original tests good and the copy
    // does not.
    ASSERT_EQ(RunCommand("unzip -tq " + Quote(archive_.toStdString())).exitCode, 0);
    ASSERT_NE(RunCommand("unzip -tq " + Quote(damaged.toStdString())).exitCode, 0);

    struct Case { QString archive; QStringList verdicts; QString status; QString box; };
    const Case cases[] = {
        {archive_, {"OK", "OK", "OK"}, "All the files are OK", "All the files are OK"},
        {damaged, {"OK", "Damaged", "OK"}, "There are some Damaged Files",
         "There are some Damaged Files. Check the output log"},
    };
    for (const Case& c : cases) {
        Open(c.archive);
        prompts_.messages.clear();
        prompts_.messageAnswers.push_back(mbOk);
        window_->Actions.TestZip->trigger();
        // Seven lines for three entries. Entry names use a backslash separator, as in
        // "sub\\three.txt".
        const QStringList expected = {"Testing one.txt", c.verdicts[0], "Testing two.txt", c.verdicts[1],
                                      "Testing sub\\three.txt", c.verdicts[2], c.status};
        EXPECT_EQ(LogTexts(), expected) << LogTexts().join("\n").toStdString();
        // Continuation lines take the kind of the line they continue.
        EXPECT_EQ(window_->Log().LineKinds(),
                  (QList<int>{lkCommand, lkCommand, lkCommand, lkCommand, lkCommand, lkCommand, lkStatus}));
        ASSERT_EQ(prompts_.messages.size(), 1u);
        EXPECT_EQ(prompts_.messages[0].caption, "Zip Test");
        EXPECT_EQ(prompts_.messages[0].text, c.box);
        EXPECT_EQ(prompts_.messages[0].icon, MessageIcon::Information);
        EXPECT_EQ(prompts_.messages[0].buttons, mbOk);
        // After the test, the progress bar is hidden again and Test ZIP is enabled again.
        EXPECT_TRUE(window_->ProgressBar().isHidden());
        EXPECT_TRUE(window_->Actions.TestZip->isEnabled());
    }
}

// An encrypted archive tested without the password. The password question is cancelled, so the
// test stops after the first entry, and the result must be reported as damaged rather than OK.
// With the password set, both entries test OK.
TEST_F(FileCommandsTest, TestZipThatCannotFinishReportsNoGoodResult)
{
    // The encrypted archive is made by the external zip tool, so the test is skipped where that
    // tool is missing.
    if (!HasTool("zip"))
        GTEST_SKIP() << "zip is needed for an encrypted archive";
    const QString secret = root_ + "/secret.zip";
    WriteFile((root_ + "/a.txt").toStdString(), std::string("first secret\n"));
    WriteFile((root_ + "/b.txt").toStdString(), std::string("second secret\n"));
    ASSERT_EQ(RunCommand("cd " + Quote(root_.toStdString()) + " && zip -q -P right " + Quote(secret.toStdString()) +
                         " a.txt b.txt")
                  .exitCode,
              0);
    Open(secret);
    // The password is asked for and the question cancelled: the test stops there and
    // did not finish, so nothing may be called OK.
    prompts_.dialogScripts.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Invalid Password");
        return int(QDialog::Rejected);
    });
    // Three Ok answers, one each for Password Error, Zip Test and the "User Aborted Operation"
    // error box, in that order.
    prompts_.messageAnswers = {mbOk, mbOk, mbOk};
    window_->Actions.TestZip->trigger();
    // b.txt is never reached: the log holds only a.txt's line, its Damaged verdict and the status.
    EXPECT_EQ(LogTexts(), (QStringList{"Testing a.txt", "Damaged", "There are some Damaged Files"}))
        << LogTexts().join("\n").toStdString();
    ASSERT_EQ(prompts_.messages.size(), 3u);
    EXPECT_EQ(prompts_.messages[0].caption, "Password Error");
    EXPECT_EQ(prompts_.messages[1].caption, "Zip Test");
    EXPECT_EQ(prompts_.messages[1].text, "There are some Damaged Files. Check the output log");
    // Then the error itself, as the program shows every error.
    EXPECT_EQ(prompts_.messages[2].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[2].icon, MessageIcon::Error);
    EXPECT_EQ(prompts_.messages[2].text, "User Aborted Operation");
    EXPECT_TRUE(window_->ProgressBar().isHidden());

    // With the password the test runs in full; unzip agrees.
    prompts_.messages.clear();
    window_->Log().Clear();
    // With the right password on the engine, no password dialog is needed.
    window_->Engine().Password = "right";
    prompts_.messageAnswers = {mbOk};
    window_->Actions.TestZip->trigger();
    EXPECT_EQ(LogTexts(), (QStringList{"Testing a.txt", "OK", "Testing b.txt", "OK", "All the files are OK"}));
    EXPECT_EQ(RunCommand("unzip -tq -P right " + Quote(secret.toStdString())).exitCode, 0);
}

// New and Open add the archive to the desktop's recently-used file. An entry from another program
// must stay. A repeated name must be listed once, and a name with characters special to XML and
// URLs must read back unchanged. With optAddToRecentDocs off, the file is left byte for byte as it
// was.
TEST_F(FileCommandsTest, NewAddsTheArchiveToTheDesktopsRecentDocuments)
{
    const QString list = root_ + "/share/recently-used.xbel";
    ASSERT_EQ(RecentDocumentsFile(), list);
    // Another program's entry is there already and stays.
    QDir().mkpath(root_ + "/share");
    WriteFile(list.toStdString(),
              std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                          "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\""
                          " xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
                          "  <bookmark href=\"file:///home/u/letter.odt\" added=\"2020-01-01T00:00:00Z\""
                          " modified=\"2020-01-01T00:00:00Z\" visited=\"2020-01-01T00:00:00Z\"/>\n"
                          "</xbel>\n"));
    // The Python script prints the bookmark hrefs joined by '|' with no trailing newline,
    // percent-decoded with urllib.parse.unquote. That lets the expected strings contain the raw
    // name "a&b <c>".
    const std::string listHrefs =
        "import sys, urllib.parse, xml.etree.ElementTree as et\n"
        "root = et.parse(sys.argv[1]).getroot()\n"
        "print('|'.join(urllib.parse.unquote(b.get('href')) for b in root.iter('bookmark')), end='')\n";
    WriteFile((root_ + "/hrefs.py").toStdString(), listHrefs);
    // A lambda, so every call runs the script again and reads the file as it is at that moment.
    auto hrefs = [&] {
        return QString::fromStdString(
            RunCommand("python3 " + Quote((root_ + "/hrefs.py").toStdString()) + " " + Quote(list.toStdString()))
                .output);
    };

    // Twice the same name, and a name that needs escaping: each listed once.
    for (const QString& name : {QStringLiteral("made"), QStringLiteral("made"), QStringLiteral("a&b <c>")}) {
        prompts_.fileAnswers.push_back({true, root_ + "/" + name});
        window_->Actions.New->trigger();
    }
    // The order is the existing entry first, then the names as first added. The second "made" adds
    // no new line.
    EXPECT_EQ(hrefs(), "file:///home/u/letter.odt|file://" + root_ + "/made.zip|file://" + root_ + "/a&b <c>.zip");
    EXPECT_TRUE(Leftovers(root_ + "/share").isEmpty());

    // Opening an archive adds it too.
    WriteFile((root_ + "/inside.txt").toStdString(), std::string("inside"));
    ASSERT_EQ(RunCommand("cd " + Quote(root_.toStdString()) + " && zip -q opened.zip inside.txt").exitCode, 0);
    // The second argument is true here. The archive is built by the external zip tool, not by the
    // engine.
    window_->OpenArchive(root_ + "/opened.zip", true);
    EXPECT_EQ(window_->Engine().EntryCount(), 1);
    EXPECT_EQ(hrefs(), "file:///home/u/letter.odt|file://" + root_ + "/made.zip|file://" + root_ +
                           "/a&b <c>.zip|file://" + root_ + "/opened.zip");

    // Switched off: the list is left alone.
    window_->Log().Clear();
    // Switched off, neither New nor OpenArchive may change the file or write a log line.
    options_->SetOption(optAddToRecentDocs, false);
    const std::vector<uint8_t> before = Bytes(list);
    prompts_.fileAnswers.push_back({true, root_ + "/quiet"});
    window_->Actions.New->trigger();
    EXPECT_EQ(Bytes(list), before);
    EXPECT_TRUE(LogTexts().isEmpty()) << LogTexts().join("\n").toStdString();
    window_->OpenArchive(root_ + "/opened.zip", true);
    EXPECT_EQ(Bytes(list), before);
}

// ShellPathList packs paths into one NUL-separated string. The cases run in order on shared files,
// each one starting from what the previous cases left. For example, "rename" uses the a2 made by
// "pairs", and "delete" removes the a3 and b2 left by the cases before it.
TEST(ShellFileOperation, ListsOfFilesFoldersAndPairs)
{
    QTemporaryDir dir;
    const QString root = dir.path();
    ScriptedPrompts prompts;
    // Each path ends with a NUL and the list ends with one more: {"/a", "/b c"} becomes "/a\0/b
    // c\0\0".
    EXPECT_EQ(ShellPathList({"/a", "/b c"}), QString("/a") + QChar(0) + "/b c" + QChar(0) + QChar(0));
    // SplitShellPathList turns the packed string back into the original list.
    EXPECT_EQ(SplitShellPathList(ShellPathList({"/a", "/b c"})), (QStringList{"/a", "/b c"}));
    // Each file's content is its own name, so "into/a.txt=a.txt" means the file's content is
    // "a.txt".
    for (const char* name : {"a.txt", "b.txt"})
        WriteFile((root + "/" + name).toStdString(), std::string(name));
    QDir().mkpath(root + "/into");

    struct Case {
        const char* what;
        int operation;
        int flags;
        QStringList sources;
        QStringList targets;
        bool result;
        // Each entry has the form "path=source". The file at path, relative to root, must hold the
        // content of the file named after the '='.
        QStringList present;  // afterwards, with the content of the file they came from
        QStringList absent;
        QString error;
    };
    const Case cases[] = {
        {"two files into a folder", foCopy, fofSilent, {root + "/a.txt", root + "/b.txt"}, {root + "/into"}, true,
         {"into/a.txt=a.txt", "into/b.txt=b.txt", "a.txt=a.txt"}, {}, ""},
        {"pairs", foCopy, fofMultiDestFiles, {root + "/a.txt", root + "/b.txt"}, {root + "/a2", root + "/b2"}, true,
         {"a2=a.txt", "b2=b.txt"}, {}, ""},
        {"rename", foRename, 0, {root + "/a2"}, {root + "/a3"}, true, {"a3=a.txt"}, {"a2"}, ""},
        {"several files need a folder", foMove, 0, {root + "/a3", root + "/b2"}, {root + "/nowhere"}, false,
         {"a3=a.txt", "b2=b.txt"}, {"nowhere"}, "The folder " + root + "/nowhere does not exist"},
        {"pairs must match", foCopy, fofMultiDestFiles, {root + "/a3", root + "/b2"}, {root + "/x"}, false, {}, {"x"},
         "Every file needs its own target"},
        {"missing source", foCopy, 0, {root + "/gone"}, {root + "/into"}, false, {}, {"into/gone"},
         "Cannot find " + root + "/gone"},
        {"delete", foDelete, 0, {root + "/a3", root + "/b2"}, {}, true, {}, {"a3", "b2"}, ""},
        {"delete what is not there", foDelete, 0, {root + "/a3"}, {}, false, {}, {},
         "Cannot delete " + root + "/a3: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TShellFileOperation operation(prompts);
        // Both sides go through ShellPathList, and the result must match the case's expectation.
        EXPECT_EQ(operation.Run(ShellPathList(c.sources), c.flags, c.operation, ShellPathList(c.targets)), c.result);
        // ErrorText must be empty whenever the run succeeds.
        EXPECT_EQ(operation.ErrorText, c.error);
        for (const QString& pair : c.present) {
            const QStringList parts = pair.split('=');
            const std::string expected = parts[1].toStdString();
            EXPECT_EQ(ReadFile((root + "/" + parts[0]).toStdString()),
                      std::vector<uint8_t>(expected.begin(), expected.end()))
                << parts[0].toStdString();
        }
        for (const QString& name : c.absent)
            EXPECT_FALSE(QFileInfo::exists(root + "/" + name)) << name.toStdString();
    }
    // No case may raise a message box through the shared prompts.
    EXPECT_TRUE(prompts.messages.empty());
    // A file never replaces a folder.
    QDir().mkpath(root + "/folder/a.txt");
    TShellFileOperation operation(prompts);
    EXPECT_FALSE(operation.Run(ShellPathList({root + "/a.txt"}), 0, foCopy, ShellPathList({root + "/folder"})));
    EXPECT_EQ(operation.ErrorText, "Cannot replace the folder " + root + "/folder/a.txt with a file");
    // The refused copy leaves the folder standing.
    EXPECT_TRUE(QFileInfo(root + "/folder/a.txt").isDir());
}
