#pragma once
// The folder tree beside the archive list: one node per stored folder under a top
// node "<root>", used to filter the list by folder.

#include <QString>
#include <QStringList>

class QStandardItemModel;
class QTreeView;

namespace quiba::app {

inline const QString kRootNodeText = QStringLiteral("<root>");

// Rebuilds the tree from the entries' stored folder paths ("docs\img\"), in the
// engine's order. Names are compared exactly, so "A" and "a" are two folders.
void BuildFolderTree(QStandardItemModel& model, const QStringList& folderPaths);

// The path of the selected folder with a trailing "\", or empty for "<root>". Selects
// the first node when none is selected.
QString SelectedTreeFolder(QTreeView& tree);

}  // namespace quiba::app
