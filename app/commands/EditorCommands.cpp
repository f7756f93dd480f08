// The main window's side of the built-in text editor: showing it on an extracted copy,
// saving back through the shared save-back of edited entries.

#include <QAction>

#include "app/window/MainForm.h"
#include "dialogs/editor/TextEdit.h"
#include "uibase/Prompts.h"

namespace quiba::app {

void TMainform::ShowTextEditor(const QString& displayName, const QString& path)
{
    TTextEdit editor(options_, prompts_, this);
    editor.ArchiveName = ArchiveName;
    editor.SetDisplayName(displayName);
    if (!editor.LoadFile(path))
        return;
    editor.SaveBack = [this](const QString& copy) { return SaveEntryBack(copy); };
    // The archive goes out as the main window's mail command sends it.
    editor.SendMail = [this] { Actions.MailZip->trigger(); };
    prompts_.RunDialog(editor);
}

}  // namespace quiba::app
