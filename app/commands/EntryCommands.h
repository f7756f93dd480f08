#pragma once
// Rules of the commands on extracted copies of entries (Execute, View/Edit).

#include <QString>

namespace quiba::app {

// True when View/Edit shows the file in the image viewer (by its extension, any case);
// every other file goes to the text editor.
bool OpensInImageViewer(const QString& fileName);

// True for the installer names SETUP.EXE and INSTALL.EXE (any case): Execute then
// extracts the whole archive into a fresh temporary folder and starts the installer
// there.
bool IsInstallerName(const QString& fileName);

}  // namespace quiba::app
