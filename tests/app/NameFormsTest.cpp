// Names and modes in the window: the "Name Encoding" submenu re-reads the names of an
// archive from an old tool in the chosen code page, the Attributes column shows Unix
// modes, and the add dialog's name form and link choices.

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QMenu>
#include <QTemporaryDir>

#include "app/list/ArchiveListModel.h"
#include "app/window/MainForm.h"
#include "dialogs/AddForm.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/SettingsLocation.h"
#include "write/VUDEvu.h"
#include "LegacyNamedArchive.h"
#include "ScriptedPrompts.h"
#include "TestSupport.h"

using namespace quiba::app;
using quiba::app::test::ScriptedPrompts;
using namespace quiba::test;

namespace {

// Fixture that gives each test a fresh main window, with its options kept in a settings file
// inside a temporary folder, so a choice made in one test cannot reach the next.
class NameFormsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Fixes the default locale to C so that locale-dependent text in the window does not vary
        // with the machine running the tests.
        QLocale::setDefault(QLocale::c());
        options_ = CreateOptionStore(OpenSettingsFile(dir_.filePath("Quiba.conf")));
        // The window holds options_, styles_ and prompts_ by reference; they are declared before
        // window_, so they are destroyed after it.
        window_ = std::make_unique<TMainform>(*options_, styles_, prompts_);
    }
    // Returns to the working folder captured when the fixture was built, in case a test moved it.
    void TearDown() override { QDir::setCurrent(startFolder_); }

    // Collects one column's text for every row, top to bottom; an empty list gives an empty
    // QStringList.
    QStringList Column(int column) const
    {
        QStringList cells;
        for (int r = 0; r < window_->ListModel().rowCount(); ++r)
            cells << window_->ListModel().CellText(r, column);
        return cells;
    }

    // Looks up a Name Encoding item by its exact text and returns nullptr when either the menu or
    // the item is missing.
    QAction* EncodingItem(const QString& text) const
    {
        auto* menu = window_->findChild<QMenu*>(QStringLiteral("NameEncodingMenu"));
        if (!menu)
            return nullptr;
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    // Initialised at construction, before SetUp runs, so TearDown always has the folder the test
    // started in.
    QString startFolder_ = QDir::currentPath();
    QTemporaryDir dir_;
    std::unique_ptr<TOptionsManager> options_;
    TFileStyleList styles_;
    ScriptedPrompts prompts_;
    std::unique_ptr<TMainform> window_;
};

}  // namespace

TEST_F(NameFormsWindow, Cp866ChosenInTheMenuShowsCyrillicNames)
{
    const QString archive = dir_.filePath("ru.zip");
    // The names are written as CP866 bytes; before keeps the raw file so the test can show that
    // choosing an encoding never rewrites the archive.
    WriteFile(archive.toStdString(), LegacyNamedArchive(Cp866Entries()));
    const auto before = ReadFile(archive.toStdString());
    window_->OpenArchive(archive, true);
    using M = TArchiveListModel;
    // With the default CP437 the same bytes read as these other characters, not as the Cyrillic
    // name.
    EXPECT_EQ(Column(M::colFilename)[0], QString::fromUtf8("\u00C5\u03B1\u00BF\u00F3\u00D1\u0393.txt"));

    auto* menu = window_->findChild<QMenu*>(QStringLiteral("NameEncodingMenu"));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->title(), "Name Encoding");
    QStringList items;
    for (QAction* action : menu->actions())
        items << action->text();
    EXPECT_EQ(items, (QStringList{"CP437", "CP850", "CP852", "CP866", "Windows-1250", "Windows-1251",
                                  "Windows-1252", "Shift-JIS", "GBK", "Big5", "EUC-KR"}));
    ASSERT_NE(EncodingItem("CP437"), nullptr);
    // CP437 is the item checked before the user chooses.
    EXPECT_TRUE(EncodingItem("CP437")->isChecked());

    EncodingItem("CP866")->trigger();
    EXPECT_TRUE(EncodingItem("CP866")->isChecked());
    // The items act as one exclusive group: checking CP866 unchecks CP437.
    EXPECT_FALSE(EncodingItem("CP437")->isChecked());
    const QString first = QString::fromUtf8(kCp866Names[0]);
    const QString second = QString::fromUtf8(kCp866Names[1]);
    // The second name holds a folder: the filename column keeps the part after the first '/', and
    // the path column shows the folder with a backslash, while the top-level entry has an empty
    // path.
    EXPECT_EQ(Column(M::colFilename), (QStringList{first, second.section('/', 1)}));
    EXPECT_EQ(Column(M::colPath), (QStringList{"", second.section('/', 0, 0) + "\\"}));
    EXPECT_EQ(ReadFile(archive.toStdString()), before);

    // Switching back re-reads the names in CP437 and gives the first reading again.
    EncodingItem("CP437")->trigger();
    EXPECT_EQ(Column(M::colFilename)[0], QString::fromUtf8("\u00C5\u03B1\u00BF\u00F3\u00D1\u0393.txt"));
}

TEST_F(NameFormsWindow, AttributesShowUnixModesForUnixEntries)
{
    if (!HasTool("python3"))
        GTEST_SKIP() << "python3 is needed to make the test archive";
    const QString archive = dir_.filePath("modes.zip");
    // Two entries claim create_system 3 (Unix) with the mode in the upper 16 bits of
    // external_attr, a regular 0755 file and a 0777 symlink; the third claims DOS with bits 0x21,
    // read-only plus archive.
    const std::string script =
        "import sys, zipfile\n"
        "with zipfile.ZipFile(sys.argv[1], 'w') as z:\n"
        "    for name, system, attr in [('run.sh', 3, (0o100755 << 16) | 0x20), ('link', 3, 0o120777 << 16),\n"
        "                               ('dos.txt', 0, 0x21)]:\n"
        "        i = zipfile.ZipInfo(name)\n"
        "        i.create_system = system\n"
        "        i.external_attr = attr\n"
        "        z.writestr(i, 'x')\n";
    ASSERT_EQ(RunCommand("python3 -c " + Quote(script) + " " + Quote(archive.toStdString())).exitCode, 0);
    window_->OpenArchive(archive, true);
    // Unix entries show ls-style mode strings, and the DOS entry shows letters, R for read-only
    // and A for archive.
    EXPECT_EQ(Column(TArchiveListModel::colAttributes), (QStringList{"-rwxr-xr-x", "lrwxrwxrwx", "RA"}));
}

TEST(NameFormsAddDialog, NameFormAndLinkChoicesOnTheAdvancedPage)
{
    QTemporaryDir dir;
    auto options = CreateOptionStore(OpenSettingsFile(dir.filePath("Quiba.conf")));
    quiba::TVUDEvu engine;
    ScriptedPrompts prompts;
    {
        // Built in its own scope so the dialog is gone before the stored options are read.
        TAddForm dialog(*options, engine, prompts);
        EXPECT_EQ(dialog.NamesForOldTools().text(), "Write names for old DOS tools");
        EXPECT_EQ(dialog.StoreLinks().text(), "Store symbolic links as links");
        EXPECT_FALSE(dialog.NamesForOldTools().isChecked());
        EXPECT_TRUE(dialog.StoreLinks().isChecked());
        // Both sit on the Advanced page, beside the 8.3 choice.
        EXPECT_EQ(dialog.NamesForOldTools().parentWidget(), dialog.DosNames().parentWidget());
        EXPECT_EQ(dialog.StoreLinks().parentWidget(), dialog.DosNames().parentWidget());
        dialog.NamesForOldTools().setChecked(true);
        dialog.StoreLinks().setChecked(false);
        // Rejected, yet the checks below expect both choices to have been saved.
        dialog.reject();
    }
    // The old-tools box is stored under optDosNames.
    EXPECT_TRUE(options->GetOption(optDosNames).toBool());
    EXPECT_FALSE(options->GetOption(optStoreLinks).toBool());
    // A new dialog starts from the values the first one saved.
    TAddForm again(*options, engine, prompts);
    EXPECT_TRUE(again.NamesForOldTools().isChecked());
    EXPECT_FALSE(again.StoreLinks().isChecked());
}
