#pragma once
// File lists on the clipboard and in drags, in the forms the desktop's file managers
// write and read: text/uri-list (every toolkit), x-special/gnome-copied-files (GNOME
// Files, Caja, Nemo, Thunar, PCManFM: "copy" or "cut", then one URL a line) and
// application/x-kde-cutselection (Dolphin: "1" when the files were cut).

#include <QStringList>

class QMimeData;

namespace quiba::app {

enum class TFileTransfer { Copy, Cut };

inline const QString kUriListMime = QStringLiteral("text/uri-list");
inline const QString kGnomeCopiedFilesMime = QStringLiteral("x-special/gnome-copied-files");
inline const QString kKdeCutSelectionMime = QStringLiteral("application/x-kde-cutselection");

// A clipboard offer of the files at paths (native paths), as copied or cut files.
QMimeData* FileListMimeData(const QStringList& paths, TFileTransfer transfer);

// The local files data names, as native paths: the URL list when there is one, else
// the GNOME form (also as Nautilus puts it on text/plain). Addresses that are not local
// files are left out.
QStringList LocalFilesOf(const QMimeData& data);

// True when data offers a file list in one of the forms LocalFilesOf reads, without
// asking the source for the data itself.
bool OffersFileList(const QMimeData& data);

}  // namespace quiba::app
