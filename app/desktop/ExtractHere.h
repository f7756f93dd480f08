#pragma once
// Extract Here and Extract to Folder: the whole archive extracted beside itself with no
// dialog. Extract Here puts the entries straight into the archive's folder when the
// archive's root holds one item (one folder, or one file), and into a new folder named
// after the archive when it holds more, so a folder never lands inside a folder of the
// same name and loose files never scatter. Extract to Folder always uses the folder
// named after the archive. An existing file is replaced only when the user says so.

#include <QString>
#include <functional>
#include <string>
#include <vector>

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

enum class TExtractPlace { Here, ToFolder };

// Distinct first parts of the stored full names ("a\b.txt", "a\c.txt", "d.txt": 2).
int RootItemCount(const std::vector<std::string>& storedFullNames);
// The folder name an archive extracts into: its name without the last extension
// ("photos" for photos.zip); a name with no extension gets " files" added, so that the
// folder is never the archive's own name.
QString ArchiveFolderName(const QString& archive);
// The folder the entries go to (native path, no trailing separator).
QString ExtractHereDestination(const QString& archive, int rootItems, TExtractPlace place);
// "Extract to Folder "photos/"" for photos.zip; "Extract to Folder" without an archive.
QString ExtractToFolderCaption(const QString& archive);

struct TExtractHereResult {
    QString destination;
    int count = 0;      // files extracted
    QString failure;    // the error that ended the run; empty when it ran to its end
};

// Extracts every entry of archive with engine. The engine's own events report as the
// caller set them, except the overwrite question, which confirmReplace (given the
// existing file's path) answers; every setting the run changes is put back afterwards.
TExtractHereResult RunExtractHere(quiba::TVOZEvOvo& engine, const QString& archive, TExtractPlace place,
                                  const std::function<bool(const QString& existingFile)>& confirmReplace);

}  // namespace quiba::app
