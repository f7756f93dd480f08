#pragma once
// TMainform: the archive manager's main window: menus, toolbar, folder tree and
// archive list, the dockable log, the status bar with progress, and the settings the
// window restores and saves.

#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

#include "app/commands/ListingExport.h"
#include "app/desktop/HelpWindow.h"
#include "app/desktop/SessionTempFolder.h"
#include "app/window/MainActions.h"
#include "app/window/WindowExtras.h"

namespace quiba {
class TVOZEvOvo;
class TVUDEvu;
}

class QDockWidget;
class QDrag;
class QLabel;
class QLineEdit;
class QMenu;
class QMimeData;
class QPlainTextEdit;
class QProgressBar;
class QSplitter;
class QStandardItemModel;
class QTimer;
class QToolBar;
class QToolButton;
class QTreeView;

namespace quiba::app {

class TArchiveListModel;
class TFileStyleList;
class TListFilterBar;
class TLogDisplay;
class TQuibaListView;
class TOptionsManager;
class TPrompts;
// File commands (FileCommands.cpp)
class TShellFileOperation;

// Joins command-line parameters with single spaces and trims the result, so that an
// unquoted path with spaces arrives whole.
QString JoinCommandLine(const QStringList& parameters);

class TMainform;

// Marks an engine operation as running for its lifetime: the commands that would start
// another one are disabled, and Busy and CancelRequested are cleared on every way out.
class TEngineRunGuard {
public:
    explicit TEngineRunGuard(TMainform& window);
    ~TEngineRunGuard();
    TEngineRunGuard(const TEngineRunGuard&) = delete;
    TEngineRunGuard& operator=(const TEngineRunGuard&) = delete;

private:
    TMainform& window_;
    bool wasRunning_;
};

class TMainform : public QMainWindow, public TExtrasHost {
    Q_OBJECT
public:
    TMainform(TOptionsManager& options, TFileStyleList& styles, TPrompts& prompts, QWidget* parent = nullptr);
    ~TMainform() override;

    QString TempFolder() const;
    // The private folder of this process inside TempFolder where entries are extracted
    // for Execute, View/Edit and the transfers (see TSessionTempFolder); made on first
    // use, with a trailing separator.
    QString EntryCopyFolder();
    void StartProgress(int total, const QString& status);
    void SetProgress(int position);
    void EndProgress();
    void CalcTotSize(double totalBytes);
    void EnableArchiveButtons(bool enabled);
    void RestoreSettings();
    void SaveSettings();
    // The window's settings that are options: folder tree, view style, the list's
    // extended styles, dialog folders, log panel, recent files and their number,
    // temporary folder. Applied from the store, and put into it (without a write).
    void ApplyOptions();
    void StoreWindowOptions();
    void DoMainMenuUpdate();
    void SetViewStyle(int style);
    int ViewStyle() const { return viewStyle_; }
    void AddRecentFile(const QString& path);
    QStringList RecentFiles() const { return recentFiles_; }
    // Fills the context menu's "Comment:" field from the selection.
    void PrepareCommentField();
    QLineEdit& InPlaceComment() { return *commentField_; }
    // Shows or hides the comment indicator of the status bar.
    void SetCommentIndicator(bool visible);

    // Rows currently selected in the archive list.
    int SelectedCount() const override;

    // Loading and showing an archive.
    void OpenArchive(const QString& path, bool log);
    void ReloadArchive();
    void CloseCurrentArchive();
    bool FillList(const QString& status, bool cancellable, const std::function<void()>& cancelAction);
    void CancelLoading();
    void BuildFolderTree();
    QString SelectedTreeFolder();
    // The selected rows in list order.
    QList<int> CollectSelectedItems() const override;
    // Makes the engine's selection the entries of rows and nothing else, so that a run
    // takes exactly those entries by index (a name holding "?" or "*" stays a name).
    void SelectEngineEntries(const QList<int>& rows);
    QString ItemFullName(int row) const override;
    void RefreshItem(int row);
    // Archive-writing commands (UpdateCommands.cpp)
    // Add: the add dialog, then an update run with its choices.
    void AddButClick();
    // Remove Files: the selected rows, after confirmation.
    void DeleteButClick();
    // Fix ZIP: the sound entries of a damaged archive into a new file.
    void FixZIP1Click();
    // ZIP Comment (menu and the status bar's comment indicator).
    void ZipComment1Click();
    // The context menu's "Comment:" field: text becomes the comment of every selected row.
    void InPlaceCommentAcceptText(const QString& text);

    // Archive commands.
    void ExtractCommand();
    // An error box captioned "Quiba".
    void ErrorBox(const QString& text) override;
    // An engine error that ended a command: an error line and the error box; nothing
    // when failure is empty.
    void LogAdditionDone(int count, uint32_t& started);
    void ReportFailure(const QString& failure) override;

    // The whole-archive tools and the Options dialog (ToolCommands.cpp).
    // Options...: the dialog on the given page (TOptionsForm::Page); "&OK" re-applies
    // the window's settings and the list's columns.
    void Options1Click(int page = 0);
    // UUEncode: a uuencoded copy of the archive beside it.
    void UUEncode1Click();
    // Virus Scan...: the archive extracted into a new folder and the scanner started on it.
    void VirusScan1Click();
    // Mail ZIP... (and the editor's Send...): the archive attached to a new message.
    void MailZIP1Click();
    // The archive list's column widths in column order (0 = hidden), and setting them.
    QList<int> ColumnWidths();
    void SetColumnWidths(const QList<int>& widths);

    // Make EXE File: a self-extracting package of the open archive, built through the
    // dialog "Create Self-Extracting ZIP" (MakeExeCommand.cpp).
    void MakeEXEFile1Click();
    // Starts a package the user wants to test; tests replace it. Unset: as a program.
    std::function<bool(const QString& package)> StartPackage;

    // File commands (FileCommands.cpp, EntryCommands.cpp)
    void NewZipButClick();
    void SaveAs1Click();
    void CopyZIP1Click();
    void MoveZIP1Click();
    void DeleteZIP1Click();
    void TestZip();
    // Execute (menu, toolbar, double-click on a row).
    void StringGrid1DblClick();
    // View/Edit.
    void ViewImage1Click();
    // The image viewer on an extracted copy, modal; displayName is the entry's name as
    // the list shows it (ViewerCommands.cpp).
    void ShowImageViewer(const QString& displayName, const QString& path);
    // Puts an extracted copy edited by a viewer back into the archive under its stored
    // path (ZipFiles with the temporary folder as root) and reloads the list; an engine
    // error goes to the error display. True when the copy was saved.
    bool SaveEntryBack(const QString& path) override;
    // The text editor on an extracted copy, modal (EditorCommands.cpp).
    void ShowTextEditor(const QString& displayName, const QString& path);
    // Extracts the entries of rows into the temporary folder; paths receives where each
    // one was written. 1: all extracted; 2: more than asked, or a row without a name;
    // 3: fewer than asked; 4: nothing asked.
    int ExtractItemsToTemp(const QList<int>& rows, QStringList& paths) override;
    // The same into the given folder.
    int ExtractItemsToFolder(const QList<int>& rows, const QString& folder, QStringList& paths);

    // Clipboard and drag-and-drop (ClipboardCommands.cpp, DropHandling.cpp)
    void Cut1Click();
    void Copy1Click();
    void Paste1Click();
    // Adds files from outside the archive (native paths of files and folders) to the
    // archive shown; pasting: they came from the clipboard, else from a drop.
    void AddFileList(const QStringList& paths, bool pasting);
    // Files dropped on the list from another program; shift: Shift was held at the drop.
    void DropFileTarget1Drop(const QStringList& paths, bool shift);
    // Whether a drag passing over the list may drop there.
    bool DropFileTarget1DragOver(const QMimeData& data) const;
    // Drags the selected rows out of the list as files.
    void StartDragOut();
    // Where Cut puts the files of the entries it removes: a folder under the user's
    // cache folder that outlives the program, since these copies are the only ones left.
    QString CutFolderRoot() const;
    // Runs a drag out of the list until it is dropped or abandoned; tests replace it.
    // Unset: QDrag::exec with the copy action.
    std::function<Qt::DropAction(QDrag& drag)> RunDrag;
    // Rows of the list are being dragged out.
    bool Dragging = false;

    // Listing export and archive information (ListingCommands.cpp)
    void ExportListing(TListingForm form);
    void Information1Click();
    // Opens a file with the program associated with its type; tests replace it to see
    // what would be started. Unset: the desktop's "open" (QDesktopServices).
    std::function<bool(const QString& path)> ShellOpen;
    // Moves a file to the desktop's trash; false when there is no trash for it. Unset:
    // QFile::moveToTrash (the freedesktop trash). Tests replace it to have no trash.
    std::function<bool(const QString& path)> MoveToTrash;
    // Called with every file operation the commands run before it runs; tests use it to
    // simulate failures of the file system.
    std::function<void(TShellFileOperation&)> PrepareShellOperation;
    // Runs one file operation on the given files; a failure is logged and shown in an
    // error box. True when every file was handled.
    bool RunFileOperation(const QStringList& sources, int operation, const QString& target);
    // Opens a file with its associated program (ShellOpen); a failure is logged.
    bool OpenWithAssociation(const QString& path);

    // The destination chosen in the extract dialog (empty when it was cancelled).
    QString ExtractDestination;

    // Opens the archive named by the command line, if any.
    void OpenFromCommandLine(const QStringList& parameters);

    quiba::TVUDEvu& Engine() override { return *engine_; }
    TArchiveListModel& ListModel() override { return *listModel_; }
    TQuibaListView& ListView() { return *list_; }
    // The filter field above the list.
    TListFilterBar& FilterBar() { return *filterBar_; }
    // Extract Here, Open With..., watched copies, kept passwords, run status.
    TWindowExtras& Extras() { return *extras_; }

    // The rest of what the extras use of the window (TExtrasHost).
    QMainWindow& HostWindow() override { return *this; }
    TMainActions& HostActions() override { return Actions; }
    bool HasOpenArchive() const override { return ArchiveOpen; }
    QString OpenArchiveName() const override { return ArchiveName; }
    bool IsEngineRunning() const override { return EngineRunning; }
    void RunEngineOperation(const std::function<void()>& work) override;

    TMainActions Actions;
    TLogDisplay& Log() override { return *log_; }
    QPlainTextEdit& LogEditor() { return *logEditor_; }
    QDockWidget& LogWindow() { return *logDock_; }
    QToolBar& MainToolbar() { return *toolbar_; }
    QTreeView& ArchiveList() override;
    QTreeView& FolderTreeView() { return *tree_; }
    QLabel& MessagePane() { return *messagePane_; }
    QLabel& SizePane() { return *sizePane_; }
    QProgressBar& ProgressBar() { return *progressBar_; }
    QToolButton& CommentIndicator() { return *commentIndicator_; }
    QMenu& ListContextMenu() { return *listMenu_; }
    QMenu& RecentMenu() { return *recentMenu_; }
    THelpWindow* Help() { return help_; }

    QString ArchiveName;
    bool ArchiveOpen = false;
    bool Busy = false;
    bool CancelRequested = false;
    // An engine operation is running (see TEngineRunGuard).
    bool EngineRunning = false;
    // The user chose to close the window while a run was in progress: the run is being
    // cancelled and the window closes once it has unwound.
    bool ClosePending = false;
    int ProgressTotal = -1;

    // Start folders of the Open and save dialogs.
    QString OpenDialogFolder;
    QString SaveDialogFolder;

signals:
    // A recent archive was chosen.
    void RecentFileChosen(const QString& path);

protected:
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
    // Called by TEngineRunGuard when the outermost run ends.
    friend class TEngineRunGuard;
    void RunEnded();
    // Processes pending window events for the engine and passes a cancel request on.
    void ProcessEngineMessages();
    // Keys the window handles itself: Enter on a list row, Ctrl+C in the log.
    bool HandleViewKey(QObject* watched, QEvent* event);
    void SyncToolbarButtons();
    void RebuildRecentMenu();
    void connectArchiveCommands();
    // Commands that write the archive: Add, Remove Files, Fix ZIP, ZIP Comment and the
    // in-place entry comment (UpdateCommands.cpp).
    void ConnectUpdateCommands();
    // Commands on the archive file and on extracted copies: New, Save As, Copy, Move and
    // Delete ZIP File, Test ZIP, Execute, View/Edit (FileCommands.cpp).
    void ConnectFileCommands();
    // "Make EXE File..." (MakeExeCommand.cpp).
    void ConnectMakeExeCommand();
    // Options..., UUEncode, Virus Scan... and Mail ZIP... (ToolCommands.cpp).
    void ConnectToolCommands();
    // Cut, Copy, Paste, drops on the list and drags out of it.
    void ConnectTransferCommands();
    void ConnectDropTarget();
    // The four listing exports and ZIP Information.
    void ConnectListingCommands();
    void ConnectEngineEvents();
    void ConnectWriterEvents();
    bool DecideOverwrite(quiba::TVOZEvOvo& engine, bool engineAnswer, int index, const QString& fileName);
    void EndProgressAfterPause();
    void OpenCommand();
    void SelectRows(int how);  // 0 none, 1 all, 2 invert
    void ToggleFolderTree(bool visible);
    void SetCaption(const QString& caption);
    void ShowHelpTopic(const QString& anchor);
    void SetActionIcons();

    TOptionsManager& options_;
    TFileStyleList& styles_;
    TPrompts& prompts_;
    std::unique_ptr<TLogDisplay> log_;

    QSplitter* splitter_ = nullptr;
    QTreeView* tree_ = nullptr;
    QStandardItemModel* treeModel_ = nullptr;
    TArchiveListModel* listModel_ = nullptr;
    TQuibaListView* list_ = nullptr;
    TListFilterBar* filterBar_ = nullptr;
    std::unique_ptr<quiba::TVUDEvu> engine_;
    // Guarded: when shown over a dialog the window is that dialog's child and goes with it.
    QPointer<THelpWindow> help_;
    QTimer* endProgressTimer_ = nullptr;
    // Set when the user refused to treat an archive without an end record as damaged.
    bool incompleteRefused_ = false;
    QDockWidget* logDock_ = nullptr;
    QPlainTextEdit* logEditor_ = nullptr;
    QToolBar* toolbar_ = nullptr;
    QLabel* messagePane_ = nullptr;
    QLabel* sizePane_ = nullptr;
    QProgressBar* progressBar_ = nullptr;
    QToolButton* commentIndicator_ = nullptr;
    QMenu* listMenu_ = nullptr;
    QLineEdit* commentField_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QMenu* viewStyleMenu_ = nullptr;
    QMenu* logMenu_ = nullptr;
    // Extract, Add, View/Edit, Execute, each with the command it triggers: a button is
    // enabled when the archive buttons are and its command is.
    QList<QPair<QAction*, QAction*>> toolbarArchiveButtons_;
    bool archiveButtonsEnabled_ = false;
    // Set while the list is being filled, so that the tree's own moves do not refill it.
    bool fillingList_ = false;
    TSessionTempFolder entryCopies_;
    // After the engine: it hooks onto the engine's events and goes before the engine.
    std::unique_ptr<TWindowExtras> extras_;

    QStringList recentFiles_;
    int recentMax_ = 6;
    int viewStyle_ = 3;
    int extendedStyles_ = 528;
};

}  // namespace quiba::app
