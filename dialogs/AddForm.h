#pragma once
// TAddForm: collects the files, folders and masks to add to the open archive and the
// way they are stored. The dialog never writes the archive: the main window reads the
// selection list and the Advanced page afterwards and runs the update engine. Only the
// password goes to the engine at once, when the password box is accepted.

#include <QDialog>
#include <QListWidget>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class QFileSystemModel;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QTreeView;

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

class TOptionsManager;
class TPrompts;

// path followed by the native separator, unless it is empty or already ends in one.
QString WithTrailingSeparator(const QString& path);

// The selection list: one entry string per line, a drop target for files and folders
// dragged in from other programs.
class TSelectionList : public QListWidget {
public:
    explicit TSelectionList(QWidget* parent = nullptr);
    // Paths dropped on the list, in the order they came.
    std::function<void(const QStringList& paths)> OnDropFiles;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

class TAddForm : public QDialog {
public:
    TAddForm(TOptionsManager& options, quiba::TVOZEvOvo& engine, TPrompts& prompts, QWidget* parent = nullptr);
    // Stores the folder and the Advanced settings as the next defaults (accepted or not).
    ~TAddForm() override;

    // Standard page.
    QTreeView& FolderTree() { return *tree_; }
    QLineEdit& FileFilter() { return *filter_; }
    QTreeView& FileList() { return *files_; }
    TSelectionList& SelectionList() { return *selection_; }
    QPushButton& SortButton() { return *sort_; }
    QLabel& StatusLine() { return *status_; }
    // Beside "Password...": "Encryption:" with "Traditional (compatible with old tools)"
    // (index 0) and "AES-256 (strong)" (index 1), enabled once a password is given.
    QLabel& EncryptionLabel() { return *encryptionLabel_; }
    QComboBox& Encryption() { return *encryption_; }
    // The choice of the encryption box: true for AES-256.
    bool UsesAes() const;
    // Advanced page.
    QSpinBox& CompressionLevel() { return *level_; }
    QCheckBox& DosNames() { return *dos83_; }
    // "Write names for old DOS tools" and "Store symbolic links as links".
    QCheckBox& NamesForOldTools() { return *oldToolNames_; }
    QCheckBox& StoreLinks() { return *storeLinks_; }
    QRadioButton& ReplaceButton() { return *replace_; }
    QRadioButton& UpdateButton() { return *update_; }
    QRadioButton& FreshenButton() { return *freshen_; }
    QLineEdit& RootDirectory() { return *rootDir_; }
    QCheckBox& SaveFolderInfo() { return *saveFolders_; }
    QCheckBox& SaveVolumeInfo() { return *saveVolumes_; }
    QCheckBox& RecurseFolders() { return *recurse_; }

    // The folder the folder tree shows (native path), empty when it shows none.
    QString CurrentFolder() const;
    // Moves the folder tree (and with it the file list) to path; an empty path leaves
    // the tree without a current folder.
    void SetCurrentFolder(const QString& path);
    // "Existing Components:" as an index: 0 Replace, 1 Update, 2 Freshen.
    int ExistingComponents() const;
    // The entry strings of the selection list, in list order.
    QStringList Entries() const;

    // Buttons and menu items.
    void AddFolderClicked();
    void AddWildcardClicked();
    void AddFilesClicked();
    void RemoveClicked();
    // Delete in the selection list: every selected entry (the focused one when none is).
    void RemoveChosen();
    void SortToggled(bool down);
    void ExecuteClicked();
    void PasswordClicked();
    void BrowseRootClicked();
    void ApplyFileFilter();
    void AddDroppedFiles(const QStringList& paths);
    // "&Add": writes the six mirror values and accepts.
    void AddClicked();

    // Opens a help topic by its anchor ("110" for this dialog).
    std::function<void(const QString& anchor)> OnHelp;
    // Opens an entry string with its associated program (the desktop's "open").
    std::function<void(const QString& entry)> OnOpenEntry;

private:
    void AppendUnique(const QString& entry);
    void Append(const QString& entry);
    void ScrollToLast();
    void FolderChanged();
    void EnableEncryptionChoice();
    void StoreValues();
    void WriteMirrorValues();

    TOptionsManager& options_;
    quiba::TVOZEvOvo& engine_;
    TPrompts& prompts_;
    QFileSystemModel* folders_;
    QFileSystemModel* fileModel_;
    QTreeView* tree_;
    QLineEdit* filter_;
    QTreeView* files_;
    TSelectionList* selection_;
    QPushButton* sort_;
    QLabel* status_;
    QLabel* encryptionLabel_;
    QComboBox* encryption_;
    QSpinBox* level_;
    QCheckBox* dos83_;
    QCheckBox* oldToolNames_;
    QCheckBox* storeLinks_;
    QRadioButton* replace_;
    QRadioButton* update_;
    QRadioButton* freshen_;
    QLineEdit* rootDir_;
    QCheckBox* saveFolders_;
    QCheckBox* saveVolumes_;
    QCheckBox* recurse_;
};

}  // namespace quiba::app
