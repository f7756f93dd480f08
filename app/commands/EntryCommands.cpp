// The commands on extracted copies of entries: the extraction of list rows into the
// temporary folder, Execute and View/Edit.

#include "app/commands/EntryCommands.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>
#include <cstdlib>

#include "app/list/ArchiveListModel.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "app/window/WindowExtras.h"
#include "base/ZipExceptions.h"
#include "platform/NativePath.h"
#include "read/ExtractTarget.h"
#include "uibase/Prompts.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// Clears the engine's root folder for one extraction and puts it back afterwards, also
// when the engine throws: the root folder of an earlier extraction would otherwise move
// the files away from where the command looks for them.
class NoRootDir {
public:
    explicit NoRootDir(quiba::TVUDEvu& engine) : engine_(engine), saved_(engine.RootDir()) { engine_.SetRootDir({}); }
    ~NoRootDir() { engine_.SetRootDir(saved_); }
    NoRootDir(const NoRootDir&) = delete;
    NoRootDir& operator=(const NoRootDir&) = delete;

private:
    quiba::TVUDEvu& engine_;
    std::string saved_;
};

QString WithoutTrailingSeparator(QString folder)
{
    while (folder.size() > 1 && folder.endsWith(QDir::separator()))
        folder.chop(1);
    return folder;
}

// Where the engine writes a stored full name below folder: the same confinement the
// extraction applies, so the path handed on is the file that was written, and never a
// file outside the folder.
QString ExtractedPath(const QString& folder, const QString& fullName)
{
    const std::string relative = quiba::ConfinedRelativePath(fullName.toStdString());
    return WithoutTrailingSeparator(folder) + QDir::separator() +
           QString::fromStdString(platform::ToNativePath(relative));
}

}  // namespace

bool OpensInImageViewer(const QString& fileName)
{
    static const QStringList kImageExtensions = QStringLiteral(
        ".jpg .jpeg .dib .rle .tga .wmf .emf .ico .cur .bmp .tif .pcx .png .gif").split(QLatin1Char(' '));
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    return kImageExtensions.contains(fileName.mid(dot).toLower());
}

bool IsInstallerName(const QString& fileName)
{
    const QString upper = fileName.toUpper();
    return upper == QStringLiteral("SETUP.EXE") || upper == QStringLiteral("INSTALL.EXE");
}

bool TMainform::OpenWithAssociation(const QString& path)
{
    const bool opened = ShellOpen ? ShellOpen(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        log_->AddError(QStringLiteral("Could not open ") + path);
    return opened;
}

int TMainform::ExtractItemsToTemp(const QList<int>& rows, QStringList& paths)
{
    // Copies go into this process's private folder, never straight into the shared
    // temporary folder.
    const QString folder = EntryCopyFolder();
    if (folder.isEmpty()) {
        paths.clear();
        log_->AddError(QStringLiteral("Could not create a folder in ") + TempFolder());
        return rows.isEmpty() ? 4 : 3;
    }
    return ExtractItemsToFolder(rows, folder, paths);
}

int TMainform::ExtractItemsToFolder(const QList<int>& rows, const QString& temp, QStringList& paths)
{
    TWaitCursor cursor;
    paths.clear();
    if (rows.isEmpty())
        return 4;
    quiba::TVUDEvu& engine = *engine_;
    QDir().mkpath(temp);
    engine.FilesList.clear();
    try {
        engine.SetZipName(ArchiveName.toStdString());
    } catch (const quiba::EIncompleteZip&) {
    }
    engine.RetainAttributes = false;
    engine.DoAll = false;
    engine.SetDestDir(WithoutTrailingSeparator(temp).toStdString());
    QDir::setCurrent(temp);
    NoRootDir noRootDir(engine);

    int result = 3;
    for (int row : rows) {
        const QString full = ItemFullName(row);
        engine.RecreateDirs = true;
        if (full.isEmpty()) {
            result = 2;
            log_->AddError(QStringLiteral("Error 001"));
        }
        const QString target = ExtractedPath(temp, full);
        if (QFileInfo(target).isFile() || QFileInfo(target).isSymLink())
            QFile::remove(target);
        paths << target;
    }
    // By index: each row is extracted as itself, also when its name holds "?" or "*".
    SelectEngineEntries(rows);
    int count = 0;
    {
        TEngineRunGuard running(*this);
        try {
            count = engine.Extract();
        } catch (const std::exception&) {
            count = 0;
        }
    }
    if (rows.size() == count)
        result = 1;
    else if (rows.size() < count)
        result = 2;
    return result;
}

void TMainform::StringGrid1DblClick()
{
    const QList<int> rows = CollectSelectedItems();
    if (rows.isEmpty()) {
        log_->AddError(QStringLiteral("No files selected"));
        return;
    }
    const int first = rows.first();
    if (IsInstallerName(listModel_->Row(first).fileName)) {
        // An installer needs the files beside it: the whole archive goes into a folder
        // of its own under the temporary folder, and the installer starts from there.
        // Nothing outside that folder is touched.
        const QString temp = EntryCopyFolder();
        QByteArray pattern = QFile::encodeName(temp + QStringLiteral("QVZXXXXXX"));
        if (!::mkdtemp(pattern.data())) {
            log_->AddError(QStringLiteral("Could not create a folder in ") + temp);
            return;
        }
        const QString folder = QFile::decodeName(pattern);
        quiba::TVUDEvu& engine = *engine_;
        int count = 0;
        {
            TWaitCursor cursor;
            TEngineRunGuard running(*this);
            NoRootDir noRootDir(engine);
            engine.FilesList.clear();
            engine.DoAll = true;
            engine.RecreateDirs = true;
            engine.RetainAttributes = true;
            engine.SetDestDir(folder.toStdString());
            try {
                engine.SetZipName(ArchiveName.toStdString());
            } catch (const quiba::EIncompleteZip&) {
            }
            try {
                count = engine.Extract();
            } catch (const std::exception& error) {
                log_->AddError(QString::fromUtf8(error.what()));
            }
            engine.DoAll = false;
        }
        const QString installer = ExtractedPath(folder, ItemFullName(first));
        if (count == 0 || !QFileInfo(installer).isFile()) {
            log_->AddError(QStringLiteral("Could not extract ") + ItemFullName(first));
            return;
        }
        log_->AddInfo(QStringLiteral("Starting ") + installer);
        OpenWithAssociation(installer);
        return;
    }
    QStringList paths;
    // The copy is watched: an edit made in the program can go back into the archive.
    if (ExtractItemsToTemp(rows, paths) == 1 && OpenWithAssociation(paths.first()))
        extras_->WatchOpenedCopy(first, paths.first(), 0);
}

void TMainform::ViewImage1Click()
{
    const QList<int> rows = CollectSelectedItems();
    if (rows.isEmpty()) {
        log_->AddError(QStringLiteral("No files selected"));
        return;
    }
    QStringList paths;
    {
        TWaitCursor cursor;
        if (ExtractItemsToTemp(rows, paths) != 1)
            return;
    }
    const QString fileName = listModel_->Row(rows.first()).fileName;
    if (OpensInImageViewer(fileName))
        ShowImageViewer(fileName, paths.first());
    else
        ShowTextEditor(fileName, paths.first());
    // The window is closed: its copy goes; copies of the other selected rows stay.
    QFile::remove(paths.first());
}

}  // namespace quiba::app
