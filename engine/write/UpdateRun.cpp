#include "write/UpdateRun.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <unordered_set>

#include "write/AddFile.h"
#include "write/CompressAhead.h"
#include "write/FileListExpander.h"
#include "write/ItemMatcher.h"
#include "base/Format.h"
#include "io/LFNFileStream.h"
#include "write/MultiVolumeWriter.h"
#include "io/PathHelpers.h"
#include "write/StoredNames.h"
#include "format/ZipHeaderInfo.h"
#include "base/ZipExceptions.h"
#include "platform/FileAttributes.h"
#include "platform/FileStamp.h"
#include "platform/FileStream.h"
#include "platform/NativePath.h"
#include "platform/UnixMetadata.h"

namespace quiba {

namespace {

constexpr uint32_t kLocalSignature = 0x04034B50u;
constexpr uint32_t kCentralSignature = 0x02014B50u;
constexpr uint32_t kDescriptorSignature = 0x08074B50u;
// Copying kept entries tells its progress and honours a cancel at least this often.
constexpr uint64_t kCopyReportInterval = uint64_t(1) << 20;

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

std::string Trimmed(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// Puts the component back as it was before the run, on every way out of it.
class TRunSettingsGuard {
public:
    explicit TRunSettingsGuard(TVOZEvOvo& owner)
        : owner_(owner), sortMode_(owner.SortMode), keepZipOpen_(owner.KeepZipOpen)
    {
        owner.KeepZipOpen = true;
    }
    ~TRunSettingsGuard()
    {
        owner_.KeepZipOpen = keepZipOpen_;
        owner_.FilesList.clear();
    }
    TZipSortMode SortMode() const { return sortMode_; }

private:
    TVOZEvOvo& owner_;
    TZipSortMode sortMode_;
    bool keepZipOpen_;
};

}  // namespace

TUpdateRun::TUpdateRun(TUpdateHost& host, TRunKind kind, std::string target)
    : host_(host), reader_(host.Reader()), settings_(host.Settings()), events_(host.Events()), kind_(kind),
      target_(std::move(target)), adder_(host_, state_)
{
}

// The output streams go before the work file is removed (commit_ is declared first).
TUpdateRun::~TUpdateRun()
{
    volumes_.reset();
    output_.reset();
    buffered_.reset();
    file_.reset();
}

int TUpdateRun::Run()
{
    if (Trimmed(reader_.ZipName()).empty())
        return 0;
    host_.BeginRun();
    struct TIdle {
        TUpdateHost& host;
        ~TIdle() { host.EndRun(); }
    } idle{host_};
    struct TCloseAfter {
        TUpdateHost& host;
        ~TCloseAfter() { host.ReleaseArchive(); }
    } closeAfter{host_};  // runs after the settings are restored
    TRunSettingsGuard settings(reader_);
    try {
        Body();
    } catch (...) {
        // The old archive and the directory in memory are as they were; the work file
        // goes with commit_.
        reader_.SortEntries(settings.SortMode());
        state_.Volumes = nullptr;
        volumes_.reset();  // removes only the volume being written
        output_.reset();
        buffered_.reset();
        file_.reset();
        commit_.reset();
        throw;
    }
    // A multi-volume set may end under another name (its last block).
    if (volumes_ || (kind_ != TRunKind::SelfExtractor && target_ == reader_.ZipName()))
        host_.AdoptDirectory(std::move(state_.NewMaster), state_.NewEnd, state_.CurrentDisk);
    reader_.SortEntries(settings.SortMode());
    DisposeFiles();
    if (reader_.OnTotalPercentDone)
        reader_.OnTotalPercentDone(reader_, 100);
    // volume hook: the directory copy file.
    if (volumes_)
        volumes_->WriteDirectoryCopy(host_.Entries(), reader_.EndCentral());
    return added_ + removed_;
}

void TUpdateRun::Body()
{
    // volume hook: a multi-volume run always writes a new set and takes over no
    // entries; a run that would lose entries that way is refused before it starts.
    const bool multiVolume = settings_.MultiZipInfo.MultiMode != mmNone;
    TMultiVolumeWriter::RefuseUnsafeRun(host_, multiVolume);
    const bool existing = !multiVolume && host_.ArchiveExists();
    if (existing) {
        // Read first: the old comment and entries must be known before the new end
        // record is started, or an update of an archive not read yet loses its comment.
        host_.ReadArchiveForRun();
        // An archive whose entries overlap is open for listing only: copying its
        // entries would write the bytes they share once for each of them. A repair
        // keeps only the entries that passed their test, which overlapping ones fail.
        if (reader_.EntriesOverlap() && kind_ != TRunKind::Repair)
            throw EOverlappingEntries();
        // The pieces of a byte split are not rewritten either.
        if (reader_.DiskCount() > 1 || reader_.ByteSplit())
            throw Exception(kMultiDiskArchiveUnchangeable);
        reader_.SortEntries(ByNone);
    }
    if (!RemoveMode()) {
        // Freshening adds only files that have an entry (found without regard to case).
        const TStoredNameRule rule = host_.NameRule();
        std::unordered_set<std::string> names;
        for (int i = 0; existing && settings_.ZipAction == zaFreshen && i < host_.Entries().Count(); ++i)
            names.insert(LowerAscii(host_.Entries().Get(i)->StoredName()));
        TFileListExpander expander(
            host_, [&](const std::string& path) { return names.count(MatchName(path, rule)) != 0; });
        items_ = expander.Expand(reader_.FilesList, state_.TotalBytes);
        listedBytes_ = state_.TotalBytes;
    } else {
        items_ = reader_.FilesList;
    }
    if (multiVolume)
        OpenVolumes();
    else
        OpenOutput(existing);
    if (existing)
        TakeOverEntries();
    if (!RemoveMode() && !items_.empty())
        RaiseStartZipInfo();
    // volume hook: every byte is handled twice (compressed, then copied onto volumes).
    if (volumes_)
        state_.TotalBytes *= 2;
    AddFiles();
    WriteDirectory();
    CloseOutput();
    if (commit_)
        commit_->Commit();
}

void TUpdateRun::OpenOutput(bool existing)
{
    // An existing archive is rebuilt in the temporary folder; a new one beside its name.
    std::string folder;
    if (existing)
        folder = settings_.TempPath.empty() ? platform::ToNativePath(std::filesystem::temp_directory_path().string())
                                            : settings_.TempPath;
    commit_ = std::make_unique<TArchiveCommit>(target_, folder);
    if (kind_ == TRunKind::SelfExtractor)
        commit_->MakeProgram();
    file_ = host_.WrapOutputFile(
        std::make_unique<platform::TFileStream>(platform::FromNativePath(commit_->WorkFile()), platform::fmCreate));
    buffered_ = std::make_unique<TS_BufferStream>(*file_);
    output_ = std::make_unique<TArchiveOutputStream>(*buffered_, host_.ArchiveSizeLimit());
    state_.Output = output_.get();
    if (kind_ == TRunKind::SelfExtractor) {
        TLFNFileStream stub(platform::FromNativePath(host_.StubPath()), TS_BufferStream::DefaultBufferSize, false,
                            platform::fmOpenRead);
        CopyRaw(stub, static_cast<uint64_t>(stub.Size()));
    }
    StartNewEndRecord(existing);
}

// volume hook: the preparations of a multi-volume run; its first volume becomes the
// output.
void TUpdateRun::OpenVolumes()
{
    volumes_ = std::make_unique<TMultiVolumeWriter>(host_, state_);
    state_.Volumes = volumes_.get();
    volumes_->Open(items_.size());
    StartNewEndRecord(false);
}

// The new end record carries the archive comment over; its counts start at zero.
void TUpdateRun::StartNewEndRecord(bool existing)
{
    if (!existing && !reader_.EndCentral().CommentChanged)
        return;
    // The comment text is in memory: the directory was read with every comment.
    state_.NewEnd.Assign(reader_.EndCentral());
    state_.NewEnd.ThisDisk = 0;
    state_.NewEnd.CentralDisk = 0;
    state_.NewEnd.EntriesOnDisk = 0;
    state_.NewEnd.TotalEntries = 0;
    state_.NewEnd.CentralSize = 0;
    state_.NewEnd.CentralOffset = 0;
    state_.NewEnd.CommentChanged = false;
}

void TUpdateRun::RaiseStartZipInfo()
{
    bool stop = false;
    if (events_.OnStartZipInfo)
        events_.OnStartZipInfo(host_.Sender(), static_cast<int>(items_.size()), static_cast<int64_t>(listedBytes_),
                              state_.NewEnd, stop);
    if (stop)
        throw EUserCanceled("User canceled Zip operation");
}

// Every entry of the old archive, in physical order: copied, replaced or left out.
// The items that matched an entry are done with; the others are added afterwards.
void TUpdateRun::TakeOverEntries()
{
    TSortedZip& master = host_.Entries();
    TItemMatcher matcher(std::move(items_),
                         RemoveMode() ? TItemMatcher::TItems::StoredNames : TItemMatcher::TItems::Files,
                         host_.NameRule(), master);
    state_.NewNames.Reserve(static_cast<size_t>(master.Count()) + matcher.OpenCount());
    // Progress counts the data of the kept entries too; an entry left out or replaced
    // takes its share out again.
    for (int i = 0; i < master.Count(); ++i)
        state_.TotalBytes += master.Get(i)->CompressedSize;
    for (int i = 0; i < master.Count(); ++i) {
        TZipHeaderInfo& old = *master.Get(i);
        // Only a repair leaves out the entries that failed their test.
        if (kind_ == TRunKind::Repair && old.TestState == 2) {
            LeaveOut(old);
            continue;
        }
        auto copy = std::make_unique<TZipHeaderInfo>();
        copy->Assign(old);
        copy->SetOemNames(old.OemNames());
        copy->Selected = false;
        copy->MatchedForRun = false;
        if (DecideEntry(i, matcher))
            CopyEntry(std::move(copy), old.LocalHeaderOffset);
        else
            LeaveOut(old);
    }
    items_ = matcher.OpenItems();
}

// Returns true when the old entry is to be copied; false when it was removed or
// replaced by a file.
bool TUpdateRun::DecideEntry(int index, TItemMatcher& matcher)
{
    const TZipHeaderInfo& old = *host_.Entries().Get(index);
    bool matched = false;
    if (RemoveMode() && old.Selected) {
        bool skip = false;
        if (events_.OnDeleteEntry)
            events_.OnDeleteEntry(host_.Sender(), old.StoredName(), skip);
        if (!skip) {
            ++removed_;
            return false;
        }
        matched = true;
    } else if (const int item = matcher.Match(old); item >= 0) {
        matched = true;
        const std::string path = matcher.Item(item);
        if (RemoveMode()) {
            bool skip = false;
            if (events_.OnDeleteEntry)
                events_.OnDeleteEntry(host_.Sender(), old.StoredName(), skip);
            if (skip || !matcher.IsPattern(item))
                matcher.Close(item);
            if (!skip) {
                ++removed_;
                return false;
            }
        } else {
            matcher.Close(item);
            const auto fileDate = platform::GetFileDosDateTime(path.back() == '\\' ? path.substr(0, path.size() - 1)
                                                                                   : path);
            const bool newer = fileDate && DosDateTimeToDateTimeOrZero(*fileDate) >
                                               DosDateTimeToDateTimeOrZero(old.DosDateTime);
            if (settings_.ZipAction == zaReplace || newer) {
                if (events_.OnUpdate)
                    events_.OnUpdate(host_.Sender(), uaReplacing, index);
                // A file that cannot be added leaves the old entry in place.
                if (AddItem(path))
                    return false;
            } else if (settings_.Dispose) {
                disposeList_.push_back(path);
            }
        }
    }
    if (matched && events_.OnUpdate)
        events_.OnUpdate(host_.Sender(), uaKeeping, index);
    return true;
}

bool TUpdateRun::AddItem(const std::string& item)
{
    auto entry = adder_.Add(item);
    if (!entry)
        return false;
    AddToNewLists(std::move(entry));
    ++added_;
    if (settings_.Dispose)
        disposeList_.push_back(item);
    return true;
}

// Copies a kept entry as raw bytes: a new local header from the record (its name may
// have changed) with the old local extra field, then the data unchanged. A data descriptor that
// followed the data is copied too: an encrypted entry with one is checked against its
// time, so the flag that says so must stay, and with it the descriptor.
void TUpdateRun::CopyEntry(std::unique_ptr<TZipHeaderInfo> entry, uint64_t oldOffset)
{
    TStream& source = host_.ArchiveStream();
    uint8_t header[30];
    source.Seek(static_cast<int64_t>(oldOffset), soBeginning);
    source.ReadBuffer(header, sizeof header);
    if (GetU32(header) != kLocalSignature)
        throw EBadZipFile("Not a valid zip file!");
    source.Seek(static_cast<int64_t>(oldOffset) + 30 + GetU16(header + 26), soBeginning);
    entry->LocalExtra.resize(GetU16(header + 28));
    source.ReadBuffer(entry->LocalExtra.data(), static_cast<int64_t>(entry->LocalExtra.size()));
    // A local header with a Zip64 block is followed by a descriptor with 8-byte sizes,
    // and so is one of an entry whose sizes do not fit 4 bytes: writers that stream
    // (Java's, Go's) give such a header no block and the sizes only in the descriptor.
    const bool wideDescriptor = HasZip64Local(*entry) || NeedsZip64Sizes(*entry);
    // Those sizes go into a block, as a new entry's do: the classic fields then say
    // 0xFFFFFFFF, which no reader can take for a size without the block.
    if (NeedsZip64Sizes(*entry))
        ReserveZip64Local(*entry);
    entry->DiskStart = static_cast<uint16_t>(state_.CurrentDisk);
    entry->StoreLocal(*state_.Output);
    CopyRaw(source, entry->CompressedSize);
    if (entry->UsesDescriptor()) {
        uint8_t sig[4] = {};
        const int64_t at = source.Position();
        const bool signed_ = source.Read(sig, 4) == 4 && GetU32(sig) == kDescriptorSignature;
        source.Seek(at, soBeginning);
        CopyRaw(source, (signed_ ? 4 : 0) + (wideDescriptor ? 20 : 12));
    }
    AddToNewLists(std::move(entry));
}

void TUpdateRun::LeaveOut(const TZipHeaderInfo& old)
{
    state_.TotalBytes -= std::min<uint64_t>(state_.TotalBytes, old.CompressedSize);
}

// Copying a large archive takes as long as compressing files: progress is told, and a
// cancel honoured, every kCopyReportInterval bytes.
void TUpdateRun::CopyRaw(TStream& source, uint64_t count)
{
    std::vector<uint8_t> buffer(static_cast<size_t>(std::min<uint64_t>(count, 1 << 16)));
    while (count > 0) {
        const int64_t want = static_cast<int64_t>(std::min<uint64_t>(count, buffer.size()));
        const int64_t got = source.Read(buffer.data(), want);
        if (got <= 0)
            throw EReadError("The archive ends before the data of an entry");
        state_.Output->Write(buffer.data(), got);
        count -= static_cast<uint64_t>(got);
        state_.BytesDone += static_cast<uint64_t>(got);
        copiedSinceReport_ += static_cast<uint64_t>(got);
        if (copiedSinceReport_ >= kCopyReportInterval) {
            copiedSinceReport_ = 0;
            if (reader_.OnTotalPercentDone)
                reader_.OnTotalPercentDone(reader_, Percent(state_.BytesDone, state_.TotalBytes));
            host_.CheckCancel();
        }
    }
}

void TUpdateRun::AddToNewLists(std::unique_ptr<TZipHeaderInfo> entry)
{
    // A hash set rather than a sorted list: inserting 50,000 names in the middle of
    // a sorted array moves pointers quadratically.
    if (!state_.NewNames.Insert(*entry))
        throw EListError("Duplicate Object index");
    state_.NewMaster->Add(entry.get());
    entry.release();
    ++state_.NewEnd.EntriesOnDisk;
    ++state_.NewEnd.TotalEntries;
}

void TUpdateRun::AddFiles()
{
    if (RemoveMode())
        return;
    const std::unique_ptr<TCompressAhead> ahead = StartCompressAhead();
    struct TDetach {
        TFileAdder& adder;
        ~TDetach() { adder.SetCompressAhead(nullptr); }
    } detach{adder_};
    for (size_t i = 0; i < items_.size(); ++i) {
        if (ahead)
            ahead->MoveTo(i);
        AddItem(items_[i]);
    }
}

// With more than one worker, workers compress the new files ahead of the writing
// (CompressAhead.h). Not when storing, nor for multi-volume output, whose entries go
// through a temporary file of their own.
std::unique_ptr<TCompressAhead> TUpdateRun::StartCompressAhead()
{
    const unsigned workers = WorkerCount(reader_.Workers);
    if (workers < 2 || items_.size() < 2 || settings_.PackLevel <= 0 || volumes_)
        return nullptr;
    const std::string folder = settings_.TempPath.empty()
                                   ? std::filesystem::temp_directory_path().string()
                                   : settings_.TempPath;
    auto ahead = std::make_unique<TCompressAhead>(workers, std::min(settings_.PackLevel, 9),
                                                  platform::FromNativePath(folder), [this] { host_.CheckCancel(); });
    ahead->Start(items_, [this](const std::string& path) {
        // Asked with lstat: reading a link moves its access time, which its entry records.
        return !MatchesPatternList(settings_.NoCompressList, NamePart(path)) &&
               !(settings_.StoresLinksAsLinks() && platform::IsSymbolicLink(path));
    });
    adder_.SetCompressAhead(ahead.get());
    return ahead;
}

void TUpdateRun::WriteDirectory()
{
    if (volumes_) {
        // volume hook: headers and end record laid over the volumes.
        volumes_->WriteDirectory(*state_.NewMaster, state_.NewEnd);
        written_ = state_.NewMaster->Count();
        return;
    }
    TStream& out = *state_.Output;
    TEndCentral& end = state_.NewEnd;
    end.CentralOffset = static_cast<uint64_t>(out.Position());
    end.CentralDisk = static_cast<uint16_t>(state_.CurrentDisk);
    for (int i = 0; i < state_.NewMaster->Count(); ++i) {
        TZipHeaderInfo& entry = *state_.NewMaster->Get(i);
        const uint64_t at = static_cast<uint64_t>(out.Position());
        entry.StoreCentral(out);
        entry.CentralHeaderOffset = at;
    }
    end.CentralSize = static_cast<uint64_t>(out.Position()) - end.CentralOffset;
    end.ThisDisk = static_cast<uint16_t>(state_.CurrentDisk);
    end.CommentOffset = out.Position() + end.Zip64Size() + 22;
    end.Store(out);
    written_ = state_.NewMaster->Count();
}

// Every byte must be on the disk before the work file may replace the archive.
void TUpdateRun::CloseOutput()
{
    if (volumes_) {
        // volume hook: the last volume, and the single block renamed to the plain name.
        volumes_->Close();
        return;
    }
    if (!buffered_->Flush())
        throw ENotEnoughRoom("Not enough room to write archive");
    if (file_->Handle() >= 0 && !platform::FlushFileToDisk(file_->Handle()))
        throw ENotEnoughRoom("Not enough room to write archive");
    output_.reset();
    buffered_.reset();
    file_.reset();
    state_.Output = nullptr;
}

// After the commit: the archive is written whatever happens here. A source that
// cannot be deleted is told to the user as exactly that, not as a failed run.
void TUpdateRun::DisposeFiles()
{
    std::string failures;
    for (const std::string& path : disposeList_) {
        const std::string native = platform::ToNativePath(path);
        bool skip = false;
        if (events_.OnDisposeFile)
            events_.OnDisposeFile(host_.Sender(), native, skip);
        if (skip || path.back() == '\\')
            continue;
        std::error_code ec;
        std::filesystem::remove(native, ec);
        if (ec)
            failures += "\n" + native + " (" + ec.message() + ")";
    }
    if (!failures.empty())
        reader_.UserInterface.ShowMessage(
            "", "The archive is written, but these files could not be removed:" + failures, TMessageButtons::Ok,
            TMessageIcon::Error);
}

}  // namespace quiba
