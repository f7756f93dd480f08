// Extract Here and Extract to Folder, from the window's menus and as the desktop's
// actions (quiba --extract-here / --extract-to-folder): where the files land for
// archives whose root holds one item or several, the menu caption, and that an
// existing file is replaced only when the user says so.

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "app/desktop/DesktopExtraction.h"
#include "app/desktop/ExtractHere.h"
#include "app/window/WindowExtras.h"
#include "ArchiveCommandFixture.h"

using namespace quiba::app;
using namespace quiba::app::test;
using namespace quiba::test;

namespace {

struct PlaceCase {
    const char* archive;  // file name; it lies in its own folder
    std::vector<std::pair<std::string, std::string>> entries;
    TExtractPlace place;
    const char* folder;  // where the entries' stored paths begin, below the archive's folder
};

const PlaceCase kPlaceCases[] = {
    // One folder at the root: its files go beside the archive, not into proj/proj/.
    {"proj.zip", {{"proj/a.txt", "alpha\n"}, {"proj/sub/b.txt", "beta\n"}}, TExtractPlace::Here, ""},
    // One file at the root: beside the archive.
    {"single.zip", {{"readme.txt", "read me\n"}}, TExtractPlace::Here, ""},
    // Several items at the root: a folder named after the archive holds them.
    {"many.zip", {{"a.txt", "one\n"}, {"b/c.txt", "two\n"}, {"d/", ""}}, TExtractPlace::Here, "many/"},
    // Extract to Folder always makes the folder, one root item or not.
    {"proj.zip", {{"proj/a.txt", "alpha\n"}}, TExtractPlace::ToFolder, "proj/"},
    {"many.zip", {{"a.txt", "one\n"}, {"b/c.txt", "two\n"}}, TExtractPlace::ToFolder, "many/"},
    // No extension: the folder cannot take the archive's own name.
    {"bundle", {{"x.txt", "x\n"}, {"y.txt", "y\n"}}, TExtractPlace::Here, "bundle files/"},
};

class ExtractHereTest : public ArchiveCommandTest {
protected:
    QString MakeCaseArchive(const PlaceCase& c, int n)
    {
        const QString folder = root_ + QString("/case%1").arg(n);
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString archive = folder + "/" + c.archive;
        EXPECT_TRUE(MakeZip(archive, c.entries));
        return archive;
    }

    static void ExpectExtracted(const PlaceCase& c, const QString& archive)
    {
        const QString base = QFileInfo(archive).absolutePath() + "/" + c.folder;
        for (const auto& [name, content] : c.entries) {
            const QString path = base + QString::fromStdString(name);
            if (name.back() == '/') {
                EXPECT_TRUE(QFileInfo(path).isDir()) << path.toStdString();
                continue;
            }
            EXPECT_EQ(ReadFile(path.toStdString()), std::vector<uint8_t>(content.begin(), content.end()))
                << path.toStdString();
        }
        // Nothing else was made beside the archive.
        QStringList expectedTop{QFileInfo(archive).fileName()};
        if (*c.folder)
            expectedTop << QString(c.folder).section('/', 0, 0);
        else
            for (const auto& entry : c.entries)
                expectedTop << QString::fromStdString(entry.first).section('/', 0, 0);
        expectedTop.removeDuplicates();
        expectedTop.sort();
        QStringList top = QDir(QFileInfo(archive).absolutePath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        top.sort();
        EXPECT_EQ(top, expectedTop);
    }
};

TEST_F(ExtractHereTest, FromTheWindowTheFilesLandWhereTheRootCallsFor)
{
    int n = 0;
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(std::string(c.archive) + (c.place == TExtractPlace::Here ? " here" : " to folder"));
        const QString archive = MakeCaseArchive(c, n++);
        Open(archive);
        TWindowExtras& extras = window_->Extras();
        (c.place == TExtractPlace::Here ? extras.ExtractHere : extras.ExtractToFolder)->trigger();
        ExpectExtracted(c, archive);
        const QStringList log = LogTexts();
        const QString destination = QDir::toNativeSeparators(
            QDir::cleanPath(QFileInfo(archive).absolutePath() + "/" + c.folder));
        EXPECT_TRUE(log.contains("Extracted to " + destination)) << log.join("\n").toStdString();
        EXPECT_TRUE(prompts_.messages.empty());
    }
}

TEST_F(ExtractHereTest, AsTheDesktopsActionsWithOnlyAProgressWindow)
{
    int n = 0;
    for (const PlaceCase& c : kPlaceCases) {
        SCOPED_TRACE(std::string(c.archive) + (c.place == TExtractPlace::Here ? " here" : " to folder"));
        const QString archive = MakeCaseArchive(c, n++);
        TExtractPlace place = TExtractPlace::Here;
        QStringList archives;
        ASSERT_TRUE(ParseDesktopExtraction(
            {c.place == TExtractPlace::Here ? "--extract-here" : "--extract-to-folder", archive}, place, archives));
        EXPECT_EQ(place, c.place);
        EXPECT_EQ(archives, QStringList{archive});
        EXPECT_EQ(RunDesktopExtraction(archives, place, prompts_), 0);
        ExpectExtracted(c, archive);
    }
    EXPECT_TRUE(prompts_.messages.empty());
    EXPECT_TRUE(prompts_.dialogsRun.empty());
    // Opening an archive is still the plain command line.
    TExtractPlace place;
    QStringList archives;
    EXPECT_FALSE(ParseDesktopExtraction({"/some/archive.zip"}, place, archives));
    // A missing archive is reported and the next one is still extracted.
    const QString good = MakeCaseArchive(kPlaceCases[1], 99);
    prompts_.messageAnswers = {mbOk};
    EXPECT_EQ(RunDesktopExtraction({root_ + "/missing.zip", good}, TExtractPlace::Here, prompts_), 1);
    ASSERT_EQ(prompts_.messages.size(), 1u);
    EXPECT_EQ(prompts_.messages[0].caption, "Quiba");
    EXPECT_EQ(prompts_.messages[0].text, "file not found: " + root_ + "/missing.zip");
    ExpectExtracted(kPlaceCases[1], good);
}

TEST_F(ExtractHereTest, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    // Even with the option that replaces without asking.
    options_->SetOption(optOverwriteMode, 1);
    const PlaceCase& c = kPlaceCases[2];  // many.zip: a.txt, b/c.txt
    const QString archive = MakeCaseArchive(c, 0);
    const QString folder = QFileInfo(archive).absolutePath() + "/many/";
    ASSERT_TRUE(QDir().mkpath(folder + "b"));
    WriteFile((folder + "a.txt").toStdString(), std::string("mine\n"));
    WriteFile((folder + "b/c.txt").toStdString(), std::string("mine too\n"));
    Open(archive);
    prompts_.messageAnswers = {mbNo, mbYes};
    window_->Extras().ExtractHere->trigger();
    ASSERT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(prompts_.messages[0].caption, "Confirm Replace");
    EXPECT_EQ(prompts_.messages[0].text, "Replace existing copy of " + QDir::toNativeSeparators(folder + "a.txt") + "?");
    EXPECT_EQ(prompts_.messages[1].text,
              "Replace existing copy of " + QDir::toNativeSeparators(folder + "b/c.txt") + "?");
    EXPECT_EQ(ReadFile((folder + "a.txt").toStdString()), std::vector<uint8_t>({'m', 'i', 'n', 'e', '\n'}));
    EXPECT_EQ(ReadFile((folder + "b/c.txt").toStdString()), std::vector<uint8_t>({'t', 'w', 'o', '\n'}));

    // The desktop action asks the same way.
    WriteFile((folder + "a.txt").toStdString(), std::string("mine\n"));
    prompts_.messages.clear();
    prompts_.messageAnswers = {mbNo, mbNo};
    EXPECT_EQ(RunDesktopExtraction({archive}, TExtractPlace::ToFolder, prompts_), 0);
    EXPECT_EQ(prompts_.messages.size(), 2u);
    EXPECT_EQ(ReadFile((folder + "a.txt").toStdString()), std::vector<uint8_t>({'m', 'i', 'n', 'e', '\n'}));
}

TEST_F(ExtractHereTest, OfferedInTheActionsMenuAndTheListsMenuWithTheFolderName)
{
    const QString archive = MakeCaseArchive(kPlaceCases[2], 0);
    Open(archive);
    TWindowExtras& extras = window_->Extras();
    QMenu* actionsMenu = nullptr;
    for (QAction* top : window_->menuBar()->actions())
        if (top->text() == "&Actions")
            actionsMenu = top->menu();
    ASSERT_NE(actionsMenu, nullptr);
    for (QMenu* menu : {actionsMenu, &window_->ListContextMenu()}) {
        emit menu->aboutToShow();
        const QList<QAction*> items = menu->actions();
        const qsizetype extract = items.indexOf(window_->Actions.ExtractFiles);
        ASSERT_GE(extract, 0);
        ASSERT_LT(extract + 2, items.size());
        EXPECT_EQ(items[extract + 1], extras.ExtractHere);
        EXPECT_EQ(items[extract + 2], extras.ExtractToFolder);
        EXPECT_TRUE(items.contains(extras.OpenWith));
    }
    EXPECT_EQ(extras.ExtractHere->text(), "Extract Here");
    EXPECT_EQ(extras.ExtractToFolder->text(), "Extract to Folder \"many/\"");
    EXPECT_TRUE(extras.ExtractHere->isEnabled());
    window_->Actions.Close->trigger();
    emit actionsMenu->aboutToShow();
    EXPECT_FALSE(extras.ExtractHere->isEnabled());
    EXPECT_FALSE(extras.ExtractToFolder->isEnabled());
}

TEST(ExtractHereRulesTest, RootItemsAndFolderNames)
{
    EXPECT_EQ(RootItemCount({}), 0);
    EXPECT_EQ(RootItemCount({"a\\b.txt", "a\\c\\d.txt", "a\\"}), 1);
    EXPECT_EQ(RootItemCount({"a\\b.txt", "b.txt"}), 2);
    EXPECT_EQ(RootItemCount({"x.txt"}), 1);
    EXPECT_EQ(ArchiveFolderName("/home/u/photos.zip"), "photos");
    EXPECT_EQ(ArchiveFolderName("/home/u/backup.2024.zip"), "backup.2024");
    EXPECT_EQ(ArchiveFolderName("/home/u/README"), "README files");
    EXPECT_EQ(ExtractHereDestination("/home/u/photos.zip", 1, TExtractPlace::Here), "/home/u");
    EXPECT_EQ(ExtractHereDestination("/home/u/photos.zip", 2, TExtractPlace::Here), "/home/u/photos");
    EXPECT_EQ(ExtractHereDestination("/home/u/photos.zip", 1, TExtractPlace::ToFolder), "/home/u/photos");
}

}  // namespace
