/*
 * Every override first records what was asked, then takes the front of the matching answer queue,
 * so answers are used strictly in the order the code under test asks. Message boxes take ints,
 * while file, folder and input boxes take Reply values through the shared Answer helper. RunDialog
 * hands the real dialog to a queued function, so a test can inspect or fill the dialog before it
 * picks the result code. When a queue is empty, the call records a non-fatal test failure and
 * returns a cancel-like result, so the code under test carries on.
 */
#pragma once
// A TPrompts for tests: records every question with its caption and text, and answers
// from queues the test prepares. An unexpected question fails the test instead of
// blocking.

#include <gtest/gtest.h>

#include <QDialog>
#include <deque>
#include <functional>

#include "uibase/Prompts.h"

namespace quiba::app::test {

struct AskedMessage {
    QString caption;
    QString text;
    MessageIcon icon;
    int buttons;
};

class ScriptedPrompts : public TPrompts {
public:
    int Message(const QString& caption, const QString& text, MessageIcon icon, int buttons, int defaultButton) override
    {
        messages.push_back({caption, text, icon, buttons});
        if (messageAnswers.empty()) {
            ADD_FAILURE() << "unexpected message box: " << caption.toStdString() << ": " << text.toStdString();
            // With no answer queued, Cancel is returned when the box offers it and the caller's
            // default button otherwise, so the flow under test takes its most cautious path.
            return (buttons & mbCancel) ? mbCancel : defaultButton;
        }
        const int answer = messageAnswers.front();
        messageAnswers.pop_front();
        return answer;
    }

    bool OpenFile(const FileDialogRequest& request, QString& chosen) override
    {
        fileRequests.push_back(request);
        // Open and save dialogs share one request log and one answer queue, so a test queues their
        // answers in the order both kinds are asked.
        return Answer(fileAnswers, chosen, "open dialog " + request.caption);
    }

    bool SaveFile(const FileDialogRequest& request, QString& chosen) override
    {
        fileRequests.push_back(request);
        return Answer(fileAnswers, chosen, "save dialog " + request.caption);
    }

    bool PickFolder(const QString& caption, const QString&, QString& chosen) override
    {
        return Answer(folderAnswers, chosen, "folder picker " + caption);
    }

    bool InputText(const QString& caption, const QString& prompt, QString& value) override
    {
        // The value passed in is logged as the initial text before Answer may overwrite it.
        inputsAsked.push_back({caption, prompt, value});
        return Answer(inputAnswers, value, "input box " + caption);
    }

    int RunDialog(QDialog& dialog) override
    {
        dialogsRun.push_back(dialog.windowTitle());
        if (dialogScripts.empty()) {
            ADD_FAILURE() << "unexpected dialog: " << dialog.windowTitle().toStdString();
            return QDialog::Rejected;
        }
        // The front script is taken off the queue before it runs, and whatever it returns is
        // passed straight back as the dialog's result code.
        auto script = std::move(dialogScripts.front());
        dialogScripts.pop_front();
        return script(dialog);
    }

    // An input box as it was shown: caption, prompt and initial value.
    struct AskedInput {
        QString caption;
        QString prompt;
        QString initial;
    };

    // A queued answer of "" with false means "cancelled".
    struct Reply {
        bool accepted;
        QString value;
    };

    std::vector<AskedMessage> messages;
    std::vector<FileDialogRequest> fileRequests;
    std::vector<QString> dialogsRun;
    std::vector<AskedInput> inputsAsked;
    std::deque<int> messageAnswers;
    std::deque<Reply> fileAnswers;
    std::deque<Reply> folderAnswers;
    std::deque<Reply> inputAnswers;
    std::deque<std::function<int(QDialog&)>> dialogScripts;

private:
    static bool Answer(std::deque<Reply>& queue, QString& out, const QString& what)
    {
        if (queue.empty()) {
            ADD_FAILURE() << "unexpected " << what.toStdString();
            return false;
        }
        const Reply reply = queue.front();
        queue.pop_front();
        // On a refusal, out keeps whatever the caller had in it, and false is returned.
        if (reply.accepted)
            out = reply.value;
        return reply.accepted;
    }
};

}  // namespace quiba::app::test
