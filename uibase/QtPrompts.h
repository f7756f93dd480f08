/*
 * Declares QtPrompts, the TPrompts implementation that shows real Qt boxes and dialogs, all
 * parented to one widget. That widget is set at construction and can be replaced later with
 * SetParent.
 */
#pragma once
// The program's prompts: real Qt message boxes and dialogs.

#include "uibase/Prompts.h"

class QWidget;

namespace quiba::app {

class QtPrompts : public TPrompts {
public:
    explicit QtPrompts(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }

    int Message(const QString& caption, const QString& text, MessageIcon icon, int buttons,
                int defaultButton) override;
    bool OpenFile(const FileDialogRequest& request, QString& chosen) override;
    bool SaveFile(const FileDialogRequest& request, QString& chosen) override;
    bool PickFolder(const QString& caption, const QString& startFolder, QString& chosen) override;
    bool InputText(const QString& caption, const QString& prompt, QString& value) override;
    int RunDialog(QDialog& dialog) override;

private:
    // Not owned, and never deleted by QtPrompts.
    QWidget* parent_;
};

}  // namespace quiba::app
