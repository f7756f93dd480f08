/*
 * Builds and runs the main window: the constructor lays out the tree and list splitter, the log
 * dock, menus, toolbar and status bar in a fixed order, then wires the commands and creates the
 * log display and extras. DoMainMenuUpdate recomputes which actions are enabled from ArchiveOpen,
 * EngineRunning, the selection count and the archive's extension; it runs each time a menu opens.
 * While the engine runs, ProcessEngineMessages pumps events, and the application-wide event filter
 * turns an Escape release into CancelRequested, which is then passed to the engine. closeEvent
 * defers closing until RunEnded. The status bar swaps its size pane for a progress bar between
 * StartProgress and EndProgress.
 */
#include "app/window/MainForm.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QFileInfo>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QWidgetAction>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QDesktopServices>
#include <QSplitter>
#include <QStyle>
#include <QUrl>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <cmath>

#include "app/desktop/HelpWindow.h"
#include "app/glue/EngineHooks.h"
#include "app/list/ArchiveListModel.h"
#include "app/list/ListFilterBar.h"
#include "app/list/QuibaListView.h"
#include "app/list/SelectedRowCount.h"
#include "app/window/LogDisplay.h"
#include "app/window/NameEncodingMenu.h"
#include "app/window/Resources.h"
#include "app/window/WindowExtras.h"
#include "dialogs/AboutForm.h"
#include "uibase/FileStyles.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {
// The starting size, applied before RestoreSettings runs.
constexpr int kInitialWidth = 774;
constexpr int kInitialHeight = 556;
}  // namespace

// Each parameter is followed by a space and the result is trimmed, so {"a", "b"} gives "a b" and
// an empty list gives an empty string.
QString JoinCommandLine(const QStringList& parameters)
{
    QString joined;
    for (const QString& p : parameters)
        joined += p + QLatin1Char(' ');
    return joined.trimmed();
}

TMainform::TMainform(TOptionsManager& options, TFileStyleList& styles, TPrompts& prompts, QWidget* parent)
    : QMainWindow(parent), options_(options), styles_(styles), prompts_(prompts),
      engine_(std::make_unique<quiba::TVUDEvu>())
{
    // Sets the engine to always overwrite and to keep the zip open. Engine prompts go through
    // prompts_, and the engine's message pump goes to ProcessEngineMessages, which lets events
    // through only under a run guard or Busy.
    engine_->OverwriteMode = quiba::Always;
    engine_->KeepZipOpen = true;
    InstallEngineHooks(engine_->UserInterface, prompts_);
    engine_->UserInterface.ProcessMessages = [this] { ProcessEngineMessages(); };
    InitResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/quiba.svg")));
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QStringLiteral("Quiba"));
    resize(kInitialWidth, kInitialHeight);
    // The order matters. createMenus needs list_ and logEditor_. SetActionIcons must come before
    // createToolBars, because toolbar buttons copy their command's icon when they are made.
    // createToolBars also needs recentMenu_ and viewStyleMenu_ from createMenus.
    createActions();
    createCentralArea();
    createDocks();
    createMenus();
    SetActionIcons();
    createToolBars();
    createStatusBar();
    connectCommands();
    connectArchiveCommands();
    ConnectTransferCommands();
    ConnectListingCommands();
    // StartProgress stops this timer, so an end still pending from an earlier run cannot hide a
    // new run's bar.
    endProgressTimer_ = new QTimer(this);
    endProgressTimer_->setSingleShot(true);
    connect(endProgressTimer_, &QTimer::timeout, this, &TMainform::EndProgress);
    // log_ is created after connectCommands, whose lambdas read log_ only when triggered. Opening
    // the panel from the log shows the dock and checks ShowLog, keeping the two in step.
    log_ = std::make_unique<TLogDisplay>(*logEditor_, &options_);
    log_->OnShowPanel = [this] {
        logDock_->show();
        Actions.ShowLog->setChecked(true);
    };
    ConnectEngineEvents();
    extras_ = std::make_unique<TWindowExtras>(*this, prompts_, options_);
    RestoreSettings();
    DoMainMenuUpdate();
    // Installed application-wide, so key events for any widget pass through eventFilter; the
    // destructor removes it.
    qApp->installEventFilter(this);
}

TMainform::~TMainform()
{
    qApp->removeEventFilter(this);
}

void TMainform::createActions()
{
    Actions.Create(this);
}

void TMainform::createCentralArea()
{
    splitter_ = new QSplitter(Qt::Horizontal, this);
    splitter_->setHandleWidth(3);
    // The tree sits at splitter index 0 and the list pane at index 1; stretch factor 1 on index 1
    // gives extra width to the list.
    tree_ = new QTreeView(splitter_);
    tree_->setObjectName(QStringLiteral("FolderTree"));
    tree_->setHeaderHidden(true);
    tree_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    treeModel_ = new QStandardItemModel(this);
    tree_->setModel(treeModel_);
    listModel_ = new TArchiveListModel(&styles_, this);
    // The filter field sits above the list only, not above the tree.
    auto* listPane = new QWidget(splitter_);
    auto* listLayout = new QVBoxLayout(listPane);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    list_ = new TQuibaListView(*listModel_, listPane);
    // statusBar() creates the window's status bar if none exists yet, so the filter bar can be
    // given it before createStatusBar runs.
    filterBar_ = new TListFilterBar(*listModel_, *list_, *this, *statusBar(), listPane);
    listLayout->addWidget(filterBar_);
    listLayout->addWidget(list_, 1);
    splitter_->addWidget(listPane);
    splitter_->setStretchFactor(1, 1);
    setCentralWidget(splitter_);
}

void TMainform::createDocks()
{
    logDock_ = new QDockWidget(QStringLiteral("Log"), this);
    logDock_->setObjectName(QStringLiteral("Log"));
    // The log can dock only at the bottom.
    logDock_->setAllowedAreas(Qt::BottomDockWidgetArea);
    logDock_->setFeatures(QDockWidget::DockWidgetClosable | QDockWidget::DockWidgetMovable |
                          QDockWidget::DockWidgetFloatable);
    logEditor_ = new QPlainTextEdit(logDock_);
    logEditor_->setObjectName(QStringLiteral("LogEditor"));
    logEditor_->setReadOnly(true);
    // NoWrap keeps each log line on one visual line.
    logEditor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont font(QStringLiteral("Courier New"), 10);
    font.setStyleHint(QFont::Monospace);
    logEditor_->setFont(font);
    // A custom policy replaces the editor's standard menu with logMenu_, which createMenus
    // connects.
    logEditor_->setContextMenuPolicy(Qt::CustomContextMenu);
    logDock_->setWidget(logEditor_);
    addDockWidget(Qt::BottomDockWidgetArea, logDock_);
    // Both bottom corners go to the bottom dock area, so the log spans the full window width.
    setCorner(Qt::BottomLeftCorner, Qt::BottomDockWidgetArea);
    setCorner(Qt::BottomRightCorner, Qt::BottomDockWidgetArea);
}

void TMainform::createMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addActions({Actions.New, Actions.Open, Actions.Close});
    file->addSeparator();
    file->addActions({Actions.SaveAs, Actions.CopyZip, Actions.MoveZip, Actions.DeleteZip, Actions.MailZip});
    QMenu* exportMenu = file->addMenu(QStringLiteral("Export Listing"));
    exportMenu->addActions({Actions.ExportAscii, Actions.ExportComma, Actions.ExportHtml, Actions.ExportXml});
    file->addActions({Actions.ZipInformation, Actions.FixZip});
    file->addSeparator();
    recentMenu_ = file->addMenu(QStringLiteral("Recent Files"));
    file->addSeparator();
    file->addAction(Actions.Exit);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("Edit"));
    edit->addActions({Actions.Cut, Actions.Copy, Actions.Paste});
    edit->addSeparator();
    edit->addActions({Actions.SelectAll, Actions.SelectNone, Actions.InvertSelection});

    QMenu* actions = menuBar()->addMenu(QStringLiteral("&Actions"));
    actions->addActions({Actions.AddFiles, Actions.RemoveFiles, Actions.ExtractFiles, Actions.Execute,
                         Actions.ViewEdit});
    actions->addSeparator();
    actions->addActions({Actions.VirusScan, Actions.UUEncode, Actions.TestZip, Actions.MakeExe, Actions.ZipComment});

    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    viewStyleMenu_ = tools->addMenu(QStringLiteral("View Style"));
    viewStyleMenu_->addActions({Actions.LargeIcons, Actions.SmallIcons, Actions.ListStyle, Actions.Details});
    viewStyleMenu_->addSeparator();
    viewStyleMenu_->addAction(Actions.FolderTree);
    // When the name encoding changes, the open archive is reloaded so that listed names use the
    // new encoding; with no archive open, nothing is reloaded.
    viewStyleMenu_->addMenu(new TNameEncodingMenu(*engine_, [this] {
        if (ArchiveOpen)
            ReloadArchive();
    }, viewStyleMenu_));
    tools->addActions({Actions.ViewToolbar, Actions.ShowLog});
    tools->addSeparator();
    tools->addAction(Actions.Options);

    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    help->addActions({Actions.UsingQuiba, Actions.Tutorial, Actions.HomePage});
    help->addSeparator();
    help->addAction(Actions.About);

    // Each menu refreshes enabled states just before it opens, so states that depend on the
    // selection are current without tracking every selection change.
    for (QMenu* menu : {file, edit, actions, tools, help})
        connect(menu, &QMenu::aboutToShow, this, &TMainform::DoMainMenuUpdate);

    listMenu_ = new QMenu(this);
    listMenu_->addActions({Actions.Cut, Actions.Copy, Actions.Paste});
    listMenu_->addSeparator();
    listMenu_->addActions({Actions.AddFiles, Actions.RemoveFiles, Actions.ExtractFiles, Actions.Execute,
                           Actions.ViewEdit});
    listMenu_->addSeparator();
    listMenu_->addActions({Actions.SelectAll, Actions.SelectNone, Actions.InvertSelection});
    listMenu_->addSeparator();
    // The in-place entry comment: "Comment:" and a field, prepared when the menu opens.
    auto* commentBox = new QWidget(listMenu_);
    auto* commentLayout = new QHBoxLayout(commentBox);
    commentLayout->setContentsMargins(8, 2, 8, 2);
    commentLayout->addWidget(new QLabel(QStringLiteral("Comment:"), commentBox));
    commentField_ = new QLineEdit(commentBox);
    commentField_->setObjectName(QStringLiteral("InPlaceComment"));
    commentLayout->addWidget(commentField_);
    auto* commentAction = new QWidgetAction(listMenu_);
    commentAction->setDefaultWidget(commentBox);
    listMenu_->addAction(commentAction);
    // Return closes the menu first and then applies the field's text as the comment.
    connect(commentField_, &QLineEdit::returnPressed, this, [this] {
        listMenu_->close();
        InPlaceCommentAcceptText(commentField_->text());
    });
    // Both slots run on aboutToShow: first the action states, then the comment field is filled
    // from the selection.
    connect(listMenu_, &QMenu::aboutToShow, this, &TMainform::DoMainMenuUpdate);
    connect(listMenu_, &QMenu::aboutToShow, this, &TMainform::PrepareCommentField);
    // Both list views open the same menu. For scroll areas the requested position is in viewport
    // coordinates, hence mapping from the viewport.
    for (QAbstractItemView* view : {static_cast<QAbstractItemView*>(&list_->Details()),
                                    static_cast<QAbstractItemView*>(&list_->Icons())})
        connect(view, &QWidget::customContextMenuRequested, this,
                [this, view](const QPoint& at) { listMenu_->popup(view->viewport()->mapToGlobal(at)); });

    logMenu_ = new QMenu(this);
    logMenu_->addActions({Actions.LogClear, Actions.LogCopy, Actions.LogSave, Actions.LogLegend});
    connect(logEditor_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { logMenu_->popup(logEditor_->mapToGlobal(at)); });
}

void TMainform::createToolBars()
{
    toolbar_ = addToolBar(QStringLiteral("Main Toolbar"));
    toolbar_->setObjectName(QStringLiteral("MainToolbar"));
    toolbar_->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Each toolbar action is separate from its command: it has its own short caption and hint,
    // copies the command's icon once, and forwards triggered to the command.
    auto button = [this](const char* caption, const char* hint, QAction* command) {
        QAction* a = toolbar_->addAction(command->icon(), QString::fromLatin1(caption));
        a->setToolTip(QString::fromLatin1(hint));
        a->setStatusTip(QString::fromLatin1(hint));
        connect(a, &QAction::triggered, command, &QAction::trigger);
        return a;
    };
    // An archive button also follows its command, so that View/Edit and Execute do not
    // look enabled when the command would do nothing.
    auto archiveButton = [this, &button](const char* caption, const char* hint, QAction* command) {
        QAction* a = button(caption, hint, command);
        toolbarArchiveButtons_ << qMakePair(a, command);
        connect(command, &QAction::changed, this, &TMainform::SyncToolbarButtons);
    };
    button("New", "New Zip File...", Actions.New);
    QAction* open = button("Open", "Open Existing Zip File...", Actions.Open);
    // The Open button becomes a split button: a click opens a file, and its arrow shows the recent
    // files.
    if (auto* openButton = qobject_cast<QToolButton*>(toolbar_->widgetForAction(open))) {
        openButton->setMenu(recentMenu_);
        openButton->setPopupMode(QToolButton::MenuButtonPopup);
    }
    toolbar_->addSeparator();
    archiveButton("Extract", "Extract Files from Zip...", Actions.ExtractFiles);
    archiveButton("Add", "Add Files to Zip...", Actions.AddFiles);
    toolbar_->addSeparator();
    archiveButton("View/Edit", "Edit/View File...", Actions.ViewEdit);
    archiveButton("Execute", "Execute File Using its Windows Association", Actions.Execute);
    // Gives the four archive buttons their first state from archiveButtonsEnabled_.
    SyncToolbarButtons();
    toolbar_->addSeparator();
    // The View Style button has no command of its own; InstantPopup shows its menu on any click.
    QAction* styles = toolbar_->addAction(Actions.Details->icon(), QStringLiteral("View Style"));
    styles->setMenu(viewStyleMenu_);
    if (auto* b = qobject_cast<QToolButton*>(toolbar_->widgetForAction(styles)))
        b->setPopupMode(QToolButton::InstantPopup);
}

void TMainform::createStatusBar()
{
    messagePane_ = new QLabel(this);
    messagePane_->setObjectName(QStringLiteral("MessagePane"));
    sizePane_ = new QLabel(QStringLiteral("Total Unzipped Size:"), this);
    sizePane_->setObjectName(QStringLiteral("SizePane"));
    progressBar_ = new QProgressBar(this);
    progressBar_->setRange(0, 100);
    progressBar_->hide();
    commentIndicator_ = new QToolButton(this);
    commentIndicator_->setText(QStringLiteral("Comment"));
    commentIndicator_->setToolTip(QStringLiteral("View zip comment"));
    commentIndicator_->setAutoRaise(true);
    commentIndicator_->hide();
    // Clicking the indicator runs the ZIP Comment command.
    connect(commentIndicator_, &QToolButton::clicked, Actions.ZipComment, &QAction::trigger);
    // The panes share the bar 3:2 and ask for no width of their own: a long message or
    // size text must not keep the window from being made narrower.
    for (QWidget* pane : {static_cast<QWidget*>(messagePane_), static_cast<QWidget*>(sizePane_),
                          static_cast<QWidget*>(progressBar_)})
        pane->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    statusBar()->addWidget(messagePane_, 3);
    statusBar()->addWidget(sizePane_, 2);
    statusBar()->addWidget(progressBar_, 2);
    statusBar()->addPermanentWidget(commentIndicator_);
    statusBar()->setSizeGripEnabled(false);
    // The message pane shows the current hint; keep QStatusBar from hiding panes.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& hint) {
        if (!hint.isEmpty()) {
            messagePane_->setText(hint);
            statusBar()->clearMessage();
        }
    });
}

void TMainform::connectCommands()
{
    connect(Actions.Exit, &QAction::triggered, this, &QWidget::close);
    // Indices 0 to 3 follow the order of the items list in SetViewStyle.
    connect(Actions.LargeIcons, &QAction::triggered, this, [this] { SetViewStyle(0); });
    connect(Actions.SmallIcons, &QAction::triggered, this, [this] { SetViewStyle(1); });
    connect(Actions.ListStyle, &QAction::triggered, this, [this] { SetViewStyle(2); });
    connect(Actions.Details, &QAction::triggered, this, [this] { SetViewStyle(3); });
    // Re-applying the current style as the menu opens re-checks the matching item.
    connect(viewStyleMenu_, &QMenu::aboutToShow, this, [this] { SetViewStyle(viewStyle_); });
    connect(Actions.FolderTree, &QAction::triggered, this, &TMainform::ToggleFolderTree);
    connect(Actions.ViewToolbar, &QAction::triggered, this, [this](bool on) { toolbar_->setVisible(on); });
    // Triggering a checkable action has already flipped its check, so the check is reset from the
    // dock's real visibility after the toggle.
    connect(Actions.ShowLog, &QAction::triggered, this, [this] {
        logDock_->setVisible(!logDock_->isVisible());
        Actions.ShowLog->setChecked(logDock_->isVisible());
    });
    // Minimizing the window hides the dock too; skipping that case keeps the ShowLog check set.
    // isHidden reflects an explicit hide only.
    connect(logDock_, &QDockWidget::visibilityChanged, this, [this](bool) {
        if (!isMinimized())
            Actions.ShowLog->setChecked(!logDock_->isHidden());
    });
    connect(Actions.LogClear, &QAction::triggered, this, [this] { log_->Clear(); });
    connect(Actions.LogCopy, &QAction::triggered, this, [this] { log_->CopySelection(); });
    connect(Actions.LogLegend, &QAction::triggered, this, [this] { log_->Legend(); });
    // The filter uses the prompts' "name|pattern" pair format. A cancelled dialog does nothing; a
    // failed write is reported in the log itself.
    connect(Actions.LogSave, &QAction::triggered, this, [this] {
        FileDialogRequest request;
        request.filter = QStringLiteral("LOG Files (*.log)|*.log|All Files (*.*)|*.*");
        request.startFolder = SaveDialogFolder;
        QString path;
        if (prompts_.SaveFile(request, path) && !log_->SaveToFile(path))
            log_->AddError(QStringLiteral("Could not write %1").arg(path));
    });

    connect(Actions.About, &QAction::triggered, this, [this] {
        TAboutForm about(this);
        prompts_.RunDialog(about);
    });
    connect(Actions.UsingQuiba, &QAction::triggered, this, [this] { ShowHelpTopic(QString()); });
    connect(Actions.Tutorial, &QAction::triggered, this, [this] { ShowHelpTopic(QStringLiteral("190")); });
    connect(Actions.HomePage, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(TAboutForm::ProductSite)); });
}

QString TMainform::TempFolder() const
{
    // Ensures a trailing separator so callers can append a name: on Windows "C:\Temp" becomes
    // "C:\Temp\".
    QString folder = options_.GetOption(optTempDir).toString();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    return folder;
}

QString TMainform::EntryCopyFolder()
{
    return entryCopies_.Path(TempFolder());
}

void TMainform::StartProgress(int total, const QString& status)
{
    // repaint draws the status text at once, before the run keeps the event loop busy. The
    // progress bar takes the size pane's place.
    endProgressTimer_->stop();
    messagePane_->setText(status);
    messagePane_->repaint();
    ProgressTotal = total;
    progressBar_->setValue(0);
    sizePane_->hide();
    progressBar_->show();
}

void TMainform::SetProgress(int position)
{
    // The percentage is computed in 64 bits so position*100 cannot overflow int: 30,000,000 of
    // 60,000,000 gives 3,000,000,000 / 60,000,000 = 50. A total of zero or less (-1 after
    // EndProgress) skips the update and so avoids dividing by zero.
    if (ProgressTotal > 0)
        progressBar_->setValue(static_cast<int>(static_cast<int64_t>(position) * 100 / ProgressTotal));
}

void TMainform::EndProgress()
{
    progressBar_->hide();
    sizePane_->show();
    messagePane_->clear();
    // -1 marks that no progress is running.
    ProgressTotal = -1;
}

void TMainform::CalcTotSize(double totalBytes)
{
    sizePane_->setText(QStringLiteral("Total Unzipped Size: ") + FormatSize(totalBytes));
}

void TMainform::EnableArchiveButtons(bool enabled)
{
    archiveButtonsEnabled_ = enabled;
    SyncToolbarButtons();
    // For a self-extractor (any suffix containing EXE), ZipComment and MakeExe stay disabled even
    // when the archive buttons are enabled.
    if (enabled && QFileInfo(ArchiveName).suffix().toUpper().contains(QStringLiteral("EXE"))) {
        Actions.ZipComment->setEnabled(false);
        Actions.MakeExe->setEnabled(false);
    }
}

void TMainform::SyncToolbarButtons()
{
    for (const auto& [button, command] : toolbarArchiveButtons_)
        button->setEnabled(archiveButtonsEnabled_ && command->isEnabled());
}

int TMainform::SelectedCount() const
{
    return SelectedRowCount(*list_->Details().selectionModel());
}

QTreeView& TMainform::ArchiveList()
{
    return list_->Details();
}

void TMainform::DoMainMenuUpdate()
{
    Actions.ViewToolbar->setChecked(!toolbar_->isHidden());
    // While a run is going, nothing is re-enabled here; Exit and the view, help and log actions
    // are left untouched.
    if (EngineRunning) {
        // Message processing during a run lets the user click: nothing may start
        // another archive command until the run is over.
        for (QAction* a : Actions.NeedArchive() + Actions.NeedSelection() + Actions.NeedOneRow())
            a->setEnabled(false);
        for (QAction* a : {Actions.New, Actions.Open, Actions.MakeExe, Actions.Options})
            a->setEnabled(false);
        recentMenu_->setEnabled(false);
        return;
    }
    for (QAction* a : {Actions.New, Actions.Open, Actions.Options})
        a->setEnabled(true);
    recentMenu_->setEnabled(!recentFiles_.isEmpty());
    // The selection is read only with an archive open. With 3 rows selected, NeedSelection is
    // enabled and NeedOneRow is disabled.
    const int selected = ArchiveOpen ? SelectedCount() : 0;
    for (QAction* a : Actions.NeedArchive())
        a->setEnabled(ArchiveOpen);
    for (QAction* a : Actions.NeedSelection())
        a->setEnabled(ArchiveOpen && selected >= 1);
    for (QAction* a : Actions.NeedOneRow())
        a->setEnabled(ArchiveOpen && selected == 1);
    const QString extension = QFileInfo(ArchiveName).suffix().toUpper();
    // MakeExe needs the suffix to be other than exactly EXE, while the comment check below matches
    // any suffix containing EXE. For "app.exe" both are disabled.
    Actions.MakeExe->setEnabled(ArchiveOpen && extension != QStringLiteral("EXE"));
    // The comment of a self-extractor holds its settings: it stays closed to editing,
    // whichever way the menu was reached.
    if (extension.contains(QStringLiteral("EXE")))
        Actions.ZipComment->setEnabled(false);
}

void TMainform::PrepareCommentField()
{
    // With two or more rows the field shows a placeholder. With one row it shows the engine's
    // comment for the entry found by full name, or an empty field if no entry matches. The field
    // is disabled with no rows or during a run.
    const QList<int> rows = CollectSelectedItems();
    commentField_->setEnabled(!rows.isEmpty() && !EngineRunning);
    if (rows.size() >= 2) {
        commentField_->setText(QStringLiteral("<Multiple Files>"));
    } else if (rows.size() == 1) {
        const int entry = listModel_->EntryIndexOf(ItemFullName(rows.first()));
        commentField_->setText(entry >= 0 ? QString::fromStdString(engine_->EntryComment(entry)) : QString());
    } else {
        commentField_->clear();
    }
}

void TMainform::SetViewStyle(int style)
{
    // Clamping keeps the index in 0..3, so items[viewStyle_] stays in range; a stored 7 becomes 3
    // (Details).
    viewStyle_ = std::clamp(style, 0, 3);
    list_->SetViewStyle(viewStyle_);
    const QList<QAction*> items = {Actions.LargeIcons, Actions.SmallIcons, Actions.ListStyle, Actions.Details};
    items[viewStyle_]->setChecked(true);
}

void TMainform::SetCommentIndicator(bool visible)
{
    commentIndicator_->setVisible(visible);
}

void TMainform::closeEvent(QCloseEvent* event)
{
    if (EngineRunning) {
        // Closing now would take the archive away from under the run. The run is asked
        // to stop; once it has unwound (the archive as it was) the window closes.
        event->ignore();
        // Only the first close during a run asks the user; later attempts skip the question and
        // just repeat the cancel request.
        if (!ClosePending) {
            const int answer = prompts_.Message(QStringLiteral("Quiba"),
                                                QStringLiteral("An operation is in progress. Cancel it and close?"),
                                                MessageIcon::Question, mbYes | mbNo, mbNo);
            if (answer != mbYes)
                return;
            ClosePending = true;
        }
        CancelRequested = true;
        engine_->Cancel();
        return;
    }
    // With no run going, the archive is closed and settings are saved before the window accepts
    // the close.
    CloseCurrentArchive();
    SaveSettings();
    QMainWindow::closeEvent(event);
}

void TMainform::RunEnded()
{
    // Posting the close with a zero delay makes it run from the event loop after the run's code
    // has unwound, not inside it.
    if (ClosePending)
        QTimer::singleShot(0, this, &QWidget::close);
}

void TMainform::ProcessEngineMessages()
{
    // Events are let through only while the window runs something (a run guard, or
    // Busy): an engine call made outside any (reopening the archive after a tool) lets
    // no click start another command in the middle of it.
    if (!EngineRunning && !Busy)
        return;
    QCoreApplication::processEvents();
    // This is how a cancel requested by Escape reaches a running engine, at its next message pump.
    if (CancelRequested && EngineRunning)
        engine_->Cancel();
}

bool TMainform::eventFilter(QObject* watched, QEvent* event)
{
    // Only keys aimed at this window count: the Escape that closes a dialog is that
    // dialog's, not a request to cancel the next run.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || widget->window() != this)
        return QMainWindow::eventFilter(watched, event);
    // Only a release of Escape that is not an auto-repeat counts, and only while Busy or a run is
    // going.
    if (event->type() == QEvent::KeyRelease && (Busy || EngineRunning)) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat())
            CancelRequested = true;
    }
    // View keys are checked after the Escape test, so a consumed key can still request a cancel.
    if (HandleViewKey(watched, event))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

bool TMainform::HandleViewKey(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    // Accepting the ShortcutOverride keeps the Copy action's Ctrl+C from firing, so the key
    // arrives as a KeyPress and copies the log's selection.
    if (watched == logEditor_ && key->matches(QKeySequence::Copy)) {
        // Ctrl+C in the log copies the log's selection, not the archive's entries.
        if (type == QEvent::ShortcutOverride) {
            event->accept();
            return true;
        }
        log_->CopySelection();
        return true;
    }
    const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
    const bool onList = watched == &list_->Details() || watched == &list_->Icons();
    // Enter without modifiers is consumed on either view even when no archive is open or a run is
    // going; it runs Execute only when neither blocks it.
    if (type == QEvent::KeyPress && enter && onList && key->modifiers() == Qt::NoModifier) {
        // Enter on a row runs Execute, as a double-click does.
        if (ArchiveOpen && !EngineRunning)
            StringGrid1DblClick();
        return true;
    }
    return false;
}

void TMainform::ShowHelpTopic(const QString& anchor)
{
    // A modal dialog blocks input to every window but its own children, so help asked
    // for from a dialog is shown as that dialog's child: readable and scrollable while
    // the dialog stays open. Without a dialog it belongs to the main window.
    QWidget* owner = QApplication::activeModalWidget();
    // One help window is kept and moved under the current owner. setParent keeps its window flags
    // but hides the widget, hence the show() after it.
    if (!owner)
        owner = this;
    if (!help_)
        help_ = new THelpWindow(owner);
    else if (help_->parentWidget() != owner)
        help_->setParent(owner, help_->windowFlags());
    help_->show();
    help_->raise();
    help_->ShowTopic(anchor);
}

void TMainform::SetActionIcons()
{
    // Theme icons where the desktop has them, the style's own otherwise.
    struct Pair {
        QAction* action;
        const char* theme;
        QStyle::StandardPixmap fallback;
    };
    const Pair pairs[] = {
        {Actions.New, "document-new", QStyle::SP_FileIcon},
        {Actions.Open, "document-open", QStyle::SP_DialogOpenButton},
        {Actions.Close, "document-close", QStyle::SP_DialogCloseButton},
        {Actions.SaveAs, "document-save-as", QStyle::SP_DialogSaveButton},
        {Actions.DeleteZip, "edit-delete", QStyle::SP_TrashIcon},
        {Actions.ExtractFiles, "archive-extract", QStyle::SP_ArrowDown},
        {Actions.AddFiles, "archive-insert", QStyle::SP_ArrowUp},
        {Actions.RemoveFiles, "list-remove", QStyle::SP_DialogDiscardButton},
        {Actions.ViewEdit, "document-edit", QStyle::SP_FileDialogContentsView},
        {Actions.Execute, "system-run", QStyle::SP_MediaPlay},
        {Actions.TestZip, "dialog-ok-apply", QStyle::SP_DialogApplyButton},
        {Actions.ZipInformation, "dialog-information", QStyle::SP_MessageBoxInformation},
        {Actions.Details, "view-list-details", QStyle::SP_FileDialogDetailedView},
        {Actions.ListStyle, "view-list-text", QStyle::SP_FileDialogListView},
        {Actions.UsingQuiba, "help-contents", QStyle::SP_DialogHelpButton},
        {Actions.Exit, "application-exit", QStyle::SP_DialogCloseButton},
    };
    // Actions not listed keep no icon. Each action takes the desktop theme's icon when one exists,
    // otherwise the given style icon.
    for (const Pair& p : pairs)
        p.action->setIcon(QIcon::fromTheme(QString::fromLatin1(p.theme), style()->standardIcon(p.fallback)));
}

}  // namespace quiba::app
