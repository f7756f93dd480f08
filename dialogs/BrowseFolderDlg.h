#pragma once
// TBrowseFolderDlg: picks a folder from the file system tree (hidden folders shown).

#include <QDialog>

class QFileSystemModel;
class QLineEdit;
class QTreeView;

namespace quiba::app {

class TBrowseFolderDlg : public QDialog {
public:
    explicit TBrowseFolderDlg(QWidget* parent = nullptr);

    // Points the tree at a folder (the user's home folder when none is set at showing).
    void SetSelectedPath(const QString& path);
    QString SelectedPath() const;
    QLineEdit& PathLine() { return *path_; }
    QTreeView& Tree() { return *tree_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QFileSystemModel* model_;
    QTreeView* tree_;
    QLineEdit* path_;
};

}  // namespace quiba::app
