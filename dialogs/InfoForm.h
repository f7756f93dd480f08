#pragma once
// TInfoForm: facts about the open archive, filled by the caller.

#include <QDialog>
#include <QMap>

class QLabel;

namespace quiba::app {

class TInfoForm : public QDialog {
public:
    // The labels in order: "Filename:", "Compressed Size:", "Uncompressed Size:",
    // "Ratio:", "Files:", "Compression Level:", "Encrypted:".
    static const QStringList& Captions();

    explicit TInfoForm(QWidget* parent = nullptr);
    // The value shown beside a caption.
    QLabel& Value(const QString& caption) { return *values_.value(caption); }

private:
    QMap<QString, QLabel*> values_;
};

}  // namespace quiba::app
