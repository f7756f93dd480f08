#pragma once
// TIncompleteZipDlg: no end record was found; read what can be read, or treat the file
// as one part of a multi-disk set.

#include <QDialog>

#include "format/ZipTypes.h"

namespace quiba::app {

class TIncompleteZipDlg : public QDialog {
public:
    explicit TIncompleteZipDlg(QWidget* parent = nullptr);
    // izAssumeBad for OK, izAssumeMulti for Cancel.
    static quiba::TIncompleteZipMode ModeFor(int dialogResult);
    static QString Text();

protected:
    bool event(QEvent* event) override;
};

}  // namespace quiba::app
