// The main window's side of the built-in image viewer: showing it on an extracted copy
// and putting an edited copy back into the archive.

#include <QDir>

#include "app/window/LogDisplay.h"
#include "app/window/MainForm.h"
#include "base/ZipExceptions.h"
#include "dialogs/viewer/ImgView.h"
#include "uibase/Prompts.h"
#include "uibase/WaitCursor.h"
#include "write/VUDEvu.h"

namespace quiba::app {

void TMainform::ShowImageViewer(const QString& displayName, const QString& path)
{
    TImgView viewer(prompts_, this);
    viewer.SetDisplayName(displayName);
    viewer.LoadFile(path);
    viewer.SaveBack = [this](const QString& copy) { SaveEntryBack(copy); };
    prompts_.RunDialog(viewer);
}

bool TMainform::SaveEntryBack(const QString& path)
{
    quiba::TVUDEvu& engine = *engine_;
    QString failure;
    {
        TWaitCursor cursor;
        TEngineRunGuard running(*this);
        try {
            engine.SetZipName(ArchiveName.toStdString());
            engine.FilesList.clear();
            engine.SetStorePaths(true);
            engine.SetRelativePaths(true);
            // The copy lies below the temporary folder under its stored folders; with
            // that folder as root it replaces the entry it was extracted from.
            engine.SetRootDir(QDir::toNativeSeparators(EntryCopyFolder()).toStdString());
            engine.FilesList.push_back(QDir::toNativeSeparators(path).toStdString());
            // The copy always replaces the entry: compared by date, a second save within
            // the same two seconds (the resolution of zip dates) would look no newer and
            // be left out without a word.
            const quiba::TZipAction action = engine.ZipAction;
            engine.ZipAction = quiba::zaReplace;
            try {
                engine.ZipFiles();
            } catch (...) {
                engine.ZipAction = action;
                throw;
            }
            engine.ZipAction = action;
        } catch (const std::exception& error) {
            failure = QString::fromUtf8(error.what());
        }
    }
    ReloadArchive();
    ReportFailure(failure);
    return failure.isEmpty();
}

}  // namespace quiba::app
