// Cut, Copy and Paste, and the adding of files from outside that Paste and a drop on the
// list share. Entries leave the archive as files extracted to disk and offered on the
// clipboard; files enter it through the writing engine's add.

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QSet>
#include <QStandardPaths>
#include <QTreeView>
#include <cstdlib>

#include "app/glue/BeepRule.h"
#include "app/transfer/TransferMime.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "base/ZipExceptions.h"
#include "uibase/Options.h"
#include "uibase/OptionsManager.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// Sets the engine's root folder for one add and puts the earlier one back afterwards,
// so that a folder of the archive's tree never leaks into a later command.
class TRootDirScope {
public:
    TRootDirScope(quiba::TVUDEvu& engine, const QString& root) : engine_(engine), saved_(engine.RootDir())
    {
        engine_.SetRootDir(root.toStdString());
    }
    ~TRootDirScope() { engine_.SetRootDir(saved_); }
    TRootDirScope(const TRootDirScope&) = delete;
    TRootDirScope& operator=(const TRootDirScope&) = delete;

private:
    quiba::TVUDEvu& engine_;
    std::string saved_;
};

// Full names, in lower case, of the entries at the archive's root.
QSet<QString> RootEntries(const quiba::TVOZEvOvo& engine)
{
    QSet<QString> names;
    for (int i = 0; i < engine.EntryCount(); ++i)
        if (engine.EntryPath(i).empty())
            names.insert(QString::fromStdString(engine.EntryFullName(i)).toLower());
    return names;
}

// A folder's whole content, recursively; a file as itself.
std::vector<std::string> AddItems(const QStringList& paths)
{
    std::vector<std::string> items;
    for (const QString& path : paths) {
        const bool folder = QFileInfo(path).isDir();
        QString item = path;
        if (folder && !item.endsWith(QDir::separator()))
            item += QDir::separator();
        items.push_back((folder ? item + QLatin1Char('*') : item).toStdString());
    }
    return items;
}

}  // namespace

void TMainform::ConnectTransferCommands()
{
    connect(Actions.Cut, &QAction::triggered, this, &TMainform::Cut1Click);
    connect(Actions.Copy, &QAction::triggered, this, &TMainform::Copy1Click);
    connect(Actions.Paste, &QAction::triggered, this, &TMainform::Paste1Click);
    ConnectDropTarget();
}

QString TMainform::CutFolderRoot() const
{
    return QDir::toNativeSeparators(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                    QStringLiteral("/Cut"));
}

void TMainform::Copy1Click()
{
    if (EngineRunning)
        return;
    QStringList paths;
    if (ExtractItemsToTemp(CollectSelectedItems(), paths) != 1)
        return;
    QGuiApplication::clipboard()->setMimeData(FileListMimeData(paths, TFileTransfer::Copy));
}

void TMainform::Cut1Click()
{
    const QList<int> rows = CollectSelectedItems();
    if (EngineRunning || rows.isEmpty())
        return;
    // The copies are all that is left of the entries once they are removed: they go to
    // a folder of their own that outlives the program, never to the temporary folder.
    QDir().mkpath(CutFolderRoot());
    QByteArray pattern = QFile::encodeName(CutFolderRoot() + QDir::separator() + QStringLiteral("QVZXXXXXX"));
    if (!::mkdtemp(pattern.data())) {
        log_->AddError(QStringLiteral("Could not create a folder in ") + CutFolderRoot());
        return;
    }
    const QString folder = QFile::decodeName(pattern);
    QStringList paths;
    if (ExtractItemsToFolder(rows, folder, paths) != 1) {
        // Not every entry is on disk: nothing is removed, and the partial copies go.
        QDir(folder).removeRecursively();
        log_->AddError(QStringLiteral("Nothing was cut: not every file could be extracted"));
        return;
    }
    QGuiApplication::clipboard()->setMimeData(FileListMimeData(paths, TFileTransfer::Cut));
    log_->AddInfo(QStringLiteral("The cut files are kept in %1").arg(folder));

    QString failure;
    {
        TEngineRunGuard running(*this);
        // By index, as they were extracted: a name holding "?" or "*" removes only itself.
        SelectEngineEntries(rows);
        try {
            engine_->RemoveEntries();
            engine_->SaveChanges();
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    ReloadArchive();
    ReportFailure(failure);
}

void TMainform::Paste1Click()
{
    if (EngineRunning || !ArchiveOpen)
        return;
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    const QStringList paths = data ? LocalFilesOf(*data) : QStringList();
    if (paths.isEmpty()) {
        log_->AddInfo(QStringLiteral("No files in the clipboard"));
        return;
    }
    AddFileList(paths, true);
}

void TMainform::AddFileList(const QStringList& paths, bool pasting)
{
    if (EngineRunning || paths.isEmpty())
        return;
    quiba::TVUDEvu& engine = *engine_;
    const bool intoTreeFolder = options_.GetOption(optTreeViewPasteInFolder).toBool();
    uint32_t started = 0;
    StartTiming(started);
    QString failure;
    {
        TEngineRunGuard running(*this);
        TWaitCursor cursor;
        try {
            try {
                engine.SetZipName(ArchiveName.toStdString());
            } catch (const quiba::EIncompleteZip&) {
            }
            QSet<QString> rootBefore;
            if (intoTreeFolder || pasting)
                rootBefore = RootEntries(engine);
            const QString rootDir = !pasting && intoTreeFolder ? SelectedTreeFolder()
                                                               : QString::fromStdString(engine.RootDir());
            TRootDirScope root(engine, rootDir);
            if (pasting)
                engine.TempPath = TempFolder().toStdString();
            engine.FilesList.clear();
            engine.SetStorePaths(options_.GetOption(optKeepDirectoryPaste).toBool());
            engine.FilesList = AddItems(paths);
            engine.Recurse = true;
            int count = 0;
            try {
                count = engine.ZipFiles();
            } catch (const quiba::EIncompleteZip&) {
                count = 0;
            }
            if (intoTreeFolder) {
                // The files the add put at the root go into the tree's selected folder;
                // entries that were at the root before stay where they are.
                const QString folder = FolderTreeView().isHidden() ? QString() : SelectedTreeFolder();
                for (int i = 0; i < engine.EntryCount(); ++i) {
                    if (engine.EntryPath(i).empty() &&
                        !rootBefore.contains(QString::fromStdString(engine.EntryFullName(i)).toLower()))
                        engine.SetEntryPath(i, folder.toStdString());
                }
            }
            engine.SaveChanges();
            LogAdditionDone(count, started);
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    ReloadArchive();
    ReportFailure(failure);
}

}  // namespace quiba::app
