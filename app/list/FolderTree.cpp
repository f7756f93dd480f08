/*
 * Rebuilds a tree model from backslash-separated folder paths, with every folder under one top
 * node, and reads a path back from the tree's current node. BuildFolderTree records each node by
 * its path prefix. SelectedTreeFolder rebuilds the path by walking from the current node up to
 * that top node.
 */
#include "app/list/FolderTree.h"

#include <QFileIconProvider>
#include <QHash>
#include <QStandardItemModel>
#include <QTreeView>

namespace quiba::app {

void BuildFolderTree(QStandardItemModel& model, const QStringList& folderPaths)
{
    model.clear();
    const QIcon folderIcon = QFileIconProvider().icon(QFileIconProvider::Folder);
    auto* top = new QStandardItem(folderIcon, kRootNodeText);
    top->setEditable(false);
    model.appendRow(top);

    // Nodes by the folder path that leads to them, so a walk never scans siblings.
    QHash<QString, QStandardItem*> nodes;
    for (const QString& path : folderPaths) {
        QStandardItem* node = top;
        qsizetype start = 0;
        // Each backslash closes one folder name: "docs\img\" gives "docs" at cut 4 (prefix
        // "docs\") and "img" at cut 8; text after the last backslash makes no node.
        for (qsizetype cut = path.indexOf(QLatin1Char('\\')); cut >= 0;
             start = cut + 1, cut = path.indexOf(QLatin1Char('\\'), start)) {
            // Keyed by the whole prefix, so "a\x\" and "b\x\" become two different nodes.
            const QString prefix = path.left(cut + 1);
            auto found = nodes.constFind(prefix);
            if (found != nodes.constEnd()) {
                node = *found;
                continue;
            }
            auto* child = new QStandardItem(folderIcon, path.mid(start, cut - start));
            child->setEditable(false);
            node->appendRow(child);
            nodes.insert(prefix, child);
            node = child;
        }
    }
    // Sorts every level by name once all nodes exist.
    model.sort(0);
}

QString SelectedTreeFolder(QTreeView& tree)
{
    QAbstractItemModel* model = tree.model();
    if (!model || model->rowCount() == 0)
        return {};
    QModelIndex node = tree.currentIndex();
    if (!node.isValid()) {
        // The first top-level row is the "<root>" node, so this choice returns an empty path.
        node = model->index(0, 0);
        tree.setCurrentIndex(node);
    }
    QString path = node.data().toString();
    // Parents' names are prepended and the top node is skipped: "img" under "docs" gives
    // "docs\img", then "docs\img\".
    for (QModelIndex parent = node.parent(); parent.isValid(); parent = parent.parent()) {
        const QString text = parent.data().toString();
        if (text != kRootNodeText)
            path = text + QLatin1Char('\\') + path;
    }
    if (path == kRootNodeText)
        return {};
    if (!path.endsWith(QLatin1Char('\\')))
        path += QLatin1Char('\\');
    return path;
}

}  // namespace quiba::app
