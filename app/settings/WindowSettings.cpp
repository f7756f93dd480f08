// The main window's settings: the options it applies and stores (folder tree, view
// style, the list's extended styles, dialog folders, log panel, recent files,
// temporary folder, threads) and its placement, toolbars and column layout.

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDockWidget>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QTreeView>
#include <algorithm>

#include "app/list/ListExtendedStyles.h"
#include "app/list/QuibaListView.h"
#include "app/settings/FormPlacement.h"
#include "app/window/MainForm.h"
#include "uibase/Options.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {
// The most recent files the File menu can list.
constexpr int kRecentDesignMaximum = 9;
}  // namespace

// Moves path to the front, dropping any earlier copy so each path is listed once, then trims to
// recentMax_. With a limit of 3, adding b to [a, b, c] gives [b, a, c], and adding d gives [d, a,
// b].
void TMainform::AddRecentFile(const QString& path)
{
    recentFiles_.removeAll(path);
    recentFiles_.prepend(path);
    while (recentFiles_.size() > recentMax_)
        recentFiles_.removeLast();
    RebuildRecentMenu();
}

void TMainform::RebuildRecentMenu()
{
    recentMenu_->clear();
    int index = 0;
    for (const QString& path : recentFiles_) {
        // The number doubles as the menu accelerator; with at most nine entries it stays a single
        // digit.
        QAction* a = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(++index).arg(path));
        a->setObjectName(QStringLiteral("MRU%1").arg(index));
        // path is captured by value, so each action reports the path it was built for.
        connect(a, &QAction::triggered, this, [this, path] { emit RecentFileChosen(path); });
    }
    recentMenu_->setEnabled(!recentFiles_.isEmpty());
}

void TMainform::ApplyOptions()
{
    const bool showTree = options_.GetOption(optShowTree).toBool();
    tree_->setVisible(showTree);
    Actions.FolderTree->setChecked(showTree);
    const int treeWidth = options_.GetOption(optTreeWidth).toInt();
    // The list gets the rest of the window, never less than 100. At width 800 and tree width 250
    // the sizes are {250, 550}; at width 300 they are {250, 100}.
    splitter_->setSizes({treeWidth, std::max(width() - treeWidth, 100)});
    SetViewStyle(options_.GetOption(optViewStyle).toInt());
    extendedStyles_ = options_.GetOption(optExtendedStyles).toInt();
    ApplyExtendedStyles(*list_, extendedStyles_);
    OpenDialogFolder = options_.GetOption(optOpenDlgInitialDir).toString();
    engine_->TempPath = TempFolder().toStdString();
    // A negative stored count becomes 0 before the unsigned conversion.
    engine_->Workers = static_cast<unsigned>(std::max(options_.GetOption(optWorkers).toInt(), 0));
    SaveDialogFolder = options_.GetOption(optSaveDlgInitialDir).toString();
    resizeDocks({logDock_}, {options_.GetOption(optLogTBHeight).toInt()}, Qt::Vertical);
    logDock_->setVisible(options_.GetOption(optShowOutput).toBool());
    // Before the window is first shown, isVisible is false even for a dock set visible, so the
    // stored option also decides the check mark.
    Actions.ShowLog->setChecked(logDock_->isVisible() || options_.GetOption(optShowOutput).toBool());
    recentMax_ = std::clamp(options_.GetOption(optRecentFilesCount).toInt(), 0, kRecentDesignMaximum);
    // The list is stored as one newline-separated string; empty parts are skipped, so an empty
    // option gives an empty list.
    recentFiles_ = options_.GetOption(optRecentFiles).toString().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    while (recentFiles_.size() > recentMax_)
        recentFiles_.removeLast();
    RebuildRecentMenu();
}

// ApplyOptions runs first. The toolbar action is checked only after restoreState, so it reflects
// the restored toolbar.
void TMainform::RestoreSettings()
{
    ApplyOptions();
    auto& settings = options_.Settings();
    list_->RestoreLayout(settings.value(QStringLiteral("View/Header")).toByteArray());
    restoreState(settings.value(QStringLiteral("Toolbars/State")).toByteArray());
    RestoreFormPlacement(*this, QStringLiteral("MainForm"), settings);
    Actions.ViewToolbar->setChecked(!toolbar_->isHidden());
}

void TMainform::StoreWindowOptions()
{
    options_.SetOption(optViewStyle, viewStyle_);
    options_.SetOption(optExtendedStyles, extendedStyles_);
    options_.SetOption(optLogTBHeight, logDock_->height());
    options_.SetOption(optShowOutput, !logDock_->isHidden());
    // A hidden tree's width is not a real size, so the width stored earlier is kept.
    options_.SetOption(optTreeWidth, tree_->isHidden() ? options_.GetOption(optTreeWidth).toInt() : tree_->width());
    options_.SetOption(optShowTree, !tree_->isHidden());
    options_.SetOption(optRecentFiles, recentFiles_.join(QLatin1Char('\n')), true);
}

// Writes the same keys RestoreSettings reads: placement under MainForm, Toolbars/State and
// View/Header.
void TMainform::SaveSettings()
{
    StoreWindowOptions();
    auto& settings = options_.Settings();
    SaveFormPlacement(*this, QStringLiteral("MainForm"), settings);
    options_.SetOption(optQuibaPath, QDir::toNativeSeparators(QCoreApplication::applicationFilePath()));
    settings.setValue(QStringLiteral("Toolbars/State"), saveState());
    settings.setValue(QStringLiteral("View/Header"), list_->SaveLayout());
}

}  // namespace quiba::app
