#pragma once
// Builds a self-extracting package from an archive: the self-extractor program
// ("Xtrahead.bin" beside the archive manager) followed by the archive, whose comment
// carries the settings of the dialog TZIPEXE. Asks before replacing a file, and offers
// to start the package once it is made.

#include <QString>
#include <QStringList>
#include <functional>

namespace quiba {
class TVUDEvu;
}
namespace quiba::app {
class TPrompts;
}

namespace quiba::sfx {

inline const QString kStubFileName = QStringLiteral("Xtrahead.bin");

// The package's proposed name: the archive's name with the extension ".EXE".
QString PackageNameFor(const QString& archivePath);

class TSfxBuilder {
public:
    TSfxBuilder(quiba::TVUDEvu& engine, app::TPrompts& prompts, QString archivePath);

    // Builds the package with these settings lines (TZIPEXE::SettingsLines). Returns
    // the package's name, or "" when nothing was built; Failure then says why, unless
    // the user chose not to build.
    QString Build(const QStringList& settingsLines);

    // The self-extractor program copied in front; by default the one beside this program.
    QString StubPath;
    // Starts a built package when the user wants to test it; by default as a program.
    std::function<bool(const QString& package)> StartPackage;
    // The error that ended the last build ("" when there was none).
    QString Failure;

private:
    bool ChoosePackageName(QString& package);
    bool MakeRoom(const QString& package);

    quiba::TVUDEvu& engine_;
    app::TPrompts& prompts_;
    QString archivePath_;
};

}  // namespace quiba::sfx
