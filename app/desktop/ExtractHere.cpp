/*
 * Extracts a whole archive next to itself with an engine the caller owns: RootItemCount and
 * ArchiveFolderName decide, through ExtractHereDestination, whether the entries go straight into
 * the archive's folder or into a new one. RunExtractHere reads the archive's directory if the
 * engine holds none, clears every selection, creates the destination, sets the engine for a full
 * extraction that asks before overwriting, and runs it. TEngineSettingsScope copies the overwrite,
 * directory, file-list and overwrite-event settings first and puts them back in its destructor,
 * also when an exception ends the run.
 */
#include "app/desktop/ExtractHere.h"

#include <QDir>
#include <QFileInfo>
#include <set>
#include <utility>

#include "base/ZipExceptions.h"
#include "read/VOZEvOvo.h"

namespace quiba::app {

namespace {

// Puts back, on every way out, the engine settings one run changes.
class TEngineSettingsScope {
public:
    explicit TEngineSettingsScope(quiba::TVOZEvOvo& engine)
        : engine_(engine), overwriteMode_(engine.OverwriteMode), doAll_(engine.DoAll),
          recreateDirs_(engine.RecreateDirs), retainAttributes_(engine.RetainAttributes),
          rootDir_(engine.RootDir()), destDir_(engine.DestDir()), filesList_(engine.FilesList),
          onPrompt_(engine.OnPromptForOverwrite)
    {
    }
    // Runs on every return path and after a caught exception, since restore is declared outside
    // the try.
    ~TEngineSettingsScope()
    {
        engine_.OverwriteMode = overwriteMode_;
        engine_.DoAll = doAll_;
        engine_.RecreateDirs = recreateDirs_;
        engine_.RetainAttributes = retainAttributes_;
        engine_.SetRootDir(rootDir_);
        engine_.SetDestDir(destDir_);
        engine_.FilesList = std::move(filesList_);
        // Putting the old handler back also removes the one that captures confirmReplace by
        // reference, which must not outlive the call.
        engine_.OnPromptForOverwrite = std::move(onPrompt_);
    }
    TEngineSettingsScope(const TEngineSettingsScope&) = delete;
    TEngineSettingsScope& operator=(const TEngineSettingsScope&) = delete;

private:
    quiba::TVOZEvOvo& engine_;
    quiba::TUZOverwriteMode overwriteMode_;
    bool doAll_;
    bool recreateDirs_;
    bool retainAttributes_;
    std::string rootDir_;
    std::string destDir_;
    std::vector<std::string> filesList_;
    quiba::TVOZEvOvo::TPromptForOverwriteEvent onPrompt_;
};

}  // namespace

int RootItemCount(const std::vector<std::string>& storedFullNames)
{
    std::set<std::string> roots;
    for (const std::string& name : storedFullNames) {
        // Leading backslashes are skipped, so \a\b has the root a; a name made only of backslashes
        // counts nothing.
        size_t start = name.find_first_not_of('\\');
        if (start == std::string::npos)
            continue;
        const size_t end = name.find('\\', start);
        // The root is the text up to the next backslash, or the whole name for a file at the top.
        roots.insert(name.substr(start, end == std::string::npos ? std::string::npos : end - start));
    }
    return static_cast<int>(roots.size());
}

QString ArchiveFolderName(const QString& archive)
{
    const QFileInfo info(archive);
    const QString base = info.completeBaseName();
    // completeBaseName drops only the last extension, so photos.tar.gz gives photos.tar; README
    // has no suffix and .hidden no base, giving README files and .hidden files.
    if (base.isEmpty() || info.suffix().isEmpty())
        return info.fileName() + QStringLiteral(" files");
    return base;
}

QString ExtractHereDestination(const QString& archive, int rootItems, TExtractPlace place)
{
    const QString folder = QFileInfo(archive).absolutePath();
    // Zero or one root item with Here goes straight into the archive's folder: a.zip holding only
    // photos/ extracts into the folder that holds a.zip.
    if (place == TExtractPlace::Here && rootItems <= 1)
        return QDir::toNativeSeparators(folder);
    return QDir::toNativeSeparators(folder + QLatin1Char('/') + ArchiveFolderName(archive));
}

QString ExtractToFolderCaption(const QString& archive)
{
    if (archive.isEmpty())
        return QStringLiteral("Extract to Folder");
    return QStringLiteral("Extract to Folder \"%1/\"").arg(ArchiveFolderName(archive));
}

TExtractHereResult RunExtractHere(quiba::TVOZEvOvo& engine, const QString& archive, TExtractPlace place,
                                  const std::function<bool(const QString& existingFile)>& confirmReplace)
{
    TExtractHereResult result;
    TEngineSettingsScope restore(engine);
    try {
        try {
            // The window's engine has the archive's directory already; a new one reads it.
            engine.SetZipName(archive.toStdString());
            // An engine that already holds entries is taken as having this archive's directory
            // read.
            if (engine.EntryCount() == 0)
                engine.ReadDirectory();
        } catch (const quiba::EIncompleteZip&) {
        }
        std::vector<std::string> names;
        names.reserve(static_cast<size_t>(engine.EntryCount()));
        for (int i = 0; i < engine.EntryCount(); ++i) {
            names.push_back(engine.EntryFullName(i));
            // Selected entries would narrow the run to them: this one takes all.
            engine.SetEntrySelected(i, false);
        }
        // The destination is set before extracting, so a failed run still reports where it went.
        result.destination = ExtractHereDestination(archive, RootItemCount(names), place);
        // mkpath also succeeds for a folder that already exists.
        if (!QDir().mkpath(result.destination)) {
            result.failure = QStringLiteral("Could not create the folder ") + result.destination;
            return result;
        }
        // These settings hold only for this call; the scope puts them back on the way out.
        engine.FilesList.clear();
        engine.DoAll = true;
        engine.RecreateDirs = true;
        engine.RetainAttributes = true;
        engine.SetRootDir({});
        engine.SetDestDir(result.destination.toStdString());
        engine.OverwriteMode = quiba::Prompt;
        engine.OnPromptForOverwrite = [&confirmReplace](quiba::TVOZEvOvo&, bool& overwrite, int,
                                                        std::string& fileName) {
            // An empty confirmReplace answers no, so existing files are kept.
            overwrite = confirmReplace && confirmReplace(QString::fromStdString(fileName));
        };
        // If Extract throws, count stays 0 and failure holds the exception's message.
        result.count = engine.Extract();
    } catch (const std::exception& error) {
        result.failure = QString::fromUtf8(error.what());
    }
    return result;
}

}  // namespace quiba::app
