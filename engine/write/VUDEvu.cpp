/*
 * Implements the writer component's linked path settings, the TUpdateHost calls an update run uses
 * to reach the component, and the public operations. Each operation first prepares FilesList, the
 * target path or a flag. It then calls RunUpdate, which runs one TUpdateRun against that target.
 * ReadArchiveForRun and AdoptDirectory bracket the component's view of the archive: the first
 * loads everything the copy needs from the current file, and the second installs the new directory
 * in place of the old one. SetEntryPath only records a change, which SaveChanges later writes.
 */
#include "write/VUDEvu.h"

#include <filesystem>

#include "base/Exception.h"
#include "base/Format.h"
#include "io/PathHelpers.h"
#include "write/FileListExpander.h"
#include "write/UpdateRun.h"
#include "base/ZipExceptions.h"
#include "platform/FileStamp.h"
#include "platform/NativePath.h"

namespace quiba {

namespace {

// Example: "/a/b.zip" gives "/a", "/b.zip" gives "/" because a slash at position 0 is kept, and
// "b.zip" gives an empty string.
std::string NativeFolderOf(const std::string& path)
{
    const size_t pos = path.rfind('/');
    return pos == std::string::npos ? std::string() : path.substr(0, pos == 0 ? 1 : pos);
}

// Example with ".EXE": "/a/b.zip" gives "/a/b.EXE", while "/a.d/b" gives "/a.d/b.EXE" because its
// only dot lies before the last slash.
std::string WithExtension(const std::string& path, const std::string& extension)
{
    const size_t slash = path.rfind('/');
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return path + extension;
    return path.substr(0, dot) + extension;
}

// Clears a value for the writer's run and restores it afterwards, also on failure.
class TScopedText {
public:
    TScopedText(std::string& slot, std::string value) : slot_(slot) { slot_ = std::move(value); }
    // The destructor empties the slot, so the value never outlives the scope that set it.
    ~TScopedText() { slot_.clear(); }
    TScopedText(const TScopedText&) = delete;
    TScopedText& operator=(const TScopedText&) = delete;

private:
    std::string& slot_;
};

}  // namespace

// ---- Interlocked properties ------------------------------------------------------------

void TVUDEvu::SetStorePaths(bool on)
{
    // An unchanged value returns early, so setting the same value again never clears or forces the
    // linked flags.
    if (on == storePaths_)
        return;
    storePaths_ = on;
    // Relative paths and volume names both depend on stored paths, so turning StorePaths off also
    // turns them off.
    if (!on) {
        storeVolumes_ = false;
        relativePaths_ = false;
    }
}

void TVUDEvu::SetRelativePaths(bool on)
{
    if (on == relativePaths_)
        return;
    relativePaths_ = on;
    // Turning RelativePaths on sets the fields directly rather than through SetStorePaths, so
    // StoreVolumes is left as it was.
    if (on) {
        storePaths_ = true;
        Recurse = true;
    }
}

void TVUDEvu::SetStoreVolumes(bool on)
{
    if (on == storeVolumes_)
        return;
    storeVolumes_ = on;
    if (on)
        storePaths_ = true;
}

uint64_t TVUDEvu::ArchiveSizeLimit() const
{
    return TArchiveOutputStream::kFormatLimit;
}

// ---- What the update run needs ----------------------------------------------------------

TStoredNameRule TVUDEvu::NameRule() const
{
    return {storePaths_, relativePaths_, storeVolumes_, EngineRootDir(RootDir())};
}

// Clears any cancel request left over from an earlier run and starts again at disk 0.
void TVUDEvu::BeginRun()
{
    busy_ = true;
    cancelRequested_ = false;
    currentDisk_ = 0;
}

// Loading a comment later would check the file again, and a file changed meanwhile
// would be read anew in the middle of the run, freeing the entries it is copying. So
// every comment the new archive carries over is loaded here, from the file just read.
void TVUDEvu::ReadArchiveForRun()
{
    // Any comment that is not loaded yet is read now through the same stream_ that OpenArchive
    // used.
    OpenArchive();
    if (endCentral_.CommentLength != 0 && !endCentral_.ArchiveComment())
        LoadArchiveComment(*stream_);
    for (int i = 0; i < master_->Count(); ++i) {
        TZipHeaderInfo& entry = *master_->Get(i);
        if (entry.CommentLength != 0 && !entry.Comment())
            LoadEntryComment(*stream_, entry);
    }
}

// The new directory becomes the component's, so the archive needs no reading again.
void TVUDEvu::AdoptDirectory(std::unique_ptr<TSortedZip> entries, const TEndCentral& end, int lastDisk)
{
    // The stream on the old file is closed before master_ is replaced, and the old view is dropped
    // so that view_ never points at a freed list.
    CloseStream();
    ownedView_.reset();
    view_ = nullptr;
    master_ = std::move(entries);
    view_ = master_.get();
    endCentral_.Assign(end);
    endCentral_.CommentChanged = false;
    selectedCount_ = 0;
    rebuilt_ = false;
    scanning_ = false;
    scanDone_ = false;
    // Example: a single-file archive has lastDisk 0, so diskCount_ becomes 1 and the current disk
    // is 0.
    diskCount_ = lastDisk + 1;
    currentDisk_ = lastDisk;
    // Reopens the new file and records its stamp, so a later check does not treat the fresh
    // archive as changed and read it again.
    stream_ = OpenReadStream(ZipName(), true);
    readStamp_ = platform::GetFileStamp(stream_->Handle());
    directoryRead_ = true;
}

// ---- Operations ------------------------------------------------------------------------

int TVUDEvu::RunUpdate(TRunKind kind, const std::string& target, int* written)
{
    TUpdateRun run(*this, kind, target);
    const int count = run.Run();
    if (written)
        *written = run.EntriesWritten();
    return count;
}

int TVUDEvu::ZipFiles()
{
    const int count = RunUpdate(TRunKind::Add, ZipName());
    if (OnZipComplete)
        OnZipComplete(*this, count);
    return count;
}

int TVUDEvu::RemoveEntries()
{
    // With a selection, FilesList is emptied so that only the selected entries are removed.
    if (SelectedCount() > 0)
        FilesList.clear();
    return RunUpdate(TRunKind::Remove, ZipName());
}

void TVUDEvu::SaveChanges()
{
    // CommentChanged also marks changed entry paths (see SetEntryPath), so it serves as the one
    // "unsaved changes" flag.
    if (!endCentral_.CommentChanged)
        return;
    FilesList.clear();
    RunUpdate(TRunKind::Add, ZipName());
    endCentral_.CommentChanged = false;
    // The directory is read again after the rewrite, even though the run has already handed over
    // its directory.
    ReadDirectory();
}

void TVUDEvu::SetEntryPath(int index, const std::string& path)
{
    CheckIndex(index);
    std::string value = path;
    ToBackslashes(value);
    // The stored directory always ends in a backslash unless it is empty, so comparing it with
    // entry.Directory() matches like with like.
    if (!value.empty() && value.back() != '\\')
        value += '\\';
    TZipHeaderInfo& entry = EntryAt(index);
    if (value == entry.Directory())
        return;
    entry.SetDirectory(value);
    endCentral_.CommentChanged = true;
}

int TVUDEvu::RepairArchive()
{
    // With no entries, or a directory that was not rebuilt by scanning, the user is first asked
    // for the damaged file; an EUserCanceled from that step ends the repair with 0.
    if (EntryCount() == 0 || !Rebuilt()) {
        try {
            SetZipName(NativeFolderOf(ZipName()) + "/?");
        } catch (const EUserCanceled&) {
            return 0;
        }
        repair_ = true;
        struct TRepairFlag {
            bool& flag;
            ~TRepairFlag() { flag = false; }
        } clearFlag{repair_};
        TCursorGuard cursor(UserInterface, TCursorKind::HourGlass);
        ReadDirectory();
        for (int i = 0; i < EntryCount(); ++i)
            TestEntry(i);
    } else {
        // A directory rebuilt by scanning may still hold an entry whose data the file
        // cut short; copying it would end the repair with nothing written. Entries not
        // tested yet are tested here, so the repair leaves out exactly those that fail.
        TCursorGuard cursor(UserInterface, TCursorKind::HourGlass);
        for (int i = 0; i < EntryCount(); ++i)
            TestEntry(i);
    }
    const std::string folder = NativeFolderOf(ZipName());
    std::error_code ec;
    const bool folderExists = !folder.empty() && std::filesystem::is_directory(folder, ec);
    const auto chosen = UserInterface.AskOpenFile({"Select a new name for the fixed file.", "Zip Files (*.ZIP)|*.zip",
                                                   folderExists ? folder : std::string(std::getenv("HOME") ? std::getenv("HOME") : "/")});
    if (!chosen)
        return 0;
    // FilesList is saved and cleared so the repair copies entries only, and it is put back on both
    // the success and the failure path.
    const std::vector<std::string> savedItems = FilesList;
    FilesList.clear();
    int written = 0;
    {
        TCursorGuard cursor(UserInterface, TCursorKind::HourGlass);
        try {
            RunUpdate(TRunKind::Repair, *chosen, &written);
        } catch (...) {
            FilesList = savedItems;
            throw;
        }
    }
    FilesList = savedItems;
    SetZipName(*chosen);
    return written;
}

void TVUDEvu::MakeSelfExtractor(const std::string& stubPath, const std::string& packagePath)
{
    if (ZipName().empty())
        return;
    // stubPath_ holds the stub only while this call runs, and StubPath() reads it through the
    // host.
    TScopedText stub(stubPath_, stubPath);
    FilesList.clear();
    RunUpdate(TRunKind::SelfExtractor, packagePath.empty() ? WithExtension(ZipName(), ".EXE") : packagePath);
}

void TVUDEvu::Assign(const TVOZEvOvo& other)
{
    TVOZEvOvo::Assign(other);
    const auto* writer = dynamic_cast<const TVUDEvu*>(&other);
    // Only a TVUDEvu source carries writer settings; copying from itself is skipped.
    if (!writer || writer == this)
        return;
    // The base-class slices copy every setting and event handler; the three path flags are
    // assigned directly so the linked setters do not change one another.
    static_cast<TWriterSettings&>(*this) = *writer;
    static_cast<TWriterEvents&>(*this) = *writer;
    storePaths_ = writer->storePaths_;
    relativePaths_ = writer->relativePaths_;
    storeVolumes_ = writer->storeVolumes_;
}

}  // namespace quiba
