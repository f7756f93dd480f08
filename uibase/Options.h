#pragma once
// The program's option table: the handle of every option (its ID) and the function
// that defines all of them in order.

#include <memory>

#include "uibase/OptionsManager.h"

namespace quiba::app {

enum OptionHandle : int {
    optOpenDlgInitialDir, optSaveDlgInitialDir, optViewStyle, optShowOutput, optAddToRecentDocs,
    optLogTBHeight, optTempDir, optAntiVirusPath, optAntiVirusParams, optAntiVirusRunMini,
    optZipDirs, optOverwriteMode, optAllFiles, optRecentFolders, optKeepAttr,
    optExtractRootDir, optExtractLastDir, optAddLasDir, optCompressLevel, optDOS83Names,
    optReplaceMode, optRootDirWildcards, optSaveFolderInfo, optSaveVolumeInfo, optRecurseFolders,
    optExtendedStyles, optRecentFiles, optShowTree, optTreeWidth, optStartupTips,
    optLastTip, optKeepDirectoryPaste, optTreeViewPasteInFolder, optGifsAsVideo, optBeepOnLongOps,
    optShowLogOnError, optFindText, optReplaceFind, optReplaceReplace, optEditorSaveDir,
    optQuibaPath, optRecentFilesCount, optShowAssocDialog, optDosNames, optStoreLinks,
    optAesEncryption, optWorkers,
    optCount
};
static_assert(optCount == 47);

// Defines the 47 options in table order (each AddOption returns the handle above).
void DefineOptions(TOptionsManager& store);

// Creates the store over the given settings, defines every option and loads them.
std::unique_ptr<TOptionsManager> CreateOptionStore(std::unique_ptr<QSettings> settings);

// The system's temporary folder without a trailing separator, symbolic links resolved.
QString DefaultTempDir();
// Stands in for the "C:\" default of folder options: the user's home folder.
QString DefaultFolder();

}  // namespace quiba::app
