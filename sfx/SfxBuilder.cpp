#include "SfxBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <exception>

#include "uibase/Prompts.h"
#include "write/VUDEvu.h"
#include "SfxSettingsBlock.h"

namespace quiba::sfx {

using app::FileDialogRequest;
using app::MessageIcon;

namespace {

const QString kCaption = QStringLiteral("SFX");
// The package's choices in the save dialog: the Windows-style name, or a plain program name.
const QString kPackageFilter =
    QStringLiteral("Self-Extracting ZIP (*.EXE)|*.EXE|Program without extension (*)|*");

bool PathTaken(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

}  // namespace

QString PackageNameFor(const QString& archivePath)
{
    const QFileInfo info(archivePath);
    const QString base = info.completeSuffix().isEmpty() ? info.fileName() : info.completeBaseName();
    return QDir(info.path()).filePath(base + QStringLiteral(".EXE"));
}

TSfxBuilder::TSfxBuilder(quiba::TVUDEvu& engine, app::TPrompts& prompts, QString archivePath)
    : StubPath(QDir(QCoreApplication::applicationDirPath()).filePath(kStubFileName)),
      engine_(engine),
      prompts_(prompts),
      archivePath_(std::move(archivePath))
{
    StartPackage = [](const QString& package) { return QProcess::startDetached(package, {}); };
}

// The save dialog proposes NAME.EXE and, as its second choice, the plain NAME.
bool TSfxBuilder::ChoosePackageName(QString& package)
{
    FileDialogRequest request;
    request.caption = QStringLiteral("Create Self-Extracting ZIP");
    request.filter = kPackageFilter;
    request.startFolder = QFileInfo(archivePath_).absolutePath();
    request.fileName = PackageNameFor(archivePath_);
    request.mustExist = false;
    request.confirmOverwrite = false;  // asked below, in the builder's own words
    return prompts_.SaveFile(request, package) && !package.isEmpty();
}

// Asks before a file of the package's name is replaced, and removes it.
bool TSfxBuilder::MakeRoom(const QString& package)
{
    if (!PathTaken(package))
        return true;
    const int answer =
        prompts_.Message(kCaption,
                         QStringLiteral("The file ") + package + QStringLiteral(" already Exists, do you want to replace it?"),
                         MessageIcon::Question, app::mbYes | app::mbNo, app::mbNo);
    if (answer != app::mbYes)
        return false;
    QFile::remove(package);
    if (PathTaken(package)) {
        prompts_.Message(QStringLiteral("Error"), QStringLiteral("Could not delete ") + package +
                                                      QStringLiteral(". It may be in use"),
                         MessageIcon::Warning, app::mbOk, app::mbOk);
        return false;
    }
    return true;
}

QString TSfxBuilder::Build(const QStringList& settingsLines)
{
    Failure.clear();
    if (archivePath_.isEmpty())
        return QString();
    QString package;
    if (!ChoosePackageName(package) || !MakeRoom(package))
        return QString();
    try {
        engine_.SetZipName(archivePath_.toStdString());
        // The directory first: a comment set before it is read would give way to the
        // archive's own when the build reads it.
        engine_.ReadDirectory();
        engine_.SetArchiveComment(ComposeSfxBlock(settingsLines).toStdString());
        engine_.MakeSelfExtractor(StubPath.toStdString(), package.toStdString());
    } catch (const std::exception& error) {
        Failure = QString::fromStdString(error.what());
        return QString();
    }
    if (!QFileInfo::exists(package))
        return QString();
    const int answer = prompts_.Message(
        kCaption, QStringLiteral("The Self-Extracting-Exe has been succesfully created. Do you want to test it?"),
        MessageIcon::Question, app::mbYes | app::mbNo, app::mbYes);
    if (answer == app::mbYes)
        StartPackage(package);
    return package;
}

}  // namespace quiba::sfx
