#pragma once
// Quiba as the desktop's program for zip files. On Linux the association is the
// desktop entry quiba.desktop made the default application for application/zip with
// xdg-mime; the check asks xdg-mime for that default and accepts exactly the entry
// that MakeDefault writes, so the question does not come back after "Yes".

#include <QString>

namespace quiba::app {

inline const QString kDesktopEntryName = QStringLiteral("quiba.desktop");
inline const QString kZipMimeType = QStringLiteral("application/zip");

class TZipAssociation {
public:
    // programPath: the running program, written into a desktop entry it installs.
    explicit TZipAssociation(QString programPath);

    const QString& ProgramPath() const { return programPath_; }
    // True when "xdg-mime query default application/zip" names quiba.desktop.
    bool IsDefault() const;
    // Installs quiba.desktop into the user's applications folder when no applications
    // folder holds one yet, then runs "xdg-mime default quiba.desktop application/zip".
    // Empty on success, else what went wrong.
    QString MakeDefault() const;

    // The desktop entry installed for a program: the program's own entry with its Exec
    // line naming the program's full path.
    static QString DesktopEntryFor(const QString& programPath);
    // A path as one argument of a desktop entry's Exec line, quoted and escaped where
    // the entry's rules need it.
    static QString ExecArgument(const QString& path);

private:
    QString programPath_;
};

}  // namespace quiba::app
