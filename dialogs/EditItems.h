#pragma once
// TfrmEditItems: edits a list of texts (for example a file class's extensions).

#include <QDialog>
#include <QStringList>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace quiba::app {

class TfrmEditItems : public QDialog {
public:
    explicit TfrmEditItems(QWidget* parent = nullptr);

    // Set before showing.
    void SetPrompt(const QString& prompt);
    void SetListCaption(const QString& caption);
    void SetItems(const QStringList& items) { initial_ = items; }
    // The list's items in order.
    QStringList Items() const;

    QLineEdit& Field() { return *field_; }
    QListWidget& List() { return *list_; }
    QPushButton& AddButton() { return *add_; }
    QPushButton& RemoveButton() { return *remove_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void AddItem();
    void RemoveItem();

    QLabel* prompt_;
    QLabel* caption_;
    QLineEdit* field_;
    QPushButton* add_;
    QListWidget* list_;
    QPushButton* remove_;
    QStringList initial_;
};

}  // namespace quiba::app
