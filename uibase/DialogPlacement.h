#pragma once
// Centring a dialog over the main window, kept on the screen.

class QWidget;

namespace quiba::app {

// Puts the dialog's centre over the window's centre; then moves it left or up so that
// it does not pass the screen's right or bottom edge, and a negative top becomes 0.
void CentreOverWindow(QWidget& dialog, const QWidget* window);

}  // namespace quiba::app
