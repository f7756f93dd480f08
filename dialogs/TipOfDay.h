#pragma once
// TTipOfDay: one of fourteen tips at start-up, continuing after the last one seen.

#include <QDialog>

class QCheckBox;
class QLabel;

namespace quiba::app {

class TOptionsManager;

class TTipOfDay : public QDialog {
public:
    static constexpr int TipCount = 14;
    static QString TipText(int n);

    TTipOfDay(TOptionsManager& options, QWidget* parent = nullptr);

    void NextTip();
    int Current() const { return current_; }
    QLabel& TipLabel() { return *tip_; }
    QLabel& CounterLabel() { return *counter_; }
    QCheckBox& ShowOnStartup() { return *showOnStartup_; }

    // Stores the tip shown and the check box at once.
    void done(int result) override;

private:
    TOptionsManager& options_;
    int current_ = 0;
    QLabel* tip_;
    QLabel* counter_;
    QCheckBox* showOnStartup_;
};

}  // namespace quiba::app
