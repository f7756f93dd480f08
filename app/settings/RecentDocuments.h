#pragma once
// The desktop's list of recently used documents (the freedesktop "recently-used.xbel"
// file in the user's data folder), to which opened and created archives are added.

#include <QString>

namespace quiba::app {

// Where the list lives: $XDG_DATA_HOME/recently-used.xbel (~/.local/share by default).
QString RecentDocumentsFile();

// Adds path (made absolute) to the list, or marks it used again when it is there. The
// file is rewritten in one rename; a list that cannot be read as one is left alone.
// Returns false when nothing could be written.
bool AddToRecentDocuments(const QString& path);

}  // namespace quiba::app
