#pragma once
// TOpenWithDialog: "Open With": the desktop's applications for an entry's type to
// choose from, or a command line of one's own.

#include <QDialog>
#include <QList>

#include "app/desktop/DesktopApplications.h"

class QLineEdit;
class QListWidget;

namespace quiba::app {

class TOpenWithDialog : public QDialog {
public:
    TOpenWithDialog(const QString& fileName, const QList<TDesktopApplication>& applications, QWidget* parent = nullptr);

    QListWidget& Applications() { return *list_; }
    QLineEdit& OtherCommand() { return *other_; }
    // The application chosen: the selected one, or the command typed (which then gets
    // the file at its end unless it holds %f).
    bool Chosen(TDesktopApplication& app) const;

private:
    QList<TDesktopApplication> applications_;
    QListWidget* list_;
    QLineEdit* other_;
};

}  // namespace quiba::app
