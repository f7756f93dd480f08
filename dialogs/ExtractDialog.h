#pragma once
// TExtract: where to extract, which entries, how to treat existing files.

#include <QDialog>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QRadioButton;
class QTreeView;

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

class TOptionsManager;
class TPrompts;

// The recent destination folders: most recent first, no case-insensitive duplicates,
// at most 30.
QStringList PushRecentFolder(QStringList folders, const QString& folder);
constexpr int kRecentFolderLimit = 30;

class TExtract : public QDialog {
public:
    // destination receives the chosen folder on Extract and is emptied on Cancel.
    TExtract(TOptionsManager& options, quiba::TVOZEvOvo& engine, TPrompts& prompts, QString& destination,
             QWidget* parent = nullptr);
    ~TExtract() override;

    QComboBox& ExtractTo() { return *extractTo_; }
    QTreeView& FolderTree() { return *tree_; }
    QRadioButton& AllFiles() { return *allFiles_; }
    QRadioButton& SelectedFiles() { return *selectedFiles_; }
    QComboBox& Overwrite() { return *overwrite_; }
    QCheckBox& SetOriginalAttributes() { return *keepAttr_; }
    QCheckBox& ExpandFolders() { return *zipDirs_; }
    QLineEdit& RootDirectory() { return *rootDir_; }
    QLineEdit& Password() { return *password_; }
    QLabel& StatusLine() { return *status_; }
    QStringList RecentFolders() const;
    // The folder the tree shows (its current item); empty when none is.
    QString TreeFolder() const;
    // Points the tree at folder; the destination field follows as for a click.
    void ShowTreeFolder(const QString& folder);

    void ExtractClicked();
    void NewFolderClicked();

    // Shows a help topic (the main window installs it); the Help button asks for "100".
    std::function<void(const QString& anchor)> OnHelp;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreValues();
    void TreeMovedTo(const QModelIndex& index);
    void TextChanged(const QString& text);
    void BrowseRoot();

    TOptionsManager& options_;
    quiba::TVOZEvOvo& engine_;
    TPrompts& prompts_;
    QString& destination_;
    QComboBox* extractTo_;
    QFileSystemModel* model_;
    QTreeView* tree_;
    QRadioButton* allFiles_;
    QRadioButton* selectedFiles_;
    QComboBox* overwrite_;
    QCheckBox* keepAttr_;
    QCheckBox* zipDirs_;
    QLineEdit* rootDir_;
    QLineEdit* password_;
    QLabel* status_;
    bool followingText_ = false;
    // Brings the tree's current folder into view while the folders leading to it are
    // still being read.
    QMetaObject::Connection revealCurrent_;
};

}  // namespace quiba::app
