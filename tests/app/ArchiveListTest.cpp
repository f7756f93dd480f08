/*
 * Tests for the archive list of the main window, run against archives made by Python's zipfile,
 * plus two fixture-free checks of the cell text helpers and the folder tree builder. The fixture
 * writes an archive with four entries whose dates, sizes, methods, attributes and comment all
 * differ, and gives each test its own window and option store. Each test opens the archive through
 * TMainform and reads back the displayed order with the Column helper, so a result depends on the
 * sorting and folder filter in force when it is called. A few tests script the prompts to drive
 * dialogs and cancellation instead.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <iostream>
#include <QHeaderView>
#include <QKeyEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTreeView>

#include "app/list/ArchiveListModel.h"
#include "app/list/FolderTree.h"
#include "app/list/QuibaListView.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "QtPrinters.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;
using namespace quiba::test;

TEST(ArchiveListCells, RatioAndAttributeTexts)
{
    // Each case gives packed and unpacked sizes and the expected text, which is 100 minus
    // packed×100/size, rounded; for example 1 of 3 is 100 − 33.3 = 66.7, shown as 67%.
    struct Case { uint32_t packed, size; const char* ratio; };
    const Case cases[] = {
        {0, 0, "0%"}, {102, 100, "-2%"}, {30000000, 60000000, "50%"}, {1, 3, "67%"},
        {1, 200, "100%"},  // 0.5 rounds to even: 0
        {3, 200, "98%"},   // 1.5 rounds to even: 2
        {0xFFFFFFFFu, 1, "-429496729400%"},
    };
    // The last case expects 100 − 4294967295×100 = -429496729400, so the product must not wrap at
    // 32 bits.
    for (const auto& c : cases)
        EXPECT_EQ(RatioText(c.packed, c.size), c.ratio) << c.packed << "/" << c.size;
    // The expected letters tie each bit to one letter: 0x01 R, 0x02 H, 0x04 S, 0x20 A, 0x100 T; so
    // 0x21 gives "RA".
    EXPECT_EQ(AttributeLetters(0), "");
    EXPECT_EQ(AttributeLetters(0x01 | 0x02 | 0x04 | 0x20 | 0x100), "RHSAT");
    EXPECT_EQ(AttributeLetters(0x21), "RA");
    EXPECT_EQ(AttributeLetters(0x10), "");  // the directory bit has no letter
}

TEST(ArchiveListCells, FolderTreeKeepsCaseDistinctFolders)
{
    QStandardItemModel model;
    // The list holds a duplicate "A\" and no "b\" of its own, so the tree must merge repeats and
    // make "b" from "b\c\".
    BuildFolderTree(model, {"", "A\\", "a\\", "A\\sub\\", "b\\c\\", "A\\"});
    ASSERT_EQ(model.rowCount(), 1);
    const QModelIndex root = model.index(0, 0);
    EXPECT_EQ(root.data().toString(), "<root>");
    QStringList children;
    for (int r = 0; r < model.rowCount(root); ++r)
        children << model.index(r, 0, root).data().toString();
    // "A" and "a" stay two nodes, and "b" appears once although only its subfolder was listed.
    EXPECT_EQ(children, (QStringList{"A", "a", "b"}));

    QTreeView tree;
    tree.setModel(&model);
    // With no current index the call still yields the root's folder, the empty string.
    EXPECT_EQ(SelectedTreeFolder(tree), "");  // selects "<root>"
    const QModelIndex upperA = model.index(0, 0, root);
    tree.setCurrentIndex(model.index(0, 0, upperA));
    EXPECT_EQ(SelectedTreeFolder(tree), "A\\sub\\");
}

namespace {

// Builds a small archive with Python: dates, sizes, folders A and a, attributes.
const char* kMakeArchive = R"PY(
import sys, zipfile
def add(z, name, data, when, attr=0x20, method=zipfile.ZIP_DEFLATED, comment=b""):
    i = zipfile.ZipInfo(name, when); i.create_system = 0; i.external_attr = attr
    i.compress_type = method; i.comment = comment
    z.writestr(i, data)
with zipfile.ZipFile(sys.argv[1], "w") as z:
    add(z, "empty.txt", b"", (2020, 1, 2, 0, 0, 0), method=zipfile.ZIP_STORED)
    add(z, "A/big.txt", b"abc" * 10000, (2021, 5, 6, 7, 8, 10), attr=0x21)
    add(z, "a/small.bin", b"x", (2019, 3, 4, 12, 0, 0), attr=0x23, comment=b"note")
    add(z, "A/sub/deep.dat", bytes(range(256)) * 4, (2022, 12, 31, 23, 59, 58), method=zipfile.ZIP_STORED)
)PY";

// Each test gets a fresh temporary folder holding the archive and its own settings file, so no
// user settings are read or written.
class ArchiveListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("python3"))
            GTEST_SKIP() << "python3 is needed to make the test archive";
        // The C locale keeps number and date texts fixed, such as the decimal point in "29.30 KB".
        QLocale::setDefault(QLocale::c());
        archive_ = dir_.filePath("list.zip");
        WriteFile(dir_.filePath("make.py").toStdString(), std::string(kMakeArchive));
        ASSERT_EQ(RunCommand("python3 " + Quote(dir_.filePath("make.py").toStdString()) + " " +
                             Quote(archive_.toStdString()))
                      .exitCode,
                  0);
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
    }

    // Loading makes the archive's folder current; give the process its folder back.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Reads one column's text for every row in the order the list currently shows, so the result
    // follows sorting and folder filtering.
    QStringList Column(int column) const
    {
        QStringList cells;
        for (int r = 0; r < window_->ListModel().rowCount(); ++r)
            cells << window_->ListModel().CellText(r, column);
        return cells;
    }

    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    QString archive_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TMainform> window_;
};

}  // namespace

TEST_F(ArchiveListTest, LoadShowsEveryColumnAndLogs)
{
    window_->OpenArchive(archive_, true);
    EXPECT_TRUE(window_->ArchiveOpen);
    EXPECT_EQ(window_->windowTitle(), "Quiba - [" + archive_ + "]");
    using M = TArchiveListModel;
    // Rows appear in the order the entries were written into the archive.
    EXPECT_EQ(Column(M::colFilename), (QStringList{"empty.txt", "big.txt", "small.bin", "deep.dat"}));
    EXPECT_EQ(Column(M::colPath), (QStringList{"", "A\\", "a\\", "A\\sub\\"}));
    // big.txt holds 30000 bytes, 30000 / 1024 = 29.297, shown as 29.30 KB, while 1024 bytes stays
    // in bytes.
    EXPECT_EQ(Column(M::colSize), (QStringList{"0 bytes", "29.30 KB", "1 bytes", "1024 bytes"}));
    EXPECT_EQ(Column(M::colRatio)[0], "0%");
    EXPECT_EQ(Column(M::colRatio)[3], "0%");
    // The attributes come from kMakeArchive: 0x20 gives A, 0x21 gives RA and 0x23 gives RHA.
    EXPECT_EQ(Column(M::colAttributes), (QStringList{"A", "RA", "RHA", "A"}));
    EXPECT_EQ(Column(M::colComment), (QStringList{"No", "No", "Yes", "No"}));
    EXPECT_EQ(Column(M::colPassword), (QStringList{"No", "No", "No", "No"}));
    // Midnight shows the date alone; other times show date and time.
    EXPECT_EQ(Column(M::colDateTime)[0], QLocale().toString(QDate(2020, 1, 2), QLocale::ShortFormat));
    // Zip times have two-second steps, so the archive's times use even seconds to read back
    // unchanged.
    EXPECT_TRUE(Column(M::colDateTime)[3].contains("23:59:58")) << Column(M::colDateTime)[3].toStdString();
    EXPECT_EQ(window_->ListModel().headerData(M::colDateTime, Qt::Horizontal, Qt::DisplayRole), "Date & Time");
    EXPECT_TRUE(window_->ArchiveList().isColumnHidden(M::colType));
    // These are the defaults of a fresh settings file: the type column hidden and the name column
    // 150 pixels wide.
    EXPECT_EQ(window_->ArchiveList().columnWidth(M::colFilename), 150);

    // The stored name is "a\small.bin", so this lookup matches a file name in another letter case.
    EXPECT_EQ(window_->ListModel().EntryIndexOf("a\\SMALL.BIN"), 2);
    EXPECT_EQ(window_->ListModel().EntryIndexOf("missing"), -1);
    // The sum of all sizes is 0 + 30000 + 1 + 1024 = 31025 bytes, and 31025 / 1024 = 30.30 KB.
    EXPECT_EQ(window_->SizePane().text(), "Total Unzipped Size: 30.30 KB");

    const QStringList lines = window_->Log().Lines();
    // A load writes exactly three status lines: the file read, the time taken and the entry count.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[0].endsWith("] Reading file: " + archive_));
    EXPECT_TRUE(lines[1].contains("] Done in ")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith(" Contains 4 files"));
    EXPECT_EQ(window_->Log().LineKinds(), (QList<int>{lkStatus, lkStatus, lkStatus}));

    // Closing empties the list and puts the plain title back.
    window_->CloseCurrentArchive();
    EXPECT_EQ(window_->ListModel().rowCount(), 0);
    EXPECT_EQ(window_->windowTitle(), "Quiba");
    EXPECT_FALSE(window_->ArchiveOpen);
}

TEST_F(ArchiveListTest, SortsByEveryColumnBothWays)
{
    window_->OpenArchive(archive_, true);
    using M = TArchiveListModel;
    struct Case { int column; QStringList ascending; };
    // Every column's keys differ between all four entries, so the descending order must be the
    // exact reverse of the ascending one.
    const Case cases[] = {
        {M::colFilename, {"big.txt", "deep.dat", "empty.txt", "small.bin"}},
        {M::colDateTime, {"small.bin", "empty.txt", "big.txt", "deep.dat"}},
        {M::colSize, {"empty.txt", "small.bin", "deep.dat", "big.txt"}},
        {M::colPacked, {"empty.txt", "small.bin", "big.txt", "deep.dat"}},
        // Locale text order, case-sensitive (the C locale here): "A\" < "A\sub\" < "a\".
        {M::colPath, {"empty.txt", "big.txt", "deep.dat", "small.bin"}},
    };
    QHeaderView* header = window_->ArchiveList().header();
    // Setting the header's sort indicator is what makes the list re-sort; nothing else is called.
    for (const auto& c : cases) {
        header->setSortIndicator(c.column, Qt::AscendingOrder);
        EXPECT_EQ(Column(M::colFilename), c.ascending) << "column " << c.column;
        header->setSortIndicator(c.column, Qt::DescendingOrder);
        QStringList descending = c.ascending;
        std::reverse(descending.begin(), descending.end());
        EXPECT_EQ(Column(M::colFilename), descending) << "column " << c.column;
    }
    // The name index still finds each entry after sorting.
    for (int r = 0; r < window_->ListModel().rowCount(); ++r)
        EXPECT_EQ(window_->ListModel().EntryIndexOf(window_->ItemFullName(r)),
                  window_->ListModel().Row(r).entryIndex);
}

// The tree is switched on before loading, so the load fills it and applies the root folder at
// once.
TEST_F(ArchiveListTest, TreeFiltersByExactFolder)
{
    window_->Actions.FolderTree->trigger();  // show the tree
    window_->OpenArchive(archive_, true);
    EXPECT_EQ(window_->SelectedTreeFolder(), "");
    // Only the entry stored at the top level shows; entries in subfolders are left out.
    EXPECT_EQ(Column(TArchiveListModel::colFilename), QStringList{"empty.txt"});

    QTreeView& tree = window_->FolderTreeView();
    const QModelIndex root = tree.model()->index(0, 0);
    ASSERT_EQ(tree.model()->rowCount(root), 2);  // "A" and "a"
    for (int r = 0; r < 2; ++r) {
        const QModelIndex node = tree.model()->index(r, 0, root);
        tree.setCurrentIndex(node);
        // setCurrentIndex does not emit clicked, so the test emits it to reach the same path a
        // mouse click takes.
        emit tree.clicked(node);
        const QString folder = node.data().toString();
        // Folder "A" shows big.txt but not deep.dat, which sits in "A\sub\".
        EXPECT_EQ(Column(TArchiveListModel::colFilename),
                  folder == "A" ? QStringList{"big.txt"} : QStringList{"small.bin"})
            << folder.toStdString();
    }
}

TEST_F(ArchiveListTest, EscapeCancelsALoad)
{
    // The key release waits in the event queue, so it only arrives once the load processes events.
    QCoreApplication::postEvent(window_.get(), new QKeyEvent(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier));
    window_->OpenArchive(archive_, true);
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_EQ(window_->ListModel().rowCount(), 0);
    EXPECT_EQ(window_->windowTitle(), "Quiba");
    const QStringList lines = window_->Log().Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_TRUE(lines.last().endsWith("] Operation canceled by the user")) << lines.last().toStdString();
    EXPECT_EQ(window_->Log().LineKinds().last(), lkError);
}

TEST_F(ArchiveListTest, MissingArchiveAsksToCreateIt)
{
    // The scripted answer No declines creating the missing file, so no archive gets opened.
    prompts_.messageAnswers.push_back(mbNo);
    window_->OpenArchive(dir_.filePath("new.zip"), true);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Create New ZIP");
    EXPECT_EQ(prompts_.messages[0].text, "The specified file does not exist do you wish to create it?");
    EXPECT_EQ(prompts_.messages[0].buttons, mbYes | mbNo | mbCancel);
    EXPECT_FALSE(window_->ArchiveOpen);
}

TEST_F(ArchiveListTest, OpenCommandAndCommandLine)
{
    prompts_.fileAnswers.push_back({true, archive_});
    window_->Actions.Open->trigger();
    ASSERT_EQ(prompts_.fileRequests.size(), 1u);
    // The filter uses pairs of description and pattern separated by '|'.
    EXPECT_EQ(prompts_.fileRequests[0].filter, "ZIP files (*.zip)|*.zip|JAR Files (*.jar)|*.jar");
    EXPECT_EQ(window_->ListModel().rowCount(), 4);
    // Opening through the dialog records the archive's folder as the dialog's next starting
    // folder.
    EXPECT_EQ(options_->GetOption(optOpenDlgInitialDir).toString(), dir_.path());
    EXPECT_EQ(window_->RecentFiles().first(), archive_);

    // The second window shares the option store, styles and prompts with the first.
    TMainform second(*options_, styles_, prompts_);
    const QString spaced = dir_.filePath("my list.zip");
    QFile::copy(archive_, spaced);
    // The path comes split at its space into two arguments; the window joins them back into "my
    // list.zip".
    second.OpenFromCommandLine({dir_.filePath("my"), "list.zip"});
    EXPECT_EQ(second.ArchiveName, spaced);
    EXPECT_EQ(second.ListModel().rowCount(), 4);
}

TEST_F(ArchiveListTest, SelectionCommandsAndMenuEnabling)
{
    window_->OpenArchive(archive_, true);
    window_->Actions.SelectAll->trigger();
    // Indices are listed in row order, 0 to 3.
    EXPECT_EQ(window_->CollectSelectedItems(), (QList<int>{0, 1, 2, 3}));
    window_->DoMainMenuUpdate();
    EXPECT_TRUE(window_->Actions.RemoveFiles->isEnabled());
    // Execute needs exactly one selected entry, so four selected leave it disabled, while one
    // alone enables it further down.
    EXPECT_FALSE(window_->Actions.Execute->isEnabled());
    window_->Actions.SelectNone->trigger();
    EXPECT_TRUE(window_->CollectSelectedItems().isEmpty());
    window_->ArchiveList().selectionModel()->select(window_->ListModel().index(1, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window_->Actions.InvertSelection->trigger();
    EXPECT_EQ(window_->CollectSelectedItems(), (QList<int>{0, 2, 3}));
    window_->Actions.SelectNone->trigger();
    window_->ArchiveList().selectionModel()->select(window_->ListModel().index(1, 0),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Menu enabling is not refreshed on its own here, so the test calls the update before reading
    // it.
    window_->DoMainMenuUpdate();
    EXPECT_TRUE(window_->Actions.Execute->isEnabled());
}

// Timing of a 100,000-entry load; run by hand with --gtest_also_run_disabled_tests.
TEST(ArchiveListSpeed, DISABLED_HundredThousandEntries)
{
    // 100,000 empty files spread over 500 folders, d000 to d499, made once and loaded twice.
    QTemporaryDir dir;
    const QString archive = dir.filePath("many.zip");
    const std::string script = "import zipfile\n"
                               "with zipfile.ZipFile('" + archive.toStdString() + "', 'w') as z:\n"
                               "    for i in range(100000):\n"
                               "        z.writestr('d%03d/f%06d.txt' % (i % 500, i), b'')\n";
    WriteFile(dir.filePath("make.py").toStdString(), script);
    ASSERT_EQ(RunCommand("python3 " + Quote(dir.filePath("make.py").toStdString())).exitCode, 0);
    auto options = CreateOptionStore(OpenSettingsFile(dir.filePath("Quiba.conf")));
    TFileStyleList styles;
    ScriptedPrompts prompts;
    for (bool withTree : {false, true}) {
        TMainform window(*options, styles, prompts);
        window.show();
        if (withTree)
            window.Actions.FolderTree->trigger();
        QElapsedTimer timer;
        timer.start();
        window.OpenArchive(archive, true);
        // Processing events afterwards counts any queued work of the load in the time as well.
        QCoreApplication::processEvents();
        const qint64 ms = timer.elapsed();
        std::cout << (withTree ? "with tree: " : "without tree: ") << ms << " ms, rows "
                  << window.ListModel().rowCount() << "\n";
        EXPECT_LT(ms, 2000);
    }
}

// An archive whose end record is gone: Cancel ends the load once; OK reads what the
// local headers still give.
TEST_F(ArchiveListTest, IncompleteArchiveAsksOnce)
{
    std::vector<uint8_t> bytes = ReadFile(archive_.toStdString());
    // Cut just before the central directory: the local headers and data remain.
    size_t cut = bytes.size();
    // The loop stops at the first match; with none, cut stays at the full size and the file is
    // unchanged.
    for (size_t i = 0; i + 4 <= bytes.size(); ++i)
        if (bytes[i] == 'P' && bytes[i + 1] == 'K' && bytes[i + 2] == 1 && bytes[i + 3] == 2) {
            cut = i;
            break;
        }
    bytes.resize(cut);
    const QString damaged = dir_.filePath("damaged.zip");
    WriteFile(damaged.toStdString(), bytes);

    // Rejecting the dialog must end the load after that one dialog, with no further prompt.
    prompts_.dialogScripts.push_back([](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), "Incomplete Zip File!");
        return int(QDialog::Rejected);
    });
    window_->OpenArchive(damaged, true);
    EXPECT_EQ(prompts_.dialogsRun.size(), 1u);
    EXPECT_FALSE(window_->ArchiveOpen);
    EXPECT_EQ(window_->windowTitle(), "Quiba");
    QStringList errors;
    const QStringList lines = window_->Log().Lines();
    const QList<int> kinds = window_->Log().LineKinds();
    for (int i = 0; i < lines.size(); ++i)
        if (kinds[i] == lkError)
            errors << lines[i].mid(lines[i].indexOf("] ") + 2);
    EXPECT_EQ(errors, (QStringList{"Incomplete Zip", "Not a valid zip file!"}));

    // Accepting reads the four entries from their local headers alone.
    prompts_.dialogScripts.push_back([](QDialog&) { return int(QDialog::Accepted); });
    window_->OpenArchive(damaged, true);
    EXPECT_EQ(prompts_.dialogsRun.size(), 2u);
    EXPECT_TRUE(window_->ArchiveOpen);
    EXPECT_EQ(window_->ListModel().rowCount(), 4);
}

TEST_F(ArchiveListTest, CommentFieldAndFileStyles)
{
    // A style for ".bin" files: bold with red text.
    auto exe = std::make_unique<TFileStyle>();
    exe->Name = "Binaries";
    exe->SetExtensions(".bin");
    exe->Style = fsBold;
    exe->TextColor = RgbColor(200, 0, 0);
    styles_.Add(std::move(exe));
    window_->OpenArchive(archive_, true);

    const int small = 2;  // "a\small.bin", with the comment "note"
    ASSERT_EQ(window_->ListModel().CellText(small, TArchiveListModel::colFilename), "small.bin");
    QItemSelectionModel* selection = window_->ArchiveList().selectionModel();
    selection->select(window_->ListModel().index(small, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The field takes the comment of the single selected entry.
    window_->PrepareCommentField();
    EXPECT_EQ(window_->InPlaceComment().text(), "note");
    EXPECT_TRUE(window_->InPlaceComment().isEnabled());
    // Adding row 0 makes two selected rows, so the field shows a placeholder instead of one
    // comment.
    selection->select(window_->ListModel().index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    window_->PrepareCommentField();
    EXPECT_EQ(window_->InPlaceComment().text(), "<Multiple Files>");
    selection->clearSelection();
    window_->PrepareCommentField();
    EXPECT_FALSE(window_->InPlaceComment().isEnabled());

    // The style is checked on the size column, so it applies to the whole row, not only the name.
    const QModelIndex bin = window_->ListModel().index(small, TArchiveListModel::colSize);
    EXPECT_TRUE(bin.data(Qt::FontRole).value<QFont>().bold());
    EXPECT_EQ(bin.data(Qt::ForegroundRole).value<QColor>(), QColor(200, 0, 0));
    const QModelIndex txt = window_->ListModel().index(0, TArchiveListModel::colFilename);
    // A row that matches no style gives no font at all, leaving the view's default.
    EXPECT_FALSE(txt.data(Qt::FontRole).isValid());
}
