// The whole-archive tools of the Actions and File menus (UUEncode, Virus Scan, Mail ZIP)
// and the Options dialog, which the virus scan opens when no scanner is set up.

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTreeView>

#include "app/desktop/MailCommand.h"
#include "app/desktop/UUEncode.h"
#include "app/desktop/VirusScan.h"
#include "app/list/QuibaListView.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "dialogs/OptionsForm.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

void TMainform::ConnectToolCommands()
{
    // The lambda calls Options1Click with its default page; a direct connect would pass
    // triggered's checked flag as the page number.
    connect(Actions.Options, &QAction::triggered, this, [this] { Options1Click(); });
    connect(Actions.UUEncode, &QAction::triggered, this, &TMainform::UUEncode1Click);
    connect(Actions.VirusScan, &QAction::triggered, this, &TMainform::VirusScan1Click);
    connect(Actions.MailZip, &QAction::triggered, this, &TMainform::MailZIP1Click);
}

QList<int> TMainform::ColumnWidths()
{
    // There is one width per model column, with 0 for a hidden column: the same encoding
    // SetColumnWidths and the options dialog use.
    QList<int> widths;
    QTreeView& details = list_->Details();
    for (int c = 0; c < details.model()->columnCount(); ++c)
        widths << (details.isColumnHidden(c) ? 0 : details.columnWidth(c));
    return widths;
}

void TMainform::SetColumnWidths(const QList<int>& widths)
{
    // A column is hidden by giving it width 0.
    QTreeView& details = list_->Details();
    // Widths past the model's column count are ignored; columns past the end of the list keep
    // their current state.
    for (int c = 0; c < widths.size() && c < details.model()->columnCount(); ++c) {
        details.setColumnHidden(c, widths[c] == 0);
        // A zero width only hides the column and leaves its stored width untouched.
        if (widths[c] != 0)
            details.setColumnWidth(c, widths[c]);
    }
}

void TMainform::Options1Click(int page)
{
    // The dialog re-applies the window's settings from the store: what the user changed
    // in the window since it opened (folder tree, log panel...) goes there first.
    StoreWindowOptions();
    TOptionsForm dialog(options_, styles_, prompts_, ColumnWidths(), this);
    dialog.OnHelp = [this](const QString& anchor) { ShowHelpTopic(anchor); };
    // Callers pass a TOptionsForm page, such as pgAntiVirus from the virus scan, as an int.
    dialog.SetPage(static_cast<TOptionsForm::Page>(page));
    const bool accepted = prompts_.RunDialog(dialog) == QDialog::Accepted;
    if (accepted) {
        // Column widths and options are applied only when the dialog is accepted.
        SetColumnWidths(dialog.ColumnWidths());
        ApplyOptions();
    }
    // File class edits are in effect whichever way the dialog closed.
    list_->Current().viewport()->update();
}

void TMainform::UUEncode1Click()
{
    if (!ArchiveOpen)
        return;
    // The name is copied before the archive is closed; that copy is both the file encoded and the
    // one reopened.
    const QString archive = ArchiveName;
    const QString target = UUEncodedPath(archive);
    QString failure;
    {
        TWaitCursor cursor;
        // The engine lets go of the archive before the encoder reads it; it is reopened below.
        engine_->CloseArchive();
        bool write = true;
        // If the target already exists, the user is asked first; answering No skips the encoding,
        // but the archive is still reopened.
        if (QFileInfo::exists(target)) {
            const int answer = prompts_.Message(QStringLiteral("Confirm"),
                                                QStringLiteral("Replace Existing File: \"%1\"?").arg(target),
                                                MessageIcon::Question, mbYes | mbNo, mbYes);
            write = answer == mbYes;
        }
        if (write) {
            // UUEncodeFile returns an empty string on success, otherwise the reason.
            failure = UUEncodeFile(archive, target);
            if (failure.isEmpty())
                prompts_.Message(QStringLiteral("Information"),
                                 QStringLiteral("ZIP File Encoded as: \"%1\"").arg(target), MessageIcon::Information,
                                 mbOk, mbOk);
        }
        // The archive is open again for the commands that follow, whatever happened.
        try {
            engine_->SetZipName(archive.toStdString());
            engine_->ReadDirectory();
        } catch (const std::exception& error) {
            // A reopen error is reported only if the encoding did not already fail, so the first
            // failure is the one shown.
            if (failure.isEmpty())
                failure = QString::fromUtf8(error.what());
        }
    }
    // The failure is reported after the block, once the wait cursor is gone.
    if (!failure.isEmpty())
        ReportFailure(QStringLiteral("Could not encode %1 as %2: %3").arg(archive, target, failure));
}

void TMainform::VirusScan1Click()
{
    if (!ArchiveOpen)
        return;
    const QString params = options_.GetOption(optAntiVirusParams).toString();
    const QString scanner = options_.GetOption(optAntiVirusPath).toString();
    // Without an existing scanner, the Options dialog opens at its anti-virus page instead, and
    // nothing is extracted.
    if (scanner.isEmpty() || !QFileInfo::exists(scanner)) {
        Options1Click(TOptionsForm::pgAntiVirus);
        return;
    }
    QString error;
    // The scan folder is made under the temporary folder from the archive's file name; an empty
    // result means it failed, and error says why.
    const QString folder =
        MakeScanFolder(options_.GetOption(optTempDir).toString(), QFileInfo(ArchiveName).fileName(), error);
    if (folder.isEmpty()) {
        ReportFailure(error);
        return;
    }
    log_->AddInfo(QStringLiteral("Extracting %1 for the virus scan into %2").arg(ArchiveName, folder));
    QString failure;
    {
        TEngineRunGuard running(*this);
        TWaitCursor cursor;
        quiba::TVOZEvOvo& engine = *engine_;
        try {
            engine.SetZipName(ArchiveName.toStdString());
            // An empty FilesList with DoAll set extracts every entry, with its folders recreated,
            // into the scan folder.
            engine.FilesList.clear();
            engine.DoAll = true;
            engine.RecreateDirs = true;
            engine.SetDestDir(folder.toStdString());
            engine.Extract();
        } catch (const std::exception& exception) {
            failure = QString::fromUtf8(exception.what());
        }
        // DoAll is reset after a failed extraction as well, so later extractions are not left set
        // to all entries.
        engine.DoAll = false;
    }
    if (!failure.isEmpty()) {
        ReportFailure(failure);
        return;
    }
    // The scanner runs on its own; its findings are its own to show.
    const TScanCommand command = ScanCommandFor(scanner, folder, params);
    // StartScanner returns an empty string once the scanner has started; only the start is logged,
    // never the scan's result.
    const QString notStarted = StartScanner(command);
    if (notStarted.isEmpty())
        log_->AddInfo(QStringLiteral("Started the virus scanner %1 on %2").arg(scanner, folder));
    else
        log_->AddError(QStringLiteral("Could not start the virus scanner %1: %2").arg(scanner, notStarted));
}

void TMainform::MailZIP1Click()
{
    // Mailing needs only the archive's name, not an open archive.
    if (ArchiveName.isEmpty())
        return;
    TWaitCursor cursor;
    // Failures come back through the callback and are reported like those of the other commands.
    SendFileByMail(ArchiveName, this, [this](const QString& failure) { ReportFailure(failure); });
}

}  // namespace quiba::app
