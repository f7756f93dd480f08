/*
 * Runs the start-up question about the zip association. The question is skipped when it has been
 * turned off or Quiba is already the default. The Yes handler checks that the program exists
 * before it writes the association.
 */
#include "app/desktop/ZipAssociationCheck.h"

#include <QCheckBox>
#include <QFileInfo>

#include "app/desktop/Association.h"
#include "dialogs/AssocDialog.h"
#include "uibase/Prompts.h"

namespace quiba::app {

void CheckZipAssociation(TOptionsManager& options, TPrompts& prompts, const TZipAssociation& association,
                         QWidget* parent)
{
    // The dialog is built first because its NeverShow box holds the stored choice.
    TAssocDialog dialog(options, parent);
    // Asking xdg-mime costs a process; with the question turned off the answer is not needed.
    if (dialog.NeverShow().isChecked() || association.IsDefault())
        return;
    // Captures by reference; the dialog holding this handler is local, so it ends with this
    // function.
    dialog.OnYes = [&] {
        const QString program = association.ProgramPath();
        // A missing program gets its own message and no association is written.
        if (!QFileInfo(program).isFile()) {
            prompts.Message(QStringLiteral("Quiba"), QStringLiteral("Error: Program not found: ") + program,
                            MessageIcon::None, mbOk, mbOk);
            return;
        }
        const QString failure = association.MakeDefault();
        if (!failure.isEmpty())
            prompts.Message(QStringLiteral("Quiba"),
                            QStringLiteral("Quiba could not be made the program for ZIP files.\n") + failure,
                            MessageIcon::Error, mbOk, mbOk);
    };
    prompts.RunDialog(dialog);
}

}  // namespace quiba::app
