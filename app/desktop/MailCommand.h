#pragma once
// Sending a file by mail: a new message with the file attached, handed to the
// desktop's mail client by xdg-email (xdg-utils) for the user to complete and send.

#include <QString>
#include <functional>

class QObject;

namespace quiba::app {

// The program that hands the message to the mail client.
inline const QString kMailProgram = QStringLiteral("xdg-email");

// Starts "xdg-email --attach path" and returns at once (the mail client may stay open
// for as long as the user writes). When it cannot be started, or ends with an error,
// onFailure receives the message to show, unless context has been destroyed by then.
void SendFileByMail(const QString& path, QObject* context, std::function<void(const QString&)> onFailure);

// The message for an xdg-email that ended with exitCode; errorOutput is what it wrote
// to its error stream.
QString MailFailureText(int exitCode, const QString& errorOutput);

}  // namespace quiba::app
