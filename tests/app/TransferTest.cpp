// Cut, Copy and Paste through the clipboard's file-list forms, files dropped on the
// archive list (with Shift and each choice of the dialog, on an empty window), the
// refused drop of the list's own rows, and dragging rows out: the 10-pixel rule and
// the extraction that waits for the drop target to ask.

#include <QTest>

#include <QClipboard>
#include <QDirIterator>
#include <QDrag>
#include <QDropEvent>
#include <QGuiApplication>
#include <QMimeData>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QUrl>
#include <map>

#include "app/list/QuibaListView.h"
#include "app/transfer/DragOutMimeData.h"
#include "app/transfer/TransferMime.h"
#include "dialogs/DragDrop.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

// Every entry of an archive with its content, as Python's zipfile reads it; empty when
// Python finds the archive or an entry's CRC bad.
std::map<std::string, std::string> PythonEntries(const QString& archive)
{
    // Each entry's content is printed as hex, so newlines or tabs inside it cannot split its line
    // or add a third tab-separated field to the output parsed below.
    const std::string script =
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "if z.testzip() is None:\n"
        "    for n in z.namelist():\n"
        "        print(n + '\\t' + z.read(n).hex())\n";
    // The script only has to live while Python runs; scratch removes its folder when the function
    // returns.
    QTemporaryDir scratch;
    const std::string scriptPath = scratch.filePath("entries.py").toStdString();
    WriteFile(scriptPath, script);
    const CommandResult result = RunCommand("python3 " + Quote(scriptPath) + " " + Quote(archive.toStdString()));
    // std::map keeps the names sorted by byte order, so Names joins them in that order: "one.txt"
    // comes before "sub/three.txt" and "two.txt".
    std::map<std::string, std::string> entries;
    for (const QString& line : QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts)) {
        const QStringList parts = line.split('\t');
        // Lines without exactly one tab are skipped, such as an error message printed to the
        // output. For example "a.txt\t6869" becomes the entry "a.txt" holding "hi".
        if (parts.size() == 2)
            entries[parts[0].toStdString()] = QByteArray::fromHex(parts[1].toLatin1()).toStdString();
    }
    return entries;
}

// Reads the whole file as a string, so it can be compared directly with Repeat(...) text.
std::string FileText(const QString& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path.toStdString());
    return std::string(bytes.begin(), bytes.end());
}

// Regular files below a folder.
QStringList FilesBelow(const QString& folder)
{
    QStringList files;
    // Only files are listed, hidden ones included, at any depth; empty folders add nothing, so an
    // empty list means no file was written anywhere below.
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << it.next();
    return files;
}

// Adds to the archive fixture a private cache folder for Cut, clipboard reset, and helpers that
// send drag, drop and mouse events straight to the list's viewport.
class TransferTest : public ArchiveCommandTest {
protected:
    void SetUp() override
    {
        ArchiveCommandTest::SetUp();
        // A skipped test returns before the environment is changed; TearDown still restores the
        // saved value.
        if (IsSkipped())
            return;
        // Cut's copies go under the user's cache folder: the test's own.
        qputenv("XDG_CACHE_HOME", (root_ + "/cache").toUtf8());
        // Clears the clipboard so an offer left by an earlier test cannot satisfy this test's
        // checks.
        QGuiApplication::clipboard()->clear();
    }

    void TearDown() override
    {
        // Whether the variable was set is kept apart from its value, so a variable that was unset
        // before the test is unset again rather than left set to empty.
        if (hadCacheHome_)
            qputenv("XDG_CACHE_HOME", savedCacheHome_);
        else
            qunsetenv("XDG_CACHE_HOME");
        ArchiveCommandTest::TearDown();
    }

    // Files to add from outside, below root_/outside.
    QString MakeOutsideFile(const QString& relative, const std::string& content)
    {
        const QString path = root_ + "/outside/" + relative;
        // Creates the parent folders first, so nested paths like "data/deep/b.txt" can be written.
        QDir().mkpath(QFileInfo(path).absolutePath());
        WriteFile(path.toStdString(), content);
        return path;
    }

    // Item views take mouse, drag and drop events on their viewport, so every helper sends its
    // events there.
    QWidget& ListViewport() { return *window_->ArchiveList().viewport(); }

    // Drops the files on the archive list as another program would, with the keys
    // given held, and lets the window finish the drop.
    bool DropFiles(const QStringList& paths, Qt::KeyboardModifiers modifiers)
    {
        // The data lives on the stack and outlives both events, which only point to it.
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls << QUrl::fromLocalFile(path);
        data.setUrls(urls);
        const QPointF at(20, 20);
        // The enter event comes first, as in a real drag, so the view's enter handling runs before
        // it receives the drop.
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(&ListViewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &data, Qt::NoButton, modifiers);
        QCoreApplication::sendEvent(&ListViewport(), &drop);
        QCoreApplication::processEvents();
        // Counts as success only when the drop was both accepted and done as a copy. A drop that
        // was refused, or done as a move, returns false.
        return drop.isAccepted() && drop.dropAction() == Qt::CopyAction;
    }

    // Whether a drag passing over the list with these files would be taken.
    bool DragEnterAccepted(const QMimeData& data)
    {
        // Only a copy is offered, with the left button held and no keys, as a plain drag from
        // outside would be.
        QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&ListViewport(), &enter);
        return enter.isAccepted();
    }

    void Press(QPoint at, Qt::MouseButton button)
    {
        // The pressed button is also the only one held.
        QMouseEvent press(QEvent::MouseButtonPress, at, ListViewport().mapToGlobal(at), button, button,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(&ListViewport(), &press);
    }

    void Move(QPoint at, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // A move event names no button of its own; the held buttons and keys go in buttons and
        // modifiers, which the drag-start rule checks.
        QMouseEvent move(QEvent::MouseMove, at, ListViewport().mapToGlobal(at), Qt::NoButton, buttons, modifiers);
        QCoreApplication::sendEvent(&ListViewport(), &move);
    }

    static std::string Names(const std::map<std::string, std::string>& entries)
    {
        // Joins the entry names with commas in map order. For example {"one.txt", "two.txt"} gives
        // "one.txt,two.txt", and an empty map gives "".
        std::string names;
        for (const auto& entry : entries)
            names += (names.empty() ? "" : ",") + entry.first;
        return names;
    }

    // The choice the drag-and-drop dialog is answered with; -1 cancels it.
    static std::function<int(QDialog&)> ChooseInDialog(int choice)
    {
        // The dialog is taken to be a TDragDrop. Choices 0, 1 and 2 check Open first, Add selected
        // and Ignore, then accept the dialog; any negative choice rejects it without touching a
        // button.
        return [choice](QDialog& dialog) {
            auto& dd = static_cast<TDragDrop&>(dialog);
            if (choice < 0)
                return static_cast<int>(QDialog::Rejected);
            QRadioButton* buttons[] = {&dd.OpenFirst(), &dd.AddSelected(), &dd.Ignore()};
            buttons[choice]->setChecked(true);
            return static_cast<int>(QDialog::Accepted);
        };
    }

private:
    // Both members are read when the fixture is constructed, before SetUp points XDG_CACHE_HOME at
    // the test's folder, so they hold the value from before the test.
    QByteArray savedCacheHome_ = qgetenv("XDG_CACHE_HOME");
    bool hadCacheHome_ = qEnvironmentVariableIsSet("XDG_CACHE_HOME");
};

}  // namespace

TEST_F(TransferTest, CopyOffersTheExtractedFilesInEveryForm)
{
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    Select({"one.txt", "sub\\three.txt"});
    window_->Actions.Copy->trigger();

    // The clipboard should hold real files, named in selection order, whose contents are the
    // entries' bytes.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QList<QUrl> urls = data->urls();
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(FileText(urls[0].toLocalFile()), Repeat("one\n", 100));
    EXPECT_EQ(FileText(urls[1].toLocalFile()), Repeat("three\n", 100));
    // The entry's folder inside the archive is kept in the extracted path.
    EXPECT_TRUE(urls[1].toLocalFile().endsWith("/sub/three.txt"));
    // The GNOME form is the word "copy" followed by one URL per line; the KDE marker is "0" for a
    // copy.
    EXPECT_EQ(data->data(kGnomeCopiedFilesMime),
              "copy\n" + urls[0].toEncoded() + "\n" + urls[1].toEncoded());
    EXPECT_EQ(data->data(kKdeCutSelectionMime), "0");
    EXPECT_EQ(LocalFilesOf(*data), QStringList({urls[0].toLocalFile(), urls[1].toLocalFile()}));
    // Copying changes nothing in the archive.
    EXPECT_EQ(Bytes(archive_), before);
}

TEST_F(TransferTest, CutKeepsTheFilesInTheCacheFolderAndRemovesTheEntries)
{
    Open(archive_);
    Select({"two.txt", "sub\\three.txt"});
    window_->Actions.Cut->trigger();

    // After a cut, the clipboard's files are the only copies left of the removed entries.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QStringList files = LocalFilesOf(*data);
    ASSERT_EQ(files.size(), 2);
    const QString cutRoot = root_ + "/cache/" + QCoreApplication::applicationName() + "/Cut/";
    for (const QString& file : files) {
        // The copies must lie under the cache folder set in SetUp, in <application name>/Cut, and
        // not under temp_.
        EXPECT_TRUE(file.startsWith(cutRoot)) << file.toStdString();
        EXPECT_FALSE(file.startsWith(temp_)) << file.toStdString();
    }
    EXPECT_EQ(FileText(files[0]), Repeat("two\n", 100));
    EXPECT_EQ(FileText(files[1]), Repeat("three\n", 100));
    // A cut is marked "cut" in the GNOME form and "1" in the KDE marker.
    EXPECT_TRUE(data->data(kGnomeCopiedFilesMime).startsWith("cut\nfile://"));
    EXPECT_EQ(data->data(kKdeCutSelectionMime), "1");
    // The log says where the only copies now are.
    const QString folder = QFileInfo(files[0]).absolutePath();
    EXPECT_TRUE(LogTexts().contains("The cut files are kept in " + folder)) << LogTexts().join('|').toStdString();

    // Only the unselected entry remains, both in the archive file and in the list.
    const auto entries = PythonEntries(archive_);
    EXPECT_EQ(Names(entries), "one.txt");
    EXPECT_EQ(window_->ListModel().rowCount(), 1);
}

TEST_F(TransferTest, CutWhoseExtractionFailsRemovesNothing)
{
    // With two.txt damaged, one of the two selected entries cannot be extracted.
    ASSERT_TRUE(DamageEntry(archive_, "two.txt"));
    const std::vector<uint8_t> before = Bytes(archive_);
    Open(archive_);
    Select({"one.txt", "two.txt"});
    window_->Actions.Cut->trigger();
    EXPECT_EQ(Bytes(archive_), before);
    const QMimeData* offered = QGuiApplication::clipboard()->mimeData();
    // Accepts either no clipboard data at all or data with no formats.
    EXPECT_TRUE(!offered || offered->formats().isEmpty());
    // The partial copies are not kept: the entries are all still in the archive.
    EXPECT_EQ(FilesBelow(root_ + "/cache"), QStringList());
    EXPECT_TRUE(LogTexts().contains("Nothing was cut: not every file could be extracted"));
}

TEST_F(TransferTest, PasteAddsTheClipboardFilesAsTheOptionsSay)
{
    // With folders kept, a pasted file is stored under its absolute path minus the leading "/".
    // For example, root_ "/tmp/x" gives the prefix "tmp/x/outside/".
    const std::string outside = QDir::fromNativeSeparators(root_).mid(1).toStdString() + "/outside/";
    struct Case {
        const char* label;
        bool keepDirectory;
        bool intoTreeFolder;
        QStringList pasted;       // below root_/outside
        bool gnomeFormOnly;       // the clipboard holds only x-special/gnome-copied-files
        std::string expected;     // names in the archive afterwards
    };
    // Each case lists its pasted paths, its options and the entry names expected afterwards; the
    // expected names are sorted before they are compared.
    const Case cases[] = {
        {"plain file", false, false, {"data/a.txt"}, false, "a.txt,one.txt,sub/three.txt,two.txt"},
        {"folders kept", true, false, {"data/a.txt"}, false,
         outside + "data/a.txt,one.txt,sub/three.txt,two.txt"},
        {"GNOME form", false, false, {"data/a.txt"}, true, "a.txt,one.txt,sub/three.txt,two.txt"},
        // The folder selected in the tree takes the new file; one.txt was at the root
        // before the paste and stays there with its new content.
        {"into tree folder", false, true, {"data/a.txt", "data/one.txt"}, false,
         "one.txt,sub/a.txt,sub/three.txt,two.txt"},
        // A pasted folder brings every file below it.
        {"folder", false, false, {"data"}, false, "a.txt,b.txt,one.txt,sub/three.txt,two.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case starts from the same three-entry archive, because the paste in the previous
        // case changed it.
        ASSERT_TRUE(MakeZip(archive_, {{"one.txt", Repeat("one\n", 100)},
                                       {"two.txt", Repeat("two\n", 100)},
                                       {"sub/three.txt", Repeat("three\n", 100)}}));
        // The outside files are rebuilt for each case, so one case's removal cannot affect the
        // next.
        QDir(root_ + "/outside").removeRecursively();
        MakeOutsideFile("data/a.txt", "pasted a");
        MakeOutsideFile("data/one.txt", "new one");
        MakeOutsideFile("data/deep/b.txt", "pasted b");
        // When the whole data folder is pasted, data/one.txt is removed first, so the folder case
        // adds a.txt and b.txt and leaves the archive's one.txt unchanged.
        if (c.pasted.contains("data"))
            QFile::remove(root_ + "/outside/data/one.txt");
        options_->SetOption(optKeepDirectoryPaste, c.keepDirectory);
        options_->SetOption(optTreeViewPasteInFolder, c.intoTreeFolder);
        // Triggering the action flips the tree view, so it is only triggered when its state
        // differs from the case.
        if (window_->Actions.FolderTree->isChecked() != c.intoTreeFolder)
            window_->Actions.FolderTree->trigger();
        Open(archive_);
        if (c.intoTreeFolder) {
            // "sub" must be found exactly once in the folder tree's model before it is made
            // current, so that the paste goes into that folder.
            const QList<QStandardItem*> found = static_cast<QStandardItemModel*>(window_->FolderTreeView().model())
                                                    ->findItems("sub", Qt::MatchRecursive);
            ASSERT_EQ(found.size(), 1);
            window_->FolderTreeView().setCurrentIndex(found[0]->index());
        }
        QStringList paths;
        for (const QString& p : c.pasted)
            paths << root_ + "/outside/" + p;
        QMimeData* offer = FileListMimeData(paths, TFileTransfer::Copy);
        if (c.gnomeFormOnly) {
            // Only the GNOME form is copied into a new offer, so the paste has to read the file
            // list from that form alone. The first offer is never given to the clipboard, so it is
            // deleted here.
            auto* gnome = new QMimeData;
            gnome->setData(kGnomeCopiedFilesMime, offer->data(kGnomeCopiedFilesMime));
            delete offer;
            offer = gnome;
        }
        // The clipboard takes ownership of the offer.
        QGuiApplication::clipboard()->setMimeData(offer);
        window_->Actions.Paste->trigger();

        const auto entries = PythonEntries(archive_);
        // Sorting the expected names matches the sorted order of the map.
        QStringList expected = QString::fromStdString(c.expected).split(',');
        expected.sort();
        EXPECT_EQ(Names(entries), expected.join(',').toStdString());
        for (const auto& [name, content] : entries) {
            // Any entry ending in a.txt is checked, whether it is stored at the root, under sub/
            // or under the kept outside folders.
            if (name.ends_with("a.txt")) {
                EXPECT_EQ(content, "pasted a");
            }
            if (name == "one.txt") {
                EXPECT_EQ(content, c.pasted.contains("data/one.txt") ? "new one" : Repeat("one\n", 100));
            }
        }
    }
}

TEST_F(TransferTest, PasteWithoutFilesSaysSo)
{
    Open(archive_);
    const std::vector<uint8_t> before = Bytes(archive_);
    // The clipboard holds only text, with no file URLs.
    auto* text = new QMimeData;
    text->setText("just some words");
    QGuiApplication::clipboard()->setMimeData(text);
    window_->Actions.Paste->trigger();
    EXPECT_TRUE(LogTexts().contains("No files in the clipboard"));
    EXPECT_EQ(Bytes(archive_), before);
}

TEST_F(TransferTest, DropWithShiftFollowsTheChoice)
{
    const QString other = root_ + "/other.zip";
    ASSERT_TRUE(MakeZip(other, {{"inside.txt", "inside"}}));
    const QString dropped = MakeOutsideFile("dropped.txt", "dropped");
    struct Case {
        const char* label;
        int choice;  // -1: Cancel
        QString expectedArchive;
        std::string expectedNames;
    };
    const Case cases[] = {
        {"open first", 0, other, "one.txt,sub/three.txt,two.txt"},
        {"add", 1, archive_, "dropped.txt,one.txt,sub/three.txt,two.txt"},
        {"ignore", 2, archive_, "one.txt,sub/three.txt,two.txt"},
        {"cancel", -1, archive_, "one.txt,sub/three.txt,two.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_TRUE(MakeZip(archive_, {{"one.txt", Repeat("one\n", 100)},
                                       {"two.txt", Repeat("two\n", 100)},
                                       {"sub/three.txt", Repeat("three\n", 100)}}));
        Open(archive_);
        // The script answers the next dialog that is shown; the count taken next shows that
        // exactly one dialog ran for this drop.
        prompts_.dialogScripts.push_back(ChooseInDialog(c.choice));
        const size_t dialogs = prompts_.dialogsRun.size();
        // The first dropped file is the archive that "open" opens.
        const QStringList files = c.choice == 0 ? QStringList{other, dropped} : QStringList{dropped};
        // In all four cases the drop itself is accepted as a copy, even when the dialog is
        // cancelled or the files are ignored.
        EXPECT_TRUE(DropFiles(files, Qt::ShiftModifier));
        ASSERT_EQ(prompts_.dialogsRun.size(), dialogs + 1);
        EXPECT_EQ(prompts_.dialogsRun.back(), "Confirm Action");
        EXPECT_EQ(window_->ArchiveName, c.expectedArchive);
        EXPECT_EQ(Names(PythonEntries(archive_)), c.expectedNames);
        // The dropped archive is never changed, whichever choice is made.
        EXPECT_EQ(Names(PythonEntries(other)), "inside.txt");
    }
}

TEST_F(TransferTest, DropWithoutShiftAddsToTheArchiveShown)
{
    Open(archive_);
    const QString folder = MakeOutsideFile("folder/x.txt", "x");
    MakeOutsideFile("folder/deeper/y.txt", "y");
    EXPECT_TRUE(DropFiles({QFileInfo(folder).absolutePath()}, Qt::NoModifier));
    EXPECT_TRUE(prompts_.dialogsRun.empty());
    const auto entries = PythonEntries(archive_);
    EXPECT_EQ(Names(entries), "one.txt,sub/three.txt,two.txt,x.txt,y.txt");
    EXPECT_EQ(entries.at("y.txt"), "y");
    // Three old rows plus the two added files.
    EXPECT_EQ(window_->ListModel().rowCount(), 5);
}

TEST_F(TransferTest, DropOnAnEmptyWindowOpensAnArchiveOrAsksForANewOne)
{
    // An archive dropped on an empty window is opened.
    EXPECT_TRUE(DropFiles({archive_}, Qt::NoModifier));
    EXPECT_TRUE(window_->ArchiveOpen);
    EXPECT_EQ(window_->ArchiveName, archive_);

    // Other files dropped after the archive was closed do not go into it: the window
    // asks for a new archive, as New does.
    window_->Actions.Close->trigger();
    const std::vector<uint8_t> closed = Bytes(archive_);
    const QString file = MakeOutsideFile("note.txt", "a note");
    // The first answer cancels the new-archive request: nothing is created, and the window stays
    // closed.
    prompts_.fileAnswers.push_back({false, QString()});
    EXPECT_TRUE(DropFiles({file}, Qt::NoModifier));
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    EXPECT_EQ(prompts_.fileRequests[0].caption, "Create New ZIP File");
    EXPECT_FALSE(window_->ArchiveOpen);

    // The answer has no extension, and the window's archive becomes fresh.zip.
    prompts_.fileAnswers.push_back({true, root_ + "/fresh"});
    EXPECT_TRUE(DropFiles({file}, Qt::NoModifier));
    EXPECT_EQ(window_->ArchiveName, root_ + "/fresh.zip");
    EXPECT_EQ(Names(PythonEntries(root_ + "/fresh.zip")), "note.txt");
    // The archive that was closed is left byte-for-byte as it was.
    EXPECT_EQ(Bytes(archive_), closed);
}

TEST_F(TransferTest, DragOutStartsAtTenPixels)
{
    Open(archive_);
    int drags = 0;
    // Replacing RunDrag counts the drags that start, without running a real drag loop.
    window_->RunDrag = [&drags](QDrag&) {
        ++drags;
        return Qt::IgnoreAction;
    };
    struct Case {
        const char* label;
        QPoint move;
        Qt::MouseButtons buttons;
        Qt::KeyboardModifiers modifiers;
        bool selected;
        bool starts;
    };
    // Each axis is checked on its own: (-9, 9) lies about 12.7 pixels away yet starts nothing,
    // while 10 on either axis starts a drag. The right button alone also starts one; both buttons,
    // no button, Ctrl held or an empty selection start none.
    const Case cases[] = {
        {"9 right", {9, 0}, Qt::LeftButton, Qt::NoModifier, true, false},
        {"9 down, 9 left", {-9, 9}, Qt::LeftButton, Qt::NoModifier, true, false},
        {"10 right", {10, 0}, Qt::LeftButton, Qt::NoModifier, true, true},
        {"10 up", {0, -10}, Qt::LeftButton, Qt::NoModifier, true, true},
        {"right button", {10, 3}, Qt::RightButton, Qt::NoModifier, true, true},
        {"both buttons", {10, 0}, Qt::LeftButton | Qt::RightButton, Qt::NoModifier, true, false},
        {"no button", {10, 0}, Qt::NoButton, Qt::NoModifier, true, false},
        {"with Ctrl", {10, 0}, Qt::LeftButton, Qt::ControlModifier, true, false},
        {"nothing selected", {10, 0}, Qt::LeftButton, Qt::NoModifier, false, false},
    };
    const QPoint down(30, 15);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.selected)
            Select({"one.txt"});
        else
            window_->ArchiveList().selectionModel()->clearSelection();
        // The right button is pressed whenever the case holds it, so the both-buttons case presses
        // the right button. Every other case presses the left.
        Press(down, c.buttons & Qt::RightButton ? Qt::RightButton : Qt::LeftButton);
        // The press point is recorded, and later moves are measured from it.
        EXPECT_EQ(window_->ListView().MouseDownPoint, down);
        drags = 0;
        Move(down + c.move, c.buttons, c.modifiers);
        EXPECT_EQ(drags, c.starts ? 1 : 0);
        // Dragging is false again once RunDrag has returned.
        EXPECT_FALSE(window_->Dragging);
    }
}

TEST_F(TransferTest, DraggedRowsAreExtractedOnlyWhenTheTargetAsks)
{
    Open(archive_);
    Select({"one.txt", "sub\\three.txt"});
    const QPoint down(30, 15);

    // Abandoned: the target never asks for the files, and none are written.
    bool offered = false;
    // hasUrls only checks that files are offered. The empty temp_ folder afterwards shows that
    // asking this does not extract anything.
    window_->RunDrag = [&](QDrag& drag) {
        offered = drag.mimeData()->hasUrls();
        return Qt::IgnoreAction;
    };
    Press(down, Qt::LeftButton);
    // A 12-pixel move passes the 10-pixel threshold.
    Move(down + QPoint(0, 12), Qt::LeftButton);
    EXPECT_TRUE(offered);
    EXPECT_EQ(FilesBelow(temp_), QStringList());

    // Dropped: the target asks, and gets files holding the entries' bytes.
    QList<QUrl> urls;
    bool extractedBeforeAsking = true;
    window_->RunDrag = [&](QDrag& drag) {
        // Data of any other type is refused, leaving urls empty and the assertion below failing.
        auto* data = qobject_cast<TDragOutMimeData*>(drag.mimeData());
        if (!data)
            return Qt::IgnoreAction;
        // Before urls() is called, nothing may be extracted or written under temp_.
        extractedBeforeAsking = data->Extracted() || !FilesBelow(temp_).isEmpty();
        urls = data->urls();
        data->urls();  // asked again: nothing is extracted twice
        return Qt::CopyAction;
    };
    Press(down, Qt::LeftButton);
    Move(down + QPoint(0, 12), Qt::LeftButton);
    EXPECT_FALSE(extractedBeforeAsking);
    ASSERT_EQ(urls.size(), 2);
    EXPECT_EQ(FileText(urls[0].toLocalFile()), Repeat("one\n", 100));
    EXPECT_EQ(FileText(urls[1].toLocalFile()), Repeat("three\n", 100));
    // Exactly two files after the two calls to urls() show that the entries were extracted only
    // once.
    EXPECT_EQ(FilesBelow(temp_).size(), 2);
}

TEST_F(TransferTest, TheListRefusesItsOwnRows)
{
    Open(archive_);
    Select({"one.txt"});
    const std::vector<uint8_t> before = Bytes(archive_);
    bool acceptedWhileDragging = true;
    window_->RunDrag = [&](QDrag& drag) {
        // The dragged rows pass over the list they came from.
        acceptedWhileDragging = DragEnterAccepted(*drag.mimeData());
        return Qt::IgnoreAction;
    };
    Press(QPoint(30, 15), Qt::LeftButton);
    // A 15-pixel move to the right starts the drag.
    Move(QPoint(45, 15), Qt::LeftButton);
    EXPECT_FALSE(acceptedWhileDragging);
    EXPECT_EQ(Bytes(archive_), before);

    // The same kind of data from another program is taken.
    QMimeData outside;
    // URLs from another program, of the same kind as the dragged rows, are accepted.
    outside.setUrls({QUrl::fromLocalFile(MakeOutsideFile("x.txt", "x"))});
    EXPECT_TRUE(DragEnterAccepted(outside));
    // Data that names no files is not.
    QMimeData text;
    text.setText("words");
    EXPECT_FALSE(DragEnterAccepted(text));
}
