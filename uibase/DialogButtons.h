#pragma once
// The button row of the small dialogs: an accepting button (default) and, when a
// caption is given, a cancelling one.

#include <QString>

class QDialog;
class QDialogButtonBox;

namespace quiba::app {

QDialogButtonBox* MakeDialogButtons(QDialog& dialog, const QString& okCaption, const QString& cancelCaption = {});

}  // namespace quiba::app
