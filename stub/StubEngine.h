#pragma once
// The self-extractor's archive object: the reading engine, set up the way the stub
// uses it, with the one restriction the stub adds: only stored and deflated entries
// are extracted.

#include <QString>
#include <QStringList>

#include "read/VOZEvOvo.h"

namespace quiba::stub {

inline const QString kUnknownMethodText = QStringLiteral("Unknown Compression Method");
inline const QString kUnknownMethodCaption = QStringLiteral("Zip Error");

class TStubEngine : public TVOZEvOvo {
public:
    // Sorted by file name, folders recreated, every entry, read-only files replaced.
    TStubEngine();

    // True when the entry at index (current view) is stored or deflated.
    bool MethodSupported(int index) const;

    // Reads the package's directory and returns its settings lines (SplitSfxBlock).
    // A file that holds no archive reads as an empty archive without settings.
    QStringList OpenPackage(const QString& packagePath);

    // Extracts every entry into DestDir; 0 without touching anything when the package
    // holds no archive.
    int ExtractPackage() { return hasArchive_ ? Extract() : 0; }

    QString EntryNameText(int index) const { return QString::fromStdString(EntryName(index)); }

private:
    bool hasArchive_ = false;
};

}  // namespace quiba::stub
