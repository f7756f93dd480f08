#pragma once
// TDragDrop: what to do with files dropped from another application: open the first as
// an archive (0), add them to the open archive (1), or ignore them (2). The choice is
// remembered between uses.

#include <QDialog>

class QRadioButton;
class QSettings;

namespace quiba::app {

class TDragDrop : public QDialog {
public:
    // Reads the remembered choice; archiveOpen false disables adding.
    TDragDrop(QSettings& settings, bool archiveOpen, QWidget* parent = nullptr);
    // Writes the choice back.
    ~TDragDrop() override;

    // 0 open, 1 add, 2 ignore; Cancel gives 2.
    int Choice() const;
    QRadioButton& OpenFirst() { return *open_; }
    QRadioButton& AddSelected() { return *add_; }
    QRadioButton& Ignore() { return *ignore_; }

private:
    QSettings& settings_;
    QRadioButton* open_;
    QRadioButton* add_;
    QRadioButton* ignore_;
};

}  // namespace quiba::app
