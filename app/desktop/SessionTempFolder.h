#pragma once
// TSessionTempFolder: the folder this process extracts entries into for Execute,
// View/Edit and the transfers: private to the user (mode 0700), unique to the process,
// made on first use inside the configured temporary folder and removed with everything
// in it when the object goes (when the program ends). Decrypted copies of protected
// entries are never readable by other users, and a folder another user made under the
// same name cannot get in the way.

#include <QString>

namespace quiba::app {

class TSessionTempFolder {
public:
    TSessionTempFolder() = default;
    ~TSessionTempFolder();
    TSessionTempFolder(const TSessionTempFolder&) = delete;
    TSessionTempFolder& operator=(const TSessionTempFolder&) = delete;

    // The folder with a trailing separator, made inside parent on the first call (or
    // again when it has gone); empty when it cannot be made.
    QString Path(const QString& parent);
    // The folder made so far; empty before the first Path.
    QString Existing() const { return path_; }

private:
    QString path_;
};

}  // namespace quiba::app
