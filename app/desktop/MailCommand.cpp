/*
 * Starts xdg-email to attach a file to a new mail message without waiting for it, and turns its
 * failures into text for the user. SendFileByMail creates a process on the heap whose signals,
 * bound to the caller's context object, report a start failure, a crash or a nonzero exit through
 * onFailure. MailFailureText builds the exit-code message and adds the last line xdg-email wrote
 * to its error stream.
 */
#include "app/desktop/MailCommand.h"

#include <QProcess>

namespace quiba::app {
namespace {

// xdg-email's exit code when it found no program that sends mail.
constexpr int kNoMailClient = 3;

// Gives the last non-empty line, trimmed: for "a\nb\n" the parts are a and b, so the result is b.
// Empty text gives an empty string.
QString LastLine(const QString& text)
{
    const QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? QString() : lines.last().trimmed();
}

}  // namespace

QString MailFailureText(int exitCode, const QString& errorOutput)
{
    // Exit code 3 gets the no-mail-client text, and any other code, say 5, gets "ended with code
    // 5".
    QString text = exitCode == kNoMailClient
                       ? QStringLiteral("No mail client is configured: xdg-email found no program to send mail with.")
                       : QStringLiteral("Sending the ZIP file by mail failed: xdg-email ended with code %1.")
                             .arg(exitCode);
    const QString detail = LastLine(errorOutput);
    if (!detail.isEmpty())
        text += QLatin1Char('\n') + detail;
    return text;
}

void SendFileByMail(const QString& path, QObject* context, std::function<void(const QString&)> onFailure)
{
    // The process outlives this call; it deletes itself when it has ended or could
    // not start.
    auto* process = new QProcess;
    process->setProgram(kMailProgram);
    process->setArguments({QStringLiteral("--attach"), path});
    process->setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output is discarded and the error stream stays separate, so finished reads only
    // what went to stderr.
    process->setStandardOutputFile(QProcess::nullDevice());
    QObject::connect(process, &QProcess::errorOccurred, context, [process, onFailure](QProcess::ProcessError error) {
        // A crash also emits finished with CrashExit, which reports it there, so only a failed
        // start is reported here.
        if (error != QProcess::FailedToStart)
            return;
        onFailure(QStringLiteral("Could not start xdg-email to send the ZIP file by mail (%1). "
                                 "It comes with the package xdg-utils.")
                      .arg(process->errorString()));
    });
    QObject::connect(process, &QProcess::finished, context,
                     [process, onFailure](int exitCode, QProcess::ExitStatus status) {
                         const QString errors = QString::fromLocal8Bit(process->readAllStandardError());
                         if (status == QProcess::CrashExit)
                             onFailure(QStringLiteral("Sending the ZIP file by mail failed: xdg-email ended "
                                                      "abnormally."));
                         else if (exitCode != 0)
                             onFailure(MailFailureText(exitCode, errors));
                     });
    QObject::connect(process, &QProcess::finished, process, &QObject::deleteLater);
    QObject::connect(process, &QProcess::errorOccurred, process, [process](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            process->deleteLater();
    });
    process->start();
}

}  // namespace quiba::app
