/*
 * Writes the selected entries of a TOtherArchive below a destination folder.
 * TOtherArchive::Extract checks expansion and free room, then hands each selected entry to
 * TOtherExtraction::Extract. Extract maps the stored name through Destination and dispatches by
 * entry type to the file, folder, symbolic-link or hard-link writer. Finish then makes the links
 * that Staging deferred and gives folders their modes and times, deepest first. The run shares
 * written_ (files it wrote, which cpio hard links use to fill earlier copies) and the folders_ and
 * links_ queues. Problems go to the owner's events; only a cancel or archive damage is thrown.
 */
#include "OtherExtraction.h"

#include <algorithm>
#include <filesystem>

#include "ArchiveReader.h"
#include "FormatErrors.h"
#include "OtherArchive.h"
#include "base/DosDateTime.h"
#include "base/ZipExceptions.h"
#include "platform/FileStream.h"
#include "platform/NativePath.h"
#include "platform/OutputFile.h"
#include "platform/UnixMetadata.h"
#include "read/ExtractTarget.h"
#include "read/LinkTarget.h"
#include "read/RoomCheck.h"

namespace quiba::formats {

namespace fs = std::filesystem;

namespace {

// ApplyMetadata ORs these into the mode under Staging: owner read for files, and owner read, write
// and search for folders.
constexpr uint32_t kOwnerReadable = 0400;
constexpr uint32_t kOwnerOpenFolder = 0700;
// Block size CopyFile reads and writes per pass.
constexpr size_t kCopyBlock = 64 * 1024;

platform::TPathKind KindAt(const std::string& nativePath)
{
    return platform::PathKind(platform::FromNativePath(nativePath));
}

// Writes count zero bytes: the holes of a sparse entry.
void WriteZeros(TStream& out, uint64_t count)
{
    // One static zero buffer is written repeatedly; count 10000 goes out as 4096, 4096 and 1808
    // bytes.
    static constexpr char kZeros[4096] = {};
    while (count > 0) {
        const uint64_t n = std::min<uint64_t>(count, sizeof kZeros);
        out.WriteBuffer(kZeros, static_cast<int64_t>(n));
        count -= n;
    }
}

// Only Extract's default branch calls this, which is reached by Device, Fifo and Socket alone, so
// the last case covers sockets.
const char* NotMadeText(TOtherEntryType type)
{
    switch (type) {
    case TOtherEntryType::Device: return "a device node: not made";
    case TOtherEntryType::Fifo: return "a FIFO: not made";
    default: return "a socket: not made";
    }
}

}  // namespace

TOtherExtraction::TOtherExtraction(TOtherArchive& owner) : owner_(owner)
{
    // Trailing slashes are trimmed but a lone "/" is kept, so "out//" becomes "out"; an empty
    // setting means the current folder.
    destDir_ = owner.Settings.DestDir;
    while (destDir_.size() > 1 && destDir_.back() == '/')
        destDir_.pop_back();
    if (destDir_.empty())
        destDir_ = ".";
    std::error_code ec;
    // Errors are ignored here; the is_directory check below decides whether the run can go on.
    fs::create_directories(destDir_, ec);
    if (!fs::is_directory(destDir_))
        throw ECantWriteUCF("Cannot create the folder " + destDir_);
}

std::string TOtherExtraction::Destination(const std::string& storedName) const
{
    // Stored names separate with "/"; a "\" inside a component stays part of the name.
    std::string relative = ConfinedRelativePath(platform::FromNativePath(storedName));
    // Flat extraction keeps only the last component, so "a\b\c.txt" lands directly in destDir_ as
    // c.txt.
    if (!owner_.Settings.RecreateDirs) {
        const size_t slash = relative.find_last_of('\\');
        if (slash != std::string::npos)
            relative.erase(0, slash + 1);
    } else if (!owner_.Settings.RootDir.empty()) {
        // Compared with a trailing "\\" on both sides: the root folder's own entry names
        // the destination, and "docs2" is not below "docs".
        const std::string root = ConfinedRelativePath(platform::FromNativePath(owner_.Settings.RootDir));
        if (!root.empty() && !relative.empty()) {
            relative = StripRootDir(relative + "\\", root + "\\");
            // The pop_back removes the "\" appended above; when stripping leaves nothing, the
            // entry maps to destDir_ itself.
            if (!relative.empty())
                relative.pop_back();
        }
    }
    // An empty path (for example the entry ".") maps to the destination; writers compare against
    // destDir_ to refuse it.
    if (relative.empty())
        return destDir_;
    return destDir_ + "/" + platform::ToNativePath(relative);
}

void TOtherExtraction::Fail(int index, const std::string& text)
{
    // With no handler set, the report is dropped.
    if (owner_.OnEntryFailed)
        owner_.OnEntryFailed(owner_, index, text);
}

void TOtherExtraction::Skip(int index, int reason)
{
    if (owner_.OnSkippingFile)
        owner_.OnSkippingFile(owner_, static_cast<TSkipReason>(reason), index);
}

bool TOtherExtraction::Extract(TArchiveReader& reader, int index)
{
    // Returns true only for what is written now; the caller counts these and fires OnEndEntry.
    // Deferred links return false here and are counted by Finish.
    const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(index)];
    const std::string target = Destination(entry.Name);
    switch (entry.Type) {
    case TOtherEntryType::Directory:
        return ExtractFolder(index, target);
    case TOtherEntryType::SymLink:
        return ExtractSymLink(index, target);
    case TOtherEntryType::HardLink:
        // A hard link may carry the data itself (pax); then it is a file like any other.
        if (entry.Size == 0)
            return ExtractHardLink(index, target);
        if (!ExtractFile(reader, index, target))
            return false;
        // With its data stored here, a hard link's earlier copies that were written empty get the
        // contents copied in.
        FillEarlierLinks(index, target);
        return true;
    case TOtherEntryType::File:
        return ExtractFile(reader, index, target);
    default:
        // Device nodes, FIFOs and sockets are never created; they only raise a warning.
        if (owner_.OnWarning)
            owner_.OnWarning(owner_, index, NotMadeText(entry.Type));
        return false;
    }
}

bool TOtherExtraction::MakeParentFolders(int index, const std::string& target)
{
    // A name that resolves to the destination itself has no parent to make and no file to write.
    if (target == destDir_) {
        Fail(index, "names no file below the destination");
        return false;
    }
    const std::string parent = NativeFolderOf(target);
    std::error_code ec;
    // Creation errors are ignored; the kind checks below judge the result.
    fs::create_directories(parent, ec);
    // A folder on the way may be a file: also a link that leads out, extracted as a file
    // holding its target, so that nothing can be written through it.
    if (KindAt(parent) != platform::TPathKind::Directory && !fs::is_directory(parent, ec)) {
        Skip(index, skipCreateError);
        return false;
    }
    return true;
}

bool TOtherExtraction::OverwriteAllowed(int index, const std::string& target)
{
    const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(index)];
    const platform::TPathKind kind = KindAt(target);
    // Reached when the target could not be made new. None means the creation failed for some other
    // reason, and a folder cannot be replaced by a file, so both count as create errors.
    if (kind == platform::TPathKind::None || kind == platform::TPathKind::Directory) {
        Skip(index, skipCreateError);
        return false;
    }
    bool overwrite = false;
    switch (owner_.Settings.OverwriteMode) {
    case Always:
        overwrite = true;
        break;
    case Never:
        break;
    case Prompt:
        // Without a prompt handler, overwrite stays false and the entry is skipped.
        if (owner_.OnPromptForOverwrite)
            owner_.OnPromptForOverwrite(owner_, overwrite, index);
        break;
    case ifNewer:
    case ifOlder: {
        const auto existing = platform::GetUnixMetadata(platform::FromNativePath(target), false);
        // Needs both times: an entry without a stored time, or an unreadable existing file, is
        // never overwritten under these modes.
        overwrite = entry.Modified && existing &&
                    DateAllowsOverwrite(owner_.Settings.OverwriteMode, UnixTimeToDateTime(*entry.Modified),
                                        UnixTimeToDateTime(existing->Modified));
        break;
    }
    }
    if (!overwrite)
        Skip(index, skipNoOverwrite);
    return overwrite;
}

std::unique_ptr<TStream> TOtherExtraction::OpenTarget(int index, const std::string& target)
{
    // A new file is tried first; the overwrite rules are asked only when that gives nothing.
    if (auto file = CreateNewOutputFile(target))
        return file;
    if (!OverwriteAllowed(index, target))
        return nullptr;
    auto file = CreateOutputFile(target, false);
    if (!file)
        Skip(index, skipCreateError);
    return file;
}

bool TOtherExtraction::ExtractFile(TArchiveReader& reader, int index, const std::string& target)
{
    const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(index)];
    if (!MakeParentFolders(index, target))
        return false;
    auto out = OpenTarget(index, target);
    if (!out)
        return false;
    // A file that cannot be finished is removed: a cut or damaged entry must not be
    // left looking like an extracted one.
    auto discard = [&] {
        out.reset();
        platform::RemoveFile(platform::FromNativePath(target));
    };
    uint64_t written = 0;
    try {
        const void* data = nullptr;
        size_t size = 0;
        int64_t offset = 0;
        // ReadBlock gives each data block with its offset in the entry. A size of 0 ends the
        // entry, and an offset beyond what was written leaves a hole filled with zeros.
        for (;;) {
            if (!reader.ReadBlock(data, size, offset)) {
                const std::string why = reader.ErrorText();
                discard();
                // For an encrypted entry the owner's text replaces the reader's error.
                Fail(index, entry.Encrypted ? owner_.EncryptedEntryText() : "damaged data: " + why);
                return false;
            }
            if (size == 0)
                break;
            if (offset > 0 && static_cast<uint64_t>(offset) > written) {
                // Blocks at offset 0 (100 bytes) and 4096 (50 bytes) with Size 8192 write 100
                // bytes, 3996 zeros and 50 bytes, then 4046 zeros at the end.
                WriteZeros(*out, static_cast<uint64_t>(offset) - written);
                written = static_cast<uint64_t>(offset);
            }
            out->WriteBuffer(data, static_cast<int64_t>(size));
            written += size;
            // Progress counts only stored data, not the zero fill; CheckCancel reports a cancel as
            // EUserCanceled, caught below.
            owner_.AddProgress(size);
            owner_.CheckCancel();
        }
        if (entry.Size > written)
            WriteZeros(*out, entry.Size - written);
    } catch (const EUserCanceled&) {
        // A cancel stops the whole run, so the partial file is removed and the exception passes
        // on; a write error fails only this entry.
        discard();
        throw;
    } catch (const EStreamError& e) {
        discard();
        Fail(index, "cannot be written: " + e.Message());
        return false;
    }
    // Closed before ApplyMetadata, so no write to the file follows the time being set.
    out.reset();
    written_.insert(target);
    ApplyMetadata(entry, target);
    return true;
}

bool TOtherExtraction::ExtractFolder(int index, const std::string& target)
{
    // "." (an iso9660 image's root, "./" in a tar): the destination keeps its own mode.
    // Without the stored folders, folder entries make nothing.
    if (target == destDir_ || !owner_.Settings.RecreateDirs)
        return false;
    std::error_code ec;
    fs::create_directories(target, ec);
    if (KindAt(target) != platform::TPathKind::Directory) {
        Skip(index, skipCreateError);
        return false;
    }
    // Modes and times are applied in Finish, after the folder's contents are written.
    folders_.push_back({index, target});
    return true;
}

bool TOtherExtraction::ExtractSymLink(int index, const std::string& target)
{
    const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(index)];
    if (!MakeParentFolders(index, target))
        return false;
    if (owner_.Settings.Staging) {
        // Made in Finish so no later entry is written through the link; false keeps it out of the
        // count until then.
        links_.push_back({index, target});
        return false;
    }
    // The unsafe-link file gets the link's time but not its permissions.
    if (!LinkStaysInside(destDir_, target, entry.LinkTarget)) {
        // As the zip engine does: the link becomes a file holding its target.
        if (owner_.OnUnsafeLink)
            owner_.OnUnsafeLink(owner_, index, entry.LinkTarget);
        auto out = OpenTarget(index, target);
        if (!out)
            return false;
        out->WriteBuffer(entry.LinkTarget.data(), static_cast<int64_t>(entry.LinkTarget.size()));
        out.reset();
        if (entry.Modified)
            platform::SetModifiedTime(platform::FromNativePath(target), *entry.Modified);
        return true;
    }
    const std::string path = platform::FromNativePath(target);
    bool made = false;
    // An empty spot takes a fresh link; anything else must pass the overwrite rules before it is
    // replaced.
    if (KindAt(target) == platform::TPathKind::None)
        made = platform::MakeSymbolicLink(entry.LinkTarget, path);
    else if (OverwriteAllowed(index, target))
        made = platform::ReplaceBySymbolicLink(entry.LinkTarget, path);
    else
        return false;
    if (!made) {
        Skip(index, skipCreateError);
        return false;
    }
    if (entry.Modified)
        platform::SetModifiedTime(path, *entry.Modified);
    return true;
}

bool TOtherExtraction::ExtractHardLink(int index, const std::string& target)
{
    const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(index)];
    // The file it repeats, found where this run put it: a name leading out of the
    // archive finds nothing below the destination.
    const std::string source = Destination(entry.LinkTarget);
    // A link to its own name has nothing to copy.
    if (source == target)
        return false;
    // The contents come from whatever file stands at the path the linked name maps to; a copy is
    // made, not a file-system hard link.
    if (KindAt(source) != platform::TPathKind::File) {
        Fail(index, "the file it links to, " + entry.LinkTarget + ", was not extracted");
        return false;
    }
    if (!MakeParentFolders(index, target))
        return false;
    auto out = OpenTarget(index, target);
    // CopyFile takes ownership of out, so the file is closed when it returns, before
    // ApplyMetadata.
    if (!out || !CopyFile(index, source, std::move(out), target))
        return false;
    ApplyMetadata(entry, target);
    return true;
}

bool TOtherExtraction::CopyFile(int index, const std::string& source, std::unique_ptr<TStream> out,
                                const std::string& target)
{
    try {
        platform::TFileStream in(platform::FromNativePath(source), platform::fmOpenRead);
        std::vector<char> block(kCopyBlock);
        for (;;) {
            // Reads until Read gives 0 or less; copies add no progress but still honour a cancel.
            const int64_t n = in.Read(block.data(), static_cast<int64_t>(block.size()));
            if (n <= 0)
                break;
            out->WriteBuffer(block.data(), n);
            owner_.CheckCancel();
        }
    } catch (const EUserCanceled&) {
        out.reset();
        platform::RemoveFile(platform::FromNativePath(target));
        throw;
    } catch (const EStreamError& e) {
        out.reset();
        platform::RemoveFile(platform::FromNativePath(target));
        Fail(index, "cannot be written: " + e.Message());
        return false;
    }
    written_.insert(target);
    return true;
}

void TOtherExtraction::FillEarlierLinks(int index, const std::string& target)
{
    // cpio stores a file's data with the last of its links; the earlier ones, written
    // empty before it came, get it now.
    const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(index)];
    const std::string earlier = Destination(entry.LinkTarget);
    std::error_code ec;
    // Fills only a distinct file this run wrote that is still empty; a size error also skips it.
    if (earlier == target || written_.count(earlier) == 0 || fs::file_size(earlier, ec) != 0 || ec)
        return;
    if (auto out = CreateOutputFile(earlier, false))
        CopyFile(index, target, std::move(out), earlier);
}

void TOtherExtraction::ApplyMetadata(const TOtherEntry& entry, const std::string& target) const
{
    const std::string path = platform::FromNativePath(target);
    // Permissions 0 are left alone outside Staging. In Staging even a stored 0 is applied, and a
    // folder with 0555 gets 0755.
    if (entry.Permissions != 0 || owner_.Settings.Staging) {
        uint32_t bits = platform::PermissionBitsToApply(entry.Permissions, owner_.Settings.KeepSpecialBits);
        if (owner_.Settings.Staging)
            bits |= entry.IsDirectory() ? kOwnerOpenFolder : kOwnerReadable;
        platform::ApplyPermissionBits(path, bits);
    }
    if (entry.Modified)
        platform::SetModifiedTime(path, *entry.Modified);
}

int TOtherExtraction::Finish()
{
    int made = 0;
    for (const TDeferred& link : links_) {
        const TOtherEntry& entry = owner_.Entries()[static_cast<size_t>(link.index)];
        const std::string path = platform::FromNativePath(link.target);
        const platform::TPathKind kind = KindAt(link.target);
        // Nothing there gives a new link, a folder refuses it, and any other existing entry is
        // replaced.
        const bool placed = kind == platform::TPathKind::None ? platform::MakeSymbolicLink(entry.LinkTarget, path)
                            : kind == platform::TPathKind::Directory ? false
                                                                       : platform::ReplaceBySymbolicLink(entry.LinkTarget, path);
        if (!placed) {
            Skip(link.index, skipCreateError);
            continue;
        }
        if (entry.Modified)
            platform::SetModifiedTime(path, *entry.Modified);
        ++made;
        // These links returned false from Extract, so they are counted and announced here.
        if (owner_.OnEndEntry)
            owner_.OnEndEntry(owner_, link.index);
    }
    links_.clear();
    // Deepest first: a folder's time is set after its subfolders' times and modes were.
    std::stable_sort(folders_.begin(), folders_.end(),
                     [](const TDeferred& a, const TDeferred& b) { return a.target.size() > b.target.size(); });
    for (const TDeferred& folder : folders_)
        ApplyMetadata(owner_.Entries()[static_cast<size_t>(folder.index)], folder.target);
    folders_.clear();
    return made;
}

// The archive's extraction is defined beside the run it drives, so that the archive does
// not include the run that reaches into it.
int TOtherArchive::Extract(const std::vector<bool>& selected)
{
    BeginRun(selected);
    CheckExpansion(runTotal_);
    TNotEnoughRoomHandler notEnoughRoom;
    if (OnNotEnoughRoom)
        notEnoughRoom = [this](uint64_t needed, uint64_t free, const std::string& folder, bool& anyway) {
            OnNotEnoughRoom(*this, needed, free, folder, anyway);
        };
    CheckRoom(volumeProvider_, Settings.DestDir, runTotal_, notEnoughRoom);
    // Built only after the room checks pass; its constructor makes the destination folder.
    TOtherExtraction run(*this);
    int written = 0;
    const std::string damage = VisitSelected(selected, [&](TArchiveReader& reader, int index) {
        if (!run.Extract(reader, index))
            return;
        ++written;
        if (OnEndEntry)
            OnEndEntry(*this, index);
    });
    // Finish runs before any damage is thrown, so links and folder times are still applied for
    // what was written.
    written += run.Finish();
    if (!damage.empty())
        throw EArchiveDamaged(damage);
    Progress(runTotal_);
    return written;
}

}  // namespace quiba::formats
