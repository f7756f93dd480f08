#pragma once
// The desktop's applications for a file type, found the way freedesktop desktops
// find them: the .desktop files under the "applications" folder of $XDG_DATA_HOME
// and of every folder of $XDG_DATA_DIRS (the first of a desktop id wins), their
// MimeType lists (a type's parent types count: a C source opens where plain text does),
// and the user's and system's mimeapps.list (default applications first, then added
// associations; removed associations are left out). Read directly, so the list is the
// same whichever desktop is running, and no helper program is needed.

#include <QList>
#include <QString>
#include <QStringList>

namespace quiba::app {

struct TDesktopApplication {
    QString id;    // desktop id: the path below applications/ with "/" as "-"
    QString name;  // Name
    QString exec;  // Exec, unescaped as a string value, field codes still in it
    QString icon;  // Icon
    QString file;  // the .desktop file
};

// The folders searched for applications, most important first.
QStringList ApplicationFolders();
// Reads one .desktop file; false when it is no application that can be started
// (not Type=Application, Hidden, no Exec).
bool ReadDesktopFile(const QString& path, const QString& id, TDesktopApplication& app, QStringList* mimeTypes = nullptr,
                     bool* noDisplay = nullptr);
// The applications for a MIME type ("text/plain"), in the order the desktop would
// offer them.
QList<TDesktopApplication> ApplicationsForType(const QString& mimeType);
// The program and arguments that start app on file: Exec split by the desktop-entry
// quoting rules, %f %F %u %U replaced by the file (its file: URL for %u %U), %c by the
// name, %k by the .desktop file, %% by %, the other codes dropped. When Exec names
// no file code the file is added at the end.
QStringList CommandLineFor(const TDesktopApplication& app, const QString& file);

}  // namespace quiba::app
