// The main window's handlers of the engine's events: log lines, progress, and the
// answers to the engine's questions (overwrite, password, incomplete archive, disk).

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>

#include "app/glue/DiskFillGuards.h"
#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "base/DosDateTime.h"
#include "dialogs/IncompleteZipDlg.h"
#include "dialogs/InvalidPwdDlg.h"
#include "uibase/Options.h"
#include "uibase/Prompts.h"
#include "uibase/SizeFormat.h"
#include "write/VUDEvu.h"

namespace quiba::app {

namespace {

// Converts engine strings to QString; fromStdString reads the bytes as UTF-8.
QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

// The existing file's modification time as a date-time value; now when unreadable.
quiba::TDateTime FileDateTime(const QString& path)
{
    const QFileInfo info(path);
    const QDateTime modified = info.lastModified();
    // A missing file and an unreadable time both fall back to now, so the date comparisons in
    // DecideOverwrite still get a value.
    if (!info.exists() || !modified.isValid())
        return quiba::Now();
    // Seconds since the epoch pass through time_t into the same kind of date-time value that
    // DecideOverwrite compares with EntryDateTime.
    return quiba::UnixTimeToDateTime(static_cast<std::time_t>(modified.toSecsSinceEpoch()));
}

}  // namespace

// Binds the window's handlers to the engine's reader events, then its writer events and the room
// question. engine_ must already hold the engine, and every handler captures this, so the window
// must outlive the engine's use of them.
void TMainform::ConnectEngineEvents()
{
    using quiba::TVOZEvOvo;
    TVOZEvOvo& e = *engine_;
    // The trailing bool& of the start events is never set, so these handlers cannot stop a run at
    // its start.
    e.OnStartUnZipInfo = [this](TVOZEvOvo& sender, int numFiles, int64_t totalBytes, bool&) {
        log_->AddInfo(QStringLiteral("Beggining unzip"));
        log_->AddDetail(QStringLiteral("Number of files to be unzipped: %1").arg(numFiles));
        log_->AddDetail(QStringLiteral("Total data to process: ") + FormatSize(static_cast<double>(totalBytes)));
        log_->AddDetail(QStringLiteral("Files unzipping to: ") + Q(sender.DestDir()));
    };
    e.OnStartUnZip = [this](TVOZEvOvo&, int, std::string& fileName, bool&) {
        // The bar's range is 100 because the percent events feed SetProgress values from 0 to 100.
        StartProgress(100, QStringLiteral("Unzipping %1").arg(Q(fileName)));
    };
    e.OnEndUnZip = [this](TVOZEvOvo& sender, int index, const std::string& fileName) {
        // EntryName gives the stored name and fileName gives the written path; only the folder of
        // the written file is logged.
        log_->AddCommand(QStringLiteral("Unzipped file %1 to %2")
                             .arg(Q(sender.EntryName(index)), QFileInfo(Q(fileName)).path()));
    };
    e.OnUnsafeLink = [this](TVOZEvOvo& sender, int index, const std::string& fileName, const std::string& target) {
        log_->AddError(QStringLiteral("Link %1 points to %2, outside the destination: extracted as a file holding "
                                      "its target (%3)")
                           .arg(Q(sender.EntryName(index)), Q(target), Q(fileName)));
    };
    e.OnUnZipComplete = [this](TVOZEvOvo&, int) { EndProgressAfterPause(); };
    e.OnFilePercentDone = [this](TVOZEvOvo&, int percent) { SetProgress(percent); };
    // CancelRequested is checked only when the engine reports total progress, so a cancel takes
    // effect at the next such report.
    e.OnTotalPercentDone = [this](TVOZEvOvo& sender, int percent) {
        SetProgress(percent);
        if (CancelRequested)
            sender.Cancel();
    };
    e.OnPromptForOverwrite = [this](TVOZEvOvo& sender, bool& overwrite, int index, std::string& fileName) {
        // overwrite arrives holding the engine's own choice. DecideOverwrite keeps it only for an
        // unknown option value, and the final choice is logged.
        overwrite = DecideOverwrite(sender, overwrite, index, Q(fileName));
        log_->AddInfo((overwrite ? QStringLiteral("Replacing existing copy of ") : QStringLiteral("Keeping existing copy of ")) +
                      Q(fileName));
    };
    e.OnBadPassword = [this](TVOZEvOvo& sender, int index, std::string& password) {
        // The dialog gets a callback that cancels the engine, so giving up stops the whole run.
        // The returned text is written back into the engine's password argument.
        password = AskNewPassword(prompts_, this, Q(sender.EntryName(index)), Q(password), [&sender] { sender.Cancel(); })
                       .toStdString();
    };
    e.OnInCompleteZip = [this](TVOZEvOvo&, quiba::TIncompleteZipMode& mode) {
        log_->AddError(QStringLiteral("Incomplete Zip"));
        TIncompleteZipDlg dialog(this);
        if (prompts_.RunDialog(dialog) == QDialog::Accepted) {
            mode = quiba::izAssumeBad;
        } else {
            // Asking again would show the same box for ever: the user has decided not
            // to open this file now, so the read ends here.
            mode = quiba::izAssumeNotAZip;
            incompleteRefused_ = true;
        }
    };
    ConnectWriterEvents();
    ConnectRoomQuestion(prompts_, e);
    e.OnGetNextDisk = [this](TVOZEvOvo& sender, int nextDisk, std::string& fileName) {
        // Numbered part files lie side by side: the next one is found by its number and
        // there is nothing to ask. Only a set spanned over removable disks needs the
        // user to change the disk.
        if (sender.MultiMode() != quiba::mmSpan) {
            sender.DefaultGetNextDisk(nextDisk, fileName);
            return;
        }
        // The arrow cursor replaces any busy cursor while the box waits for the user, and it is
        // popped right after.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const int answer = prompts_.Message(QStringLiteral("Spanning"),
                                            QStringLiteral("Please insert disk %1 of the multi-disk set.").arg(nextDisk),
                                            MessageIcon::Information, mbOk | mbCancel, mbOk);
        QApplication::restoreOverrideCursor();
        // An empty file name is the handler's answer for a cancelled disk change.
        if (answer != mbOk)
            fileName.clear();
    };
}

// Writer events of the same engine object: log lines and the progress bar for zipping and for
// removing entries.
void TMainform::ConnectWriterEvents()
{
    using quiba::TVUDEvu;
    TVUDEvu& e = *engine_;
    e.OnStartZipInfo = [this](TVUDEvu& sender, int numFiles, int64_t totalBytes, quiba::TEndCentral&, bool&) {
        log_->AddInfo(QStringLiteral("Beggining zip"));
        log_->AddDetail(QStringLiteral("Number of files to be zipped: %1").arg(numFiles));
        log_->AddDetail(QStringLiteral("Total bytes to process: ") + FormatSize(static_cast<double>(totalBytes)));
        // The encryption line appears only when a password is set; any method other than AES-256
        // is reported as Traditional.
        if (!sender.Password.empty())
            log_->AddDetail(sender.Encryption == quiba::TEncryption::Aes256 ? QStringLiteral("Encryption: AES-256")
                                                                           : QStringLiteral("Encryption: Traditional"));
    };
    e.OnStartZip = [this](TVUDEvu&, const std::string&, quiba::TZipHeaderInfo&, bool&) {
        // Resets CancelRequested before the progress bar restarts for zipping.
        CancelRequested = false;
        StartProgress(100, QStringLiteral("Zipping, press ESC to cancel"));
    };
    e.OnEndZip = [this](TVUDEvu&, const std::string& fileName, uint64_t uncompressed, uint64_t compressed, uint64_t) {
        log_->AddCommand(QStringLiteral("Zipped file ") + Q(fileName));
        log_->AddDetail(QStringLiteral("Compressed Size: ") + FormatSize(compressed));
        log_->AddDetail(QStringLiteral("Uncompressed Size: ") + FormatSize(uncompressed));
    };
    e.OnZipComplete = [this](TVUDEvu&, int) { EndProgressAfterPause(); };
    // One handler serves both removal events, because both log the same line.
    auto removed = [this](TVUDEvu&, const std::string& fileName, bool&) {
        log_->AddCommand(QStringLiteral("Removed file ") + Q(fileName));
    };
    e.OnDisposeFile = removed;
    e.OnDeleteEntry = removed;
}

// Decides by the overwrite option. 0 asks, with Yes preselected. 1 always replaces and 2 never
// does. 3 replaces only when the entry is newer than the file, and 4 only when it is older; equal
// times replace in neither. Any other value keeps engineAnswer.
bool TMainform::DecideOverwrite(quiba::TVOZEvOvo& engine, bool engineAnswer, int index, const QString& fileName)
{
    switch (options_.GetOption(optOverwriteMode).toInt()) {
    case 0:
        return prompts_.Message(QStringLiteral("Confirm Replace"),
                                QStringLiteral("Replace existing copy of ") + fileName + QLatin1Char('?'),
                                MessageIcon::Question, mbYes | mbNo, mbYes) == mbYes;
    case 1: return true;
    case 2: return false;
    case 3: return engine.EntryDateTime(index) > FileDateTime(fileName);
    case 4: return engine.EntryDateTime(index) < FileDateTime(fileName);
    default: return engineAnswer;
    }
}

void TMainform::EndProgressAfterPause()
{
    // The full bar stays visible for a second while the window keeps running.
    progressBar_->setValue(100);
    endProgressTimer_->start(1000);
}

}  // namespace quiba::app
