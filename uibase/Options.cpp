/*
 * Builds the program's option table: every option with its settings key, value name, default and
 * type, plus the default folders some options start from. DefineOptions registers the rows in the
 * exact order of OptionHandle, because TOptionsManager hands out IDs in registration order.
 * CreateOptionStore defines the table first and only then loads, so each defined option receives
 * its stored value or its default.
 */
#include "uibase/Options.h"

#include <QDir>
#include <QFileInfo>

#include "uibase/SettingsLocation.h"

namespace quiba::app {

QString DefaultTempDir()
{
    // canonicalFilePath resolves symbolic links but returns an empty string when the path does not
    // exist, hence the fallback to the unresolved path.
    QString path = QFileInfo(QDir::tempPath()).canonicalFilePath();
    if (path.isEmpty())
        path = QDir::tempPath();
    // Trailing slashes are cut only while more than one character remains, so "/tmp/" becomes
    // "/tmp" and the root "/" is kept as is.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return QDir::toNativeSeparators(path);
}

QString DefaultFolder()
{
    return QDir::toNativeSeparators(QDir::homePath());
}

void DefineOptions(TOptionsManager& store)
{
    const QString general = kRegistryRoot + QStringLiteral("\\General");
    const QString antiVirus = kRegistryRoot + QStringLiteral("\\AntiVirus");
    const QString extract = kRegistryRoot + QStringLiteral("\\Extract");
    const QString add = kRegistryRoot + QStringLiteral("\\Add");
    const QString editor = kRegistryRoot + QStringLiteral("\\Editor");
    const QString folder = DefaultFolder();
    const QString none;

    // One option definition. A QVariant built from an int, bool or QString literal has the
    // metatype that TypeCodeOf maps to the row's type (otInteger, otBoolean or otText).
    struct Row {
        OptionHandle handle;
        QString key;
        const char* name;
        QVariant value;
        int type;
    };
    // Row order must equal OptionHandle order, because AddOption assigns IDs 0, 1, 2 ... in call
    // order. ExtendedStyles' 528 is lvxHeaderDragDrop (16) plus lvxInfoTip (512). The "Quiba 5.0
    // Path" row uses kRegistryRoot itself, so that value sits at the top level of the settings.
    const Row rows[] = {
        {optOpenDlgInitialDir, general, "OpenDlgInitialDir", folder, otText},
        {optSaveDlgInitialDir, general, "SaveDlgInitialDir", folder, otText},
        {optViewStyle, general, "ViewStyle", 3, otInteger},
        {optShowOutput, general, "ShowOutput", false, otBoolean},
        {optAddToRecentDocs, general, "AddToRecentDocs", true, otBoolean},
        {optLogTBHeight, general, "LogTBHeight", 200, otInteger},
        {optTempDir, general, "TempDir", DefaultTempDir(), otText},
        {optAntiVirusPath, antiVirus, "Path", none, otText},
        {optAntiVirusParams, antiVirus, "Params", none, otText},
        {optAntiVirusRunMini, antiVirus, "RunMini", false, otBoolean},
        {optZipDirs, extract, "ZipDirs", true, otBoolean},
        {optOverwriteMode, extract, "OverwriteMode", 0, otInteger},
        {optAllFiles, extract, "AllFiles", true, otBoolean},
        {optRecentFolders, extract, "RecentFolders", none, otText},
        {optKeepAttr, extract, "KeepAttr", false, otBoolean},
        {optExtractRootDir, extract, "RootDir", none, otText},
        {optExtractLastDir, extract, "LastDir", folder, otText},
        {optAddLasDir, add, "LasDir", folder, otText},
        {optCompressLevel, add, "CompressLevel", 5, otInteger},
        {optDOS83Names, add, "DOS83Names", false, otBoolean},
        {optReplaceMode, add, "ReplaceMode", 1, otInteger},
        {optRootDirWildcards, add, "RootDirWildcards", none, otText},
        {optSaveFolderInfo, add, "SaveFolderInfo", false, otBoolean},
        {optSaveVolumeInfo, add, "SaveVolumeInfo", false, otBoolean},
        {optRecurseFolders, add, "RecurseFolders", false, otBoolean},
        {optExtendedStyles, general, "ExtendedStyles", 528, otInteger},
        {optRecentFiles, general, "RecentFiles", none, otText},
        {optShowTree, general, "ShowTree", false, otBoolean},
        {optTreeWidth, general, "TreeWidth", 275, otInteger},
        {optStartupTips, general, "StartupTips", true, otBoolean},
        {optLastTip, general, "LastTip", 0, otInteger},
        {optKeepDirectoryPaste, general, "KeepDirectoryPaste", false, otBoolean},
        {optTreeViewPasteInFolder, general, "TreeViewPasteInFolder", false, otBoolean},
        {optGifsAsVideo, general, "GifsAsVideo", false, otBoolean},
        {optBeepOnLongOps, general, "BeepOnLongOps", true, otBoolean},
        {optShowLogOnError, general, "ShowLogOnError", true, otBoolean},
        {optFindText, editor, "FindText", none, otText},
        {optReplaceFind, editor, "ReplaceFind", none, otText},
        {optReplaceReplace, editor, "ReplaceReplace", none, otText},
        {optEditorSaveDir, editor, "SaveDir", folder, otText},
        {optQuibaPath, kRegistryRoot, "Quiba 5.0 Path", folder, otText},
        {optRecentFilesCount, general, "RecentFilesCount", 6, otInteger},
        {optShowAssocDialog, general, "ShowAssocDialog", true, otBoolean},
        {optDosNames, add, "DosNames", false, otBoolean},
        {optStoreLinks, add, "StoreLinks", true, otBoolean},
        // Off: a password encrypts with the traditional cipher, on: with AES-256.
        {optAesEncryption, add, "AesEncryption", false, otBoolean},
        // Threads that compress while adding and decode while testing or extracting:
        // 0 for one per core.
        {optWorkers, general, "Workers", 0, otInteger},
    };
    // Catches, at compile time, a row count that differs from optCount; it cannot catch two rows
    // that are swapped.
    static_assert(std::size(rows) == optCount);
    for (const Row& row : rows) {
        const int id = store.AddOption(row.key, QString::fromLatin1(row.name), row.value, row.type);
        // Checks each row's position against its handle in debug builds. The (void)id keeps
        // release builds, where Q_ASSERT expands to nothing, free of an unused-variable warning.
        Q_ASSERT(id == row.handle);
        (void)id;
    }
}

std::unique_ptr<TOptionsManager> CreateOptionStore(std::unique_ptr<QSettings> settings)
{
    // The store takes ownership of the settings object.
    auto store = std::make_unique<TOptionsManager>(std::move(settings));
    DefineOptions(*store);
    // Must come after DefineOptions, because LoadAll only visits options already added.
    store->LoadAll();
    return store;
}

}  // namespace quiba::app
