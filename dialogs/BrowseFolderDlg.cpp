/*
 * Shows a folder tree from the file-system root, with hidden folders and drives but no files, and
 * mirrors the current folder into a read-only path line in native separators. SelectedPath returns
 * that line, so it holds only a folder the tree has made current, whether by the user or through
 * SetSelectedPath. On showing, an empty line is filled with the home folder and the dialog is
 * centred on the primary screen.
 */
#include "dialogs/BrowseFolderDlg.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeView>
#include <QVBoxLayout>

#include "uibase/DialogButtons.h"

namespace quiba::app {

TBrowseFolderDlg::TBrowseFolderDlg(QWidget* parent)
    : QDialog(parent), model_(new QFileSystemModel(this)), tree_(new QTreeView(this)), path_(new QLineEdit(this))
{
    setWindowTitle(QStringLiteral("Select Folder"));
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::Drives);
    model_->setRootPath(QDir::rootPath());
    tree_->setModel(model_);
    // Only the name column stays visible; the size, type and date columns are hidden.
    for (int c = 1; c < model_->columnCount(); ++c)
        tree_->hideColumn(c);
    tree_->setHeaderHidden(true);
    path_->setReadOnly(true);
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) { path_->setText(QDir::toNativeSeparators(model_->filePath(current))); });
    QDialogButtonBox* buttons = MakeDialogButtons(*this, QStringLiteral("&OK"), QStringLiteral("&Cancel"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(path_);
    layout->addWidget(tree_);
    layout->addWidget(buttons);
    resize(360, 420);
}

void TBrowseFolderDlg::SetSelectedPath(const QString& path)
{
    const QModelIndex index = model_->index(QDir::fromNativeSeparators(path));
    // A path the model cannot index leaves both the tree and the line unchanged.
    if (!index.isValid())
        return;
    tree_->setCurrentIndex(index);
    tree_->scrollTo(index);
    path_->setText(QDir::toNativeSeparators(model_->filePath(index)));
}

QString TBrowseFolderDlg::SelectedPath() const
{
    return path_->text();
}

void TBrowseFolderDlg::showEvent(QShowEvent* event)
{
    if (path_->text().isEmpty())
        SetSelectedPath(QDir::homePath());
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    QDialog::showEvent(event);
}

}  // namespace quiba::app
