// Files dropped on the archive list from other programs, and rows of the list dragged
// out to them as files.

#include <QAbstractItemView>
#include <QDrag>
#include <QFileInfo>
#include <QMimeData>
#include <QSettings>
#include <QTimer>

#include "app/list/QuibaListView.h"
#include "app/transfer/DragOutMimeData.h"
#include "app/transfer/TransferMime.h"
#include "app/window/MainForm.h"
#include "dialogs/DragDrop.h"
#include "uibase/OptionsManager.h"
#include "uibase/Prompts.h"

namespace quiba::app {

namespace {

// A file the window opens when it is dropped on an empty window, instead of asking for
// a new archive to add it to.
bool IsArchiveName(const QString& path)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().toLower();
    return info.isFile() && (suffix == QStringLiteral("zip") || suffix == QStringLiteral("jar"));
}

}  // namespace

void TMainform::ConnectDropTarget()
{
    list_->AcceptsDrop = [this](const QMimeData& data) { return DropFileTarget1DragOver(data); };
    list_->OnDrop = [this](const QMimeData& data, Qt::KeyboardModifiers modifiers) {
        // The data is read now, while the drop lasts; the work runs once the drop has
        // returned, so the program the files came from is not held up by it.
        const QStringList paths = LocalFilesOf(data);
        const bool shift = modifiers.testFlag(Qt::ShiftModifier);
        QTimer::singleShot(0, this, [this, paths, shift] { DropFileTarget1Drop(paths, shift); });
    };
    list_->OnDragOut = [this] { StartDragOut(); };
}

bool TMainform::DropFileTarget1DragOver(const QMimeData& data) const
{
    // Rows of this list being dragged out cannot land on it; nothing is added while a
    // run is in progress.
    return !Dragging && !EngineRunning && OffersFileList(data);
}

void TMainform::DropFileTarget1Drop(const QStringList& paths, bool shift)
{
    if (EngineRunning)
        return;
    if (shift) {
        TDragDrop choice(options_.Settings(), ArchiveOpen, this);
        choice.setResult(prompts_.RunDialog(choice));
        switch (choice.Choice()) {
        case 0:
            if (!paths.isEmpty())
                OpenArchive(paths.first(), true);
            return;
        case 2: return;
        default: break;
        }
    }
    if (paths.isEmpty())
        return;
    if (!ArchiveOpen) {
        // Nothing is shown: an archive dropped on its own is opened; other files go into
        // a new archive the user names, never into one closed earlier.
        if (!shift && IsArchiveName(paths.first())) {
            OpenArchive(paths.first(), true);
            return;
        }
        NewZipButClick();
        if (!ArchiveOpen)
            return;
    }
    AddFileList(paths, false);
}

void TMainform::StartDragOut()
{
    const QList<int> rows = CollectSelectedItems();
    if (Dragging || EngineRunning || !ArchiveOpen || rows.isEmpty())
        return;
    Dragging = true;
    // The entries are extracted only when the drop target asks for the files.
    auto* data = new TDragOutMimeData([this, rows] {
        QStringList paths;
        ExtractItemsToTemp(rows, paths);
        QStringList written;
        for (const QString& path : paths)
            if (QFileInfo::exists(path))
                written << path;
        return written;
    });
    // Owned by Qt once it runs: it is deleted after the drop has been answered.
    auto* drag = new QDrag(&list_->Current());
    drag->setMimeData(data);
    if (RunDrag) {
        RunDrag(*drag);
        drag->deleteLater();
    } else {
        drag->exec(Qt::CopyAction);
    }
    Dragging = false;
}

}  // namespace quiba::app
