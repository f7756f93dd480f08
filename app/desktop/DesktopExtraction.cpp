/*
 * Runs the file manager's extraction actions without the main window: ParseDesktopExtraction
 * recognizes the option, and RunDesktopExtraction extracts each archive through RunExtractHere
 * while a TExtractProgressWindow shows the current entry and percentage. Cancel only sets
 * CancelRequested; the engine sees it through the ProcessMessages hook and the percent event, and
 * the hook also pumps the Qt event loop so the window stays live. Passwords go through
 * TArchivePasswords, keyed by the archive's absolute path held in current.
 */
#include "app/desktop/DesktopExtraction.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/glue/ArchivePasswords.h"
#include "app/glue/EngineHooks.h"
#include "dialogs/InvalidPwdDlg.h"
#include "read/VOZEvOvo.h"
#include "uibase/Prompts.h"

namespace quiba::app {

bool ParseDesktopExtraction(const QStringList& arguments, TExtractPlace& place, QStringList& archives)
{
    if (arguments.isEmpty())
        return false;
    // Only the first argument is checked; everything after it counts as an archive, and that list
    // may be empty. On false, place and archives are left as they were.
    if (arguments.first() == QStringLiteral("--extract-here"))
        place = TExtractPlace::Here;
    else if (arguments.first() == QStringLiteral("--extract-to-folder"))
        place = TExtractPlace::ToFolder;
    else
        return false;
    archives = arguments.mid(1);
    return true;
}

TExtractProgressWindow::TExtractProgressWindow(QWidget* parent)
    : QDialog(parent), status_(new QLabel(this)), bar_(new QProgressBar(this)),
      cancel_(new QPushButton(QStringLiteral("Cancel"), this))
{
    setWindowTitle(QStringLiteral("Quiba"));
    auto* layout = new QVBoxLayout(this);
    status_->setObjectName(QStringLiteral("Status"));
    status_->setMinimumWidth(360);
    layout->addWidget(status_);
    // The range matches the 0 to 100 percent that OnTotalPercentDone reports.
    bar_->setRange(0, 100);
    layout->addWidget(bar_);
    layout->addWidget(cancel_, 0, Qt::AlignRight);
    // The click only sets the flag; the engine hooks below poll it.
    connect(cancel_, &QPushButton::clicked, this, [this] { CancelRequested = true; });
}

int RunDesktopExtraction(const QStringList& archives, TExtractPlace place, TPrompts& prompts, unsigned workers)
{
    TExtractProgressWindow window;
    window.show();
    quiba::TVOZEvOvo engine;
    engine.Workers = workers;
    InstallEngineHooks(engine.UserInterface, prompts);
    engine.UserInterface.ProcessMessages = [&] {
        // Pumping events here lets the window repaint and the Cancel click arrive while the engine
        // works.
        QCoreApplication::processEvents();
        if (window.CancelRequested)
            engine.Cancel();
    };
    TArchivePasswords passwords;
    QString current;
    engine.OnStartUnZip = [&](quiba::TVOZEvOvo&, int, std::string& fileName, bool&) {
        // Shows the entry being extracted, replacing the archive name set before the run.
        window.Status().setText(QStringLiteral("Extracting %1").arg(QString::fromStdString(fileName)));
    };
    engine.OnTotalPercentDone = [&](quiba::TVOZEvOvo& sender, int percent) {
        window.Bar().setValue(percent);
        if (window.CancelRequested)
            sender.Cancel();
    };
    engine.OnBadPassword = [&](quiba::TVOZEvOvo& sender, int index, std::string& password) {
        const std::string kept = passwords.Offer(current, password);
        // When Offer returns a non-empty password for this archive it is used without asking the
        // user.
        if (!kept.empty()) {
            password = kept;
            return;
        }
        // Cancelling the question cancels the whole engine run.
        password = AskNewPassword(prompts, &window, QString::fromStdString(sender.EntryName(index)),
                                  QString::fromStdString(password), [&sender] { sender.Cancel(); })
                       .toStdString();
        passwords.Remember(current, password);
    };

    int status = 0;
    for (const QString& archive : archives) {
        // current must be set before the run, because the password handler keys on it.
        current = QFileInfo(archive).absoluteFilePath();
        window.Status().setText(QStringLiteral("Extracting %1").arg(QFileInfo(archive).fileName()));
        window.Bar().setValue(0);
        QString failure;
        // A missing file is reported without running the engine.
        if (!QFileInfo(current).isFile()) {
            failure = QStringLiteral("file not found: ") + archive;
        } else {
            // Cleared so the previous archive's password is not carried over to this one.
            engine.Password.clear();
            const TExtractHereResult result = RunExtractHere(engine, current, place, [&](const QString& file) {
                return prompts.Message(QStringLiteral("Confirm Replace"),
                                       QStringLiteral("Replace existing copy of ") + file + QLatin1Char('?'),
                                       MessageIcon::Question, mbYes | mbNo, mbNo) == mbYes;
            });
            failure = result.failure;
        }
        // A failure sets the exit status to 1 and is shown; the next archive still follows.
        if (!failure.isEmpty()) {
            status = 1;
            prompts.Message(QStringLiteral("Quiba"), failure, MessageIcon::Error, mbOk, mbOk);
        }
        // Remembered passwords do not carry over between archives.
        passwords.Forget();
        // Cancel stops only after the current archive's result has been handled.
        if (window.CancelRequested)
            break;
    }
    return status;
}

}  // namespace quiba::app
