/*
 * Fills the engine's user-interface hooks with lambdas that send each request either to TPrompts
 * or to Qt's application-wide cursor and event calls, converting between std::string and QString
 * along the way. Every hook captures prompts by reference, so the prompts object must outlive the
 * hooks.
 */
#include "app/glue/EngineHooks.h"

#include <QApplication>
#include <QCursor>

#include "uibase/Prompts.h"

namespace quiba::app {
namespace {

// Engine icons map one to one; any other value shows no icon.
MessageIcon ToIcon(quiba::TMessageIcon icon)
{
    switch (icon) {
    case quiba::TMessageIcon::Information: return MessageIcon::Information;
    case quiba::TMessageIcon::Warning: return MessageIcon::Warning;
    case quiba::TMessageIcon::Error: return MessageIcon::Error;
    case quiba::TMessageIcon::Question: return MessageIcon::Question;
    default: return MessageIcon::None;
    }
}

}  // namespace

void InstallEngineHooks(quiba::TUserInterfaceHooks& hooks, TPrompts& prompts)
{
    // A cancelled dialog becomes nullopt, which the engine can tell apart from a chosen path.
    hooks.OpenFile = [&prompts](const quiba::TOpenFileRequest& request) -> std::optional<std::string> {
        FileDialogRequest dialog;
        dialog.caption = QString::fromStdString(request.Title);
        dialog.filter = QString::fromStdString(request.Filter);
        dialog.startFolder = QString::fromStdString(request.InitialDir);
        QString chosen;
        if (!prompts.OpenFile(dialog, chosen))
            return std::nullopt;
        return chosen.toStdString();
    };
    hooks.SelectDirectory = [&prompts](const std::string& startDir) -> std::optional<std::string> {
        QString chosen;
        // The folder picker is given an empty caption.
        if (!prompts.PickFolder(QString(), QString::fromStdString(startDir), chosen))
            return std::nullopt;
        return chosen.toStdString();
    };
    hooks.MessageBox = [&prompts](const std::string& caption, const std::string& text, quiba::TMessageButtons buttons,
                                  quiba::TMessageIcon icon) {
        // Plain OK and OkCancel preselect OK, and YesNo preselects Yes. Any other button set
        // offers OK alone.
        int offered = mbOk;
        int preferred = mbOk;
        if (buttons == quiba::TMessageButtons::OkCancel)
            offered = mbOk | mbCancel;
        else if (buttons == quiba::TMessageButtons::YesNo)
            offered = mbYes | mbNo, preferred = mbYes;
        const int answer = prompts.Message(QString::fromStdString(caption), QString::fromStdString(text),
                                           ToIcon(icon), offered, preferred);
        // Any answer other than Yes, No or Cancel is reported as Ok.
        switch (answer) {
        case mbYes: return quiba::TMessageResult::Yes;
        case mbNo: return quiba::TMessageResult::No;
        case mbCancel: return quiba::TMessageResult::Cancel;
        default: return quiba::TMessageResult::Ok;
        }
    };
    // Only HourGlass gives the wait cursor. Qt keeps override cursors on a stack, so each
    // PushCursor needs exactly one PopCursor.
    hooks.PushCursor = [](quiba::TCursorKind kind) {
        QApplication::setOverrideCursor(kind == quiba::TCursorKind::HourGlass ? Qt::WaitCursor : Qt::ArrowCursor);
    };
    hooks.PopCursor = [] { QApplication::restoreOverrideCursor(); };
    // Runs pending events so the window repaints and takes input during long engine work.
    hooks.ProcessMessages = [] { QCoreApplication::processEvents(); };
}

}  // namespace quiba::app
