#pragma once
// TMainform: the archive manager's main window: menus, toolbar, folder tree and
// archive list, the dockable log, the status bar with progress, and the settings the
// window restores and saves.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <memory>

#include "MainActions.h"

class QDockWidget;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QToolBar;
class QToolButton;
class QTreeView;

namespace quiba::app {

class TFileStyleList;
class TLogDisplay;
class TOptionsManager;
class TPrompts;

// Joins command-line parameters with single spaces and trims the result, so that an
// unquoted path with spaces arrives whole.
QString JoinCommandLine(const QStringList& parameters);

class TMainform : public QMainWindow {
    Q_OBJECT
public:
    TMainform(TOptionsManager& options, TFileStyleList& styles, TPrompts& prompts, QWidget* parent = nullptr);
    ~TMainform() override;

    QString TempFolder() const;
    void StartProgress(int total, const QString& status);
    void SetProgress(int position);
    void EndProgress();
    void CalcTotSize(double totalBytes);
    void EnableArchiveButtons(bool enabled);
    void RestoreSettings();
    void SaveSettings();
    void DoMainMenuUpdate();
    void SetViewStyle(int style);
    int ViewStyle() const { return viewStyle_; }
    void AddRecentFile(const QString& path);
    QStringList RecentFiles() const { return recentFiles_; }
    // Shows or hides the comment indicator of the status bar.
    void SetCommentIndicator(bool visible);

    // Rows currently selected in the archive list.
    int SelectedCount() const;

    TMainActions Actions;
    TLogDisplay& Log() { return *log_; }
    QPlainTextEdit& LogEditor() { return *logEditor_; }
    QDockWidget& LogWindow() { return *logDock_; }
    QToolBar& MainToolbar() { return *toolbar_; }
    QTreeView& ArchiveList() { return *list_; }
    QTreeView& FolderTreeView() { return *tree_; }
    QLabel& MessagePane() { return *messagePane_; }
    QLabel& SizePane() { return *sizePane_; }
    QProgressBar& ProgressBar() { return *progressBar_; }
    QToolButton& CommentIndicator() { return *commentIndicator_; }
    QMenu& ListContextMenu() { return *listMenu_; }
    QMenu& RecentMenu() { return *recentMenu_; }

    QString ArchiveName;
    bool ArchiveOpen = false;
    bool Busy = false;
    bool CancelRequested = false;
    int ProgressTotal = -1;

    // Start folders of the Open and save dialogs.
    QString OpenDialogFolder;
    QString SaveDialogFolder;

signals:
    // A recent archive was chosen.
    void RecentFileChosen(const QString& path);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createActions();
    void createMenus();
    void createToolBars();
    void createStatusBar();
    void createDocks();
    void createCentralArea();
    void connectCommands();
    void LayoutStatusPanes();
    void RebuildRecentMenu();
    void NotAvailableYet(const QString& caption);
    void ShowHelpTopic(const QString& anchor);

    TOptionsManager& options_;
    TFileStyleList& styles_;
    TPrompts& prompts_;
    std::unique_ptr<TLogDisplay> log_;

    QSplitter* splitter_ = nullptr;
    QTreeView* tree_ = nullptr;
    QTreeView* list_ = nullptr;
    QDockWidget* logDock_ = nullptr;
    QPlainTextEdit* logEditor_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QLabel* sizePane_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QToolButton* commentIndicator_ = nullptr;
    QMenu* listMenu_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* viewStyleMenu_ = nullptr;
    QMenu* logMenu_ = nullptr;
    QList<QAction*> toolbarArchiveButtons_;  // Extract, Add, View/Edit, Execute

    QStringList recentFiles_;
    int recentMax_ = 6;
    int viewStyle_ = 3;
    int extendedStyles_ = 528;
};

}  // namespace quiba::app
