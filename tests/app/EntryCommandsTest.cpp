// The commands on extracted copies of entries: the extraction of rows into the
// temporary folder with its result codes, Execute (also the installer case and the
// double-click) and View/Edit.

#include <QTest>

#include <QComboBox>
#include <QRadioButton>

#include "app/commands/EntryCommands.h"
#include "app/list/QuibaListView.h"
#include "dialogs/ExtractDialog.h"
#include "write/VUDEvu.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

class EntryCommandsTest : public ArchiveCommandTest {
protected:
    // The window's private folder of extracted copies, inside the temporary folder.
    QString Copies() const
    {
        QString folder = window_->EntryCopyFolder();
        folder.chop(1);
        return folder;
    }

    QString TempText(const QString& relative) const
    {
        const std::vector<uint8_t> bytes = quiba::test::ReadFile((Copies() + "/" + relative).toStdString());
        return QString::fromLatin1(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }

    QList<int> RowsOf(const QStringList& names)
    {
        QList<int> rows;
        for (const QString& name : names)
            rows << RowOf(name);
        return rows;
    }
};

}  // namespace

TEST_F(EntryCommandsTest, ExtractItemsToTempResultCodes)
{
    // Entries for every outcome: a name that would also be a pattern ("x*.txt", taken
    // as itself: xy.txt stays behind), a damaged entry, and a name that climbs out of
    // its folder.
    const QString archive = root_ + "/mixed.zip";
    ASSERT_TRUE(MakeZip(archive, {{"one.txt", "one"},
                                  {"sub/three.txt", "three"},
                                  {"x*.txt", "star"},
                                  {"xy.txt", "xy"},
                                  {"bad.txt", Repeat("bad", 200)},
                                  {"../../evil.txt", "evil"}}));
    ASSERT_TRUE(DamageEntry(archive, "bad.txt"));
    // The temporary folder lies two levels down, so the climbing name would reach
    // root_/evil.txt if it were not confined.
    temp_ = root_ + "/t/u";
    options_->SetOption(optTempDir, temp_);
    WriteFile((root_ + "/evil.txt").toStdString(), std::string("keep me"));
    Open(archive);
    ASSERT_EQ(window_->ListModel().rowCount(), 6);
    // A stale copy in the temporary folder is replaced by the entry.
    const QString copies = Copies();
    ASSERT_EQ(QFileInfo(copies).absolutePath(), temp_);
    WriteFile((copies + "/one.txt").toStdString(), std::string("stale"));
    // A root folder left by an earlier extraction does not move the files.
    window_->Engine().SetRootDir("sub");

    struct Case { QStringList names; int result; QStringList paths; };
    const Case cases[] = {
        {{}, 4, {}},
        {{"one.txt"}, 1, {copies + "/one.txt"}},
        {{"one.txt", "sub\\three.txt"}, 1, {copies + "/one.txt", copies + "/sub/three.txt"}},
        {{"x*.txt"}, 1, {copies + "/x*.txt"}},
        {{"one.txt", "bad.txt"}, 3, {copies + "/one.txt", copies + "/bad.txt"}},
        {{"..\\..\\evil.txt"}, 1, {copies + "/evil.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names.join(" ").toStdString());
        QStringList paths = {"left over"};
        EXPECT_EQ(window_->ExtractItemsToTemp(RowsOf(c.names), paths), c.result);
        EXPECT_EQ(paths, c.paths);
        EXPECT_EQ(QDir::currentPath(), c.names.isEmpty() ? QDir::currentPath() : copies);
    }
    EXPECT_EQ(TempText("one.txt"), "one");
    EXPECT_EQ(TempText("sub/three.txt"), "three");
    EXPECT_EQ(TempText("x*.txt"), "star");
    EXPECT_FALSE(QFileInfo::exists(copies + "/xy.txt"));
    EXPECT_EQ(TempText("evil.txt"), "evil");
    EXPECT_EQ(quiba::test::ReadFile((root_ + "/evil.txt").toStdString()),
              std::vector<uint8_t>({'k', 'e', 'e', 'p', ' ', 'm', 'e'}));
    EXPECT_EQ(window_->Engine().RootDir(), "sub\\");
    EXPECT_FALSE(window_->Engine().DoAll);
}

TEST_F(EntryCommandsTest, ExecuteOpensTheExtractedCopy)
{
    Open(archive_);
    // Nothing selected (the command is then disabled; a double-click can still come).
    EXPECT_FALSE(window_->Actions.Execute->isEnabled());
    window_->StringGrid1DblClick();
    EXPECT_EQ(LogTexts().last(), "No files selected");
    EXPECT_EQ(window_->Log().LineKinds().last(), lkError);
    EXPECT_TRUE(opened_.isEmpty());

    Select({"sub\\three.txt"});
    window_->Actions.Execute->trigger();
    EXPECT_EQ(opened_, QStringList{Copies() + "/sub/three.txt"});
    EXPECT_EQ(TempText("sub/three.txt"), QString::fromStdString(Repeat("three\n", 100)));

    // A double-click on a row executes that row.
    opened_.clear();
    window_->show();
    QTreeView& list = window_->ArchiveList();
    const QModelIndex index = window_->ListModel().index(RowOf("two.txt"), 0);
    const QRect cell = list.visualRect(index);
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(opened_, QStringList{Copies() + "/two.txt"});
    // The temporary copies stay for the program that was started.
    EXPECT_TRUE(QFileInfo::exists(Copies() + "/two.txt"));
    EXPECT_TRUE(prompts_.messages.empty());
}

TEST_F(EntryCommandsTest, ExecuteOnAnInstallerExtractsEverythingIntoAFreshFolder)
{
    const QString archive = root_ + "/package.zip";
    for (const QString& installer : {QStringLiteral("SETUP.EXE"), QStringLiteral("Install.Exe")}) {
        SCOPED_TRACE(installer.toStdString());
        ASSERT_TRUE(MakeZip(archive, {{"readme.txt", "read me"},
                                      {installer.toStdString(), "MZ installer"},
                                      {"data/payload.bin", "payload"}}));
        Open(archive);
        // Files of the same name in the current folder and in the temporary folder are
        // not the installer's to delete.
        ASSERT_TRUE(QDir().mkpath(temp_));
        for (const QString& folder : {QDir::currentPath(), temp_})
            WriteFile((folder + "/" + installer).toStdString(), std::string("someone else's"));
        const QStringList before = QDir(Copies()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        opened_.clear();
        Select({installer});
        window_->Actions.Execute->trigger();

        ASSERT_EQ(opened_.size(), 1);
        const QFileInfo started(opened_[0]);
        EXPECT_EQ(started.fileName(), installer);
        const QString folder = started.absolutePath();
        EXPECT_EQ(QFileInfo(folder).absolutePath(), Copies());
        EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("QVZ"));
        EXPECT_FALSE(before.contains(QFileInfo(folder).fileName()));
        EXPECT_EQ(PythonZipCheck(archive), "names:readme.txt," + installer.toStdString() + ",data/payload.bin");
        EXPECT_EQ(ReadFile((folder + "/" + installer).toStdString()),
                  std::vector<uint8_t>({'M', 'Z', ' ', 'i', 'n', 's', 't', 'a', 'l', 'l', 'e', 'r'}));
        EXPECT_TRUE(QFileInfo::exists(folder + "/readme.txt"));
        EXPECT_TRUE(QFileInfo::exists(folder + "/data/payload.bin"));
        for (const QString& other : {root_, temp_})
            EXPECT_EQ(ReadFile((other + "/" + installer).toStdString()).size(), 14u) << other.toStdString();
        EXPECT_EQ(LogTexts().last(), "Starting " + opened_[0]);
        EXPECT_FALSE(window_->Engine().DoAll);
        QDir::setCurrent(root_);
    }
}

TEST_F(EntryCommandsTest, ViewEditChoosesTheViewerByExtension)
{
    const QString archive = root_ + "/kinds.zip";
    ASSERT_TRUE(MakeZip(archive, {{"notes.JPG", "jpeg"},
                                  {"data.jp", "jp"},
                                  {"README", "readme"},
                                  {"a.png", "png"},
                                  {"broken.txt", Repeat("broken", 300)}}));
    ASSERT_TRUE(DamageEntry(archive, "broken.txt"));
    Open(archive);
    struct Case { QString name; bool image; };
    const Case cases[] = {{"notes.JPG", true}, {"a.png", true}, {"data.jp", false}, {"README", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(OpensInImageViewer(c.name), c.image) << c.name.toStdString();
        opened_.clear();
        Select({c.name});
        const QString path = Copies() + "/" + c.name;
        if (c.image) {
            // The built-in viewer, on the extracted copy; the copy goes when it closes.
            QString viewed;
            prompts_.dialogScripts.push_back([&viewed, &path](QDialog& dialog) {
                viewed = dialog.windowTitle();
                EXPECT_TRUE(QFileInfo::exists(path));
                return int(QDialog::Rejected);
            });
            window_->Actions.ViewEdit->trigger();
            EXPECT_EQ(viewed, "Quiba ImageViewer");
            EXPECT_TRUE(opened_.isEmpty());
            EXPECT_FALSE(QFileInfo::exists(path));
            continue;
        }
        // The built-in editor, on the extracted copy; the copy goes when it closes.
        QString edited;
        prompts_.dialogScripts.push_back([&edited, &path](QDialog& dialog) {
            edited = dialog.windowTitle();
            EXPECT_TRUE(QFileInfo::exists(path));
            return int(QDialog::Rejected);
        });
        window_->Actions.ViewEdit->trigger();
        EXPECT_EQ(edited, "Quiba Edit");
        EXPECT_TRUE(opened_.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path));
    }
    EXPECT_TRUE(IsInstallerName("setup.exe"));
    EXPECT_FALSE(IsInstallerName("setup.exe.txt"));

    // Nothing selected; and an entry that cannot be extracted opens nothing.
    window_->ArchiveList().selectionModel()->clearSelection();
    opened_.clear();
    window_->ViewImage1Click();
    EXPECT_EQ(LogTexts().last(), "No files selected");
    Select({"broken.txt"});
    window_->Actions.ViewEdit->trigger();
    EXPECT_TRUE(opened_.isEmpty());
}

// The Extract command with "Selected Files" takes the selected rows by index: a row
// whose name holds "?" is extracted alone, not with every name the pattern would match,
// and of two names differing only in letter case only the selected one comes out.
TEST_F(EntryCommandsTest, ExtractSelectedTakesEachRowAsItself)
{
    const QString archive = root_ + "/names.zip";
    ASSERT_TRUE(MakeZip(archive, {{"what?.txt", "asked"},
                                  {"whatx.txt", "x"},
                                  {"Case.txt", "upper"},
                                  {"case.txt", "lower"},
                                  {"<ab>.txt", "set"},
                                  {"a.txt", "a"}}));
    Open(archive);
    const QString dest = root_ + "/out";
    struct Case { QStringList selected; QStringList extracted; };
    const Case cases[] = {
        {{"what?.txt"}, {"what?.txt"}},
        {{"case.txt", "<ab>.txt"}, {"<ab>.txt", "case.txt"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected.join(" ").toStdString());
        QDir(dest).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dest));
        Select(c.selected);
        prompts_.dialogScripts.push_back([&](QDialog& d) {
            auto& dialog = static_cast<TExtract&>(d);
            dialog.ExtractTo().setCurrentText(dest);
            dialog.SelectedFiles().setChecked(true);
            dialog.ExtractClicked();
            return d.result();
        });
        window_->Actions.ExtractFiles->trigger();
        EXPECT_EQ(QDir(dest).entryList(QDir::Files, QDir::Name), c.extracted);
        EXPECT_EQ(LogTexts().last(), QString::number(c.extracted.size()) +
                                         (c.extracted.size() == 1 ? " file was extracted" : " files were extracted"));
        // The engine's selection went with the run; the window's stays.
        EXPECT_EQ(window_->Engine().SelectedCount(), 0);
        EXPECT_EQ(window_->SelectedCount(), c.selected.size());
    }
}

TEST_F(EntryCommandsTest, ExtractStartsInTheTreesFolderAndShowsAnErrorThatEndsTheRun)
{
    // The folder the dialog's tree shows is the current folder while the dialog is open;
    // without a recent folder it starts at the folder used last, and when that has gone
    // at the archive's folder.
    const QString shown = root_ + "/shown";
    ASSERT_TRUE(QDir().mkpath(shown));
    const QString archive = root_ + "/plain.zip";
    ASSERT_TRUE(MakeZip(archive, {{"a.txt", "a"}}));
    Open(archive);
    struct Case { QString lastDir; QString tree; };
    const Case cases[] = {{shown, shown}, {root_ + "/gone", root_}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastDir.toStdString());
        options_->SetOption(optExtractLastDir, c.lastDir);
        QString tree, current;
        prompts_.dialogScripts.push_back([&](QDialog& d) {
            auto& dialog = static_cast<TExtract&>(d);
            tree = dialog.TreeFolder();
            current = QDir::currentPath();
            return int(QDialog::Rejected);
        });
        window_->Actions.ExtractFiles->trigger();
        EXPECT_EQ(tree, c.tree);
        EXPECT_EQ(current, c.tree);
    }

    // An error that ends the run reaches the user in a box and no "Done in" line follows.
    if (!HasTool("zip"))
        GTEST_SKIP() << "zip is needed for an encrypted archive";
    const QString secret = root_ + "/secret.zip";
    WriteFile((root_ + "/s.txt").toStdString(), std::string("secret\n"));
    ASSERT_EQ(RunCommand("cd " + Quote(root_.toStdString()) + " && zip -q -P right " + Quote(secret.toStdString()) +
                         " s.txt")
                  .exitCode,
              0);
    Open(secret);
    const QString dest = root_ + "/out";
    ASSERT_TRUE(QDir().mkpath(dest));
    prompts_.dialogScripts.push_back([&](QDialog& d) {
        auto& dialog = static_cast<TExtract&>(d);
        dialog.ExtractTo().setCurrentText(dest);
        dialog.AllFiles().setChecked(true);
        dialog.ExtractClicked();
        return d.result();
    });
    // The password question is cancelled, which ends the run.
    prompts_.dialogScripts.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Invalid Password");
        return int(QDialog::Rejected);
    });
    prompts_.messages.clear();
    prompts_.messageAnswers = {mbOk, mbOk, mbOk};
    window_->Log().Clear();
    window_->Actions.ExtractFiles->trigger();
    ASSERT_FALSE(prompts_.messages.empty());
    EXPECT_EQ(prompts_.messages.back().caption, "Quiba");
    EXPECT_EQ(prompts_.messages.back().icon, MessageIcon::Error);
    EXPECT_EQ(prompts_.messages.back().text, "User Aborted Operation");
    const QStringList log = LogTexts();
    EXPECT_FALSE(log.filter("Done in").size()) << log.join("\n").toStdString();
    EXPECT_EQ(log.last(), "User Aborted Operation");
    EXPECT_FALSE(QFileInfo::exists(dest + "/s.txt"));
}
