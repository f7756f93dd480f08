#include "write/MultiVolumeWriter.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <vector>

#include "read/DiskParts.h"
#include "format/EndCentral.h"
#include "base/Format.h"
#include "format/SortedZip.h"
#include "write/RunState.h"
#include "base/ZipExceptions.h"
#include "format/ZipHeaderInfo.h"
#include "platform/FileStream.h"
#include "platform/NativePath.h"
#include "platform/TempName.h"

namespace quiba {

namespace {

// The disk numbers of the format are 16-bit, but the reader takes a disk number above
// 999 for a damaged end record and block files are numbered with three digits.
constexpr int kMaxVolumes = 999;
// Data is copied onto the volumes in pieces of this size, so that progress is seen.
constexpr uint64_t kCopyPiece = 16384;
// Estimated bytes of the directory copy per entry (with and without paths) and fixed.
constexpr int64_t kCopyBytesPerEntryWithPaths = 83;
constexpr int64_t kCopyBytesPerEntry = 58;
constexpr int64_t kCopyBytesFixed = 2070;

constexpr const char* kCannotCreateCopy = "Unable to create Zip Configuration File to disk";
constexpr const char* kCannotSaveCopy = "Unable to save Zip Configuration File to disk";

// What tells a finished volume from another file of its name: its size and the time
// it was last written, to the nanosecond.
struct TVolumeStamp {
    uintmax_t size = 0;
    std::filesystem::file_time_type written{};
    bool operator==(const TVolumeStamp&) const = default;
};

std::optional<TVolumeStamp> StampOf(const std::string& nativePath)
{
    std::error_code ec;
    TVolumeStamp stamp;
    stamp.size = std::filesystem::file_size(nativePath, ec);
    if (ec)
        return std::nullopt;
    stamp.written = std::filesystem::last_write_time(nativePath, ec);
    if (ec)
        return std::nullopt;
    return stamp;
}

// Flushes and syncs a finished file; false when not every byte reached the disk.
bool FlushToDisk(TS_BufferStream& buffered, TStream& file)
{
    if (!buffered.Flush())
        return false;
    return file.Handle() < 0 || platform::FlushFileToDisk(file.Handle());
}

}  // namespace

TMultiVolumeWriter::TMultiVolumeWriter(TUpdateHost& host, TRunState& state)
    : host_(host), reader_(host.Reader()), settings_(host.Settings()), state_(state)
{
}

TMultiVolumeWriter::~TMultiVolumeWriter()
{
    // The streams go before the work file is removed.
    output_.reset();
    buffered_.reset();
    file_.reset();
    commit_.reset();
}

void TMultiVolumeWriter::RefuseUnsafeRun(TUpdateHost& host, bool multiVolume)
{
    if (!host.ArchiveExists())
        return;
    // The directory in memory belongs to a set of several parts: no run can copy its
    // entries, and a new set would replace them with nothing.
    if (host.Reader().EndCentral().ThisDisk != 0)
        throw Exception(kMultiDiskArchiveUnchangeable);
    if (multiVolume)
        throw Exception(Format("%s already exists: a multi-volume archive is always written as a new set",
                               host.Reader().ZipName().c_str()));
}

bool TMultiVolumeWriter::Spanning() const
{
    return settings_.MultiZipInfo.MultiMode == mmSpan;
}

std::string TMultiVolumeWriter::TemporaryFolder() const
{
    std::error_code ec;
    if (!settings_.TempPath.empty() && std::filesystem::is_directory(settings_.TempPath, ec))
        return settings_.TempPath;
    return std::filesystem::temp_directory_path(ec).string();
}

void TMultiVolumeWriter::Open(size_t itemCount)
{
    TMultiZipInfo& info = settings_.MultiZipInfo;
    if (info.SaveZipInfoOnFirstDisk) {
        const int64_t perEntry = host_.NameRule().StorePaths ? kCopyBytesPerEntryWithPaths : kCopyBytesPerEntry;
        info.SaveOnFirstDisk +=
            static_cast<int64_t>(itemCount) * perEntry + reader_.EndCentral().CommentLength + kCopyBytesFixed;
    }
    disk_ = 0;
    state_.CurrentDisk = 0;
    if (Spanning()) {
        const std::string drive = platform::FromNativePath(reader_.ZipName());
        writeLabels_ = info.WriteDiskLabels && reader_.VolumeProvider().IsRemovable(drive);
        capacity_ = static_cast<int64_t>(reader_.VolumeProvider().FreeSpace(drive).value_or(0)) - info.SaveOnFirstDisk;
        outputName_ = reader_.ZipName();
    } else {
        // A block of no bytes could never take any data.
        if (info.FirstBlockSize <= 0 || info.BlockSize <= 0)
            throw Exception(Format("Block sizes must be larger than 0 (first block %lld, other blocks %lld)",
                                   static_cast<long long>(info.FirstBlockSize),
                                   static_cast<long long>(info.BlockSize)));
        capacity_ = info.FirstBlockSize;
        outputName_ = PartFileName(reader_.ZipName(), 1);
    }
    CreateVolume();
}

int64_t TMultiVolumeWriter::RoomLeft() const
{
    return capacity_ - output_->Position();
}

void TMultiVolumeWriter::CreateVolume()
{
    commit_ = std::make_unique<TArchiveCommit>(outputName_, std::string());
    file_ = host_.WrapOutputFile(
        std::make_unique<platform::TFileStream>(platform::FromNativePath(commit_->WorkFile()), platform::fmCreate));
    buffered_ = std::make_unique<TS_BufferStream>(*file_);
    output_ = std::make_unique<TArchiveOutputStream>(*buffered_, host_.ArchiveSizeLimit());
    state_.Output = output_.get();
}

// The volume is on the disk before it takes its name (and before a disk change).
void TMultiVolumeWriter::CloseVolume()
{
    if (!FlushToDisk(*buffered_, *file_))
        throw ENotEnoughRoom("Not enough room to write archive");
    output_.reset();
    buffered_.reset();
    file_.reset();
    state_.Output = nullptr;
    commit_->Commit();
    commit_.reset();
}

void TMultiVolumeWriter::NextVolume()
{
    if (disk_ + 1 >= kMaxVolumes)
        throw Exception(Format("A multi-volume archive cannot have more than %d volumes", kMaxVolumes));
    CloseVolume();
    if (Spanning()) {
        LabelDisk();
        AskForNextDisk();
    } else {
        ++disk_;
        outputName_ = PartFileName(reader_.ZipName(), disk_ + 1);
        capacity_ = settings_.MultiZipInfo.BlockSize;
    }
    state_.CurrentDisk = disk_;
    CreateVolume();
}

// The user is asked for the next disk until one with free space is in the drive: a
// full disk could not take a byte, and the data still to be written would be lost.
void TMultiVolumeWriter::AskForNextDisk()
{
    const std::optional<TVolumeStamp> finished = StampOf(outputName_);
    for (;;) {
        std::string name = outputName_;
        if (reader_.OnGetNextDisk)
            reader_.OnGetNextDisk(reader_, disk_ + 2, name);
        if (name.empty())
            throw EUserCanceled("User canceled Zip operation");
        // The volume just finished is still there: the disk was not changed, and
        // going on would delete that volume from the set.
        if (finished && StampOf(name) == finished)
            continue;
        // A file of the archive's name on the new disk belongs to some older set.
        std::error_code ec;
        std::filesystem::remove(name, ec);
        const std::string drive = platform::FromNativePath(name);
        if (reader_.VolumeProvider().FreeSpace(drive).value_or(0) == 0)
            continue;
        ++disk_;
        outputName_ = name;
        if (host_.Events().OnPrepareNextDisk)
            host_.Events().OnPrepareNextDisk(host_.Sender(), disk_ + 1);
        capacity_ = static_cast<int64_t>(reader_.VolumeProvider().FreeSpace(drive).value_or(0));
        return;
    }
}

// The old label goes first, then the disk gets its number. A disk that takes no
// label (write-protected, or a file system that cannot be relabelled) stays as it is.
void TMultiVolumeWriter::LabelDisk()
{
    if (!writeLabels_)
        return;
    const std::string drive = platform::FromNativePath(outputName_);
    reader_.VolumeProvider().WriteLabel(drive, "");
    reader_.VolumeProvider().WriteLabel(drive, Format("PKBACK# %3.3d", disk_ + 1));
}

void TMultiVolumeWriter::StartEntry(TZipHeaderInfo& entry)
{
    if (RoomLeft() <= static_cast<int64_t>(entry.LocalRecordSize()))
        NextVolume();
    entry.DiskStart = static_cast<uint16_t>(disk_);
    entry.LocalHeaderOffset = static_cast<uint64_t>(output_->Position());
}

// ---- An entry's data ---------------------------------------------------------------------

TMultiVolumeWriter::TEntryData::TEntryData(TMultiVolumeWriter& writer) : writer_(writer)
{
    const std::string folder = writer.TemporaryFolder();
    name_ = platform::CreateTempFile(platform::FromNativePath(folder));
    if (name_.empty())
        throw Exception(Format("Could not create a temporary file in %s", folder.c_str()));
    file_ = std::make_unique<platform::TFileStream>(name_, platform::fmCreate);
    buffered_ = std::make_unique<TS_BufferStream>(*file_);
    output_ = std::make_unique<TArchiveOutputStream>(*buffered_);
    writer.state_.Output = output_.get();
}

TMultiVolumeWriter::TEntryData::~TEntryData()
{
    Discard();
}

void TMultiVolumeWriter::TEntryData::Discard()
{
    output_.reset();
    buffered_.reset();
    file_.reset();
    std::error_code ec;
    if (!name_.empty())
        std::filesystem::remove(platform::ToNativePath(name_), ec);
    name_.clear();
    writer_.state_.Output = writer_.output_.get();
}

void TMultiVolumeWriter::TEntryData::Finish(TZipHeaderInfo& entry)
{
    if (!buffered_->Flush())
        throw ENotEnoughRoom("Not enough room to write archive");
    const uint64_t size = static_cast<uint64_t>(file_->Size());
    file_->Seek(0, soBeginning);
    writer_.state_.Output = writer_.output_.get();
    // Nothing went onto the volume since StartEntry: the header goes where it said.
    entry.StoreLocal(*writer_.output_);
    writer_.CopyOntoVolumes(entry, *file_, size);
    Discard();
}

// Copies the data after the entry's local header, cutting it where a volume is full.
// The second half of the progress: the compressed bytes are counted now.
void TMultiVolumeWriter::CopyOntoVolumes(TZipHeaderInfo& entry, TStream& data, uint64_t size)
{
    if (host_.Events().OnStartSpanCopy)
        host_.Events().OnStartSpanCopy(host_.Sender(), entry.FileName(), static_cast<int64_t>(size));
    if (RoomLeft() <= 0)
        NextVolume();
    const uint64_t uncompressed = entry.UncompressedSize;
    if (reader_.OnTotalPercentDone) {
        // The second pass counted the file's bytes already; the copy counts the data.
        const uint64_t lowered = state_.TotalBytes + size;
        state_.TotalBytes = lowered > uncompressed ? lowered - uncompressed : 0;
    }
    std::vector<uint8_t> piece(static_cast<size_t>(std::min<uint64_t>(std::max<uint64_t>(size, 1), kCopyPiece)));
    uint64_t remaining = size;
    uint64_t copied = 0;
    while (remaining > 0) {
        // A new volume has room (a block has its size; a spanned disk without free
        // space is refused and another asked for), so the data always moves on; a
        // turn that finds no room only goes on to the next volume.
        uint64_t chunk = std::min<uint64_t>(remaining, static_cast<uint64_t>(std::max<int64_t>(RoomLeft(), 0)));
        remaining -= chunk;
        while (chunk > 0) {
            const int64_t want = static_cast<int64_t>(std::min<uint64_t>(chunk, piece.size()));
            data.ReadBuffer(piece.data(), want);
            output_->Write(piece.data(), want);
            chunk -= static_cast<uint64_t>(want);
            copied += static_cast<uint64_t>(want);
            if (reader_.OnFilePercentDone)
                reader_.OnFilePercentDone(reader_, Percent(uncompressed + copied, uncompressed + size));
            if (reader_.OnTotalPercentDone) {
                state_.BytesDone += static_cast<uint64_t>(want);
                reader_.OnTotalPercentDone(reader_, Percent(state_.BytesDone, state_.TotalBytes));
            }
        }
        if (remaining > 0 || RoomLeft() <= 0)
            NextVolume();
    }
}

// ---- Central directory, end record, finish -----------------------------------------------

void TMultiVolumeWriter::WriteDirectory(TSortedZip& entries, TEndCentral& end)
{
    end.CentralOffset = static_cast<uint64_t>(output_->Position());
    end.CentralDisk = static_cast<uint16_t>(disk_);
    uint64_t earlierVolumes = 0;  // bytes of directory on the volumes before this one
    int64_t startHere = output_->Position();
    int headersHere = 0;
    for (int i = 0; i < entries.Count(); ++i) {
        TZipHeaderInfo& entry = *entries.Get(i);
        if (RoomLeft() < static_cast<int64_t>(entry.CentralRecordSize())) {
            earlierVolumes += static_cast<uint64_t>(output_->Position() - startHere);
            NextVolume();
            startHere = 0;
            headersHere = 0;
            if (i == 0) {
                end.CentralOffset = 0;
                end.CentralDisk = static_cast<uint16_t>(disk_);
            }
        }
        entry.CentralHeaderOffset = static_cast<uint64_t>(output_->Position());
        entry.StoreCentral(*output_);
        ++headersHere;
    }
    end.CentralSize = earlierVolumes + static_cast<uint64_t>(output_->Position() - startHere);
    // The end record is never split: with too little room it goes alone onto a new
    // volume.
    if (RoomLeft() < static_cast<int64_t>(end.RecordSize())) {
        NextVolume();
        headersHere = 0;
    }
    end.ThisDisk = static_cast<uint16_t>(disk_);
    end.EntriesOnDisk = static_cast<uint64_t>(headersHere);
    end.TotalEntries = static_cast<uint64_t>(entries.Count());
    end.CommentOffset = output_->Position() + end.Zip64Size() + 22;
    end.Store(*output_);
}

void TMultiVolumeWriter::Close()
{
    CloseVolume();
    state_.CurrentDisk = disk_;
    if (Spanning()) {
        LabelDisk();
        // The component reads the set from its last volume, whatever name the
        // disk-change handler gave it.
        reader_.SetZipName(outputName_);
        return;
    }
    if (disk_ == 0) {
        // Everything fitted the first block: a plain archive, named as asked.
        std::error_code ec;
        std::filesystem::rename(outputName_, reader_.ZipName(), ec);
        if (ec)
            throw Exception(Format("Could not rename %s to %s (%s)", outputName_.c_str(), reader_.ZipName().c_str(),
                                   ec.message().c_str()));
        return;
    }
    reader_.SetZipName(outputName_);
}

void TMultiVolumeWriter::WriteDirectoryCopy(TSortedZip& entries, const TEndCentral& end)
{
    if (!settings_.MultiZipInfo.SaveZipInfoOnFirstDisk || disk_ == 0)
        return;
    TCursorGuard cursor(reader_.UserInterface, TCursorKind::HourGlass);
    const auto tell = [&](const char* text) {
        cursor.Restore();
        reader_.UserInterface.ShowMessage("", text, TMessageButtons::Ok, TMessageIcon::Error);
    };
    if (Spanning()) {
        // The copy belongs on the first disk. Disks that were not labelled (labels
        // off, or a volume that is not removable) cannot pass a label check.
        const bool checkLabels = reader_.CheckDiskLabels();
        if (!writeLabels_)
            reader_.SetCheckDiskLabels(false);
        struct TRestore {
            TVOZEvOvo& reader;
            bool on;
            ~TRestore() { reader.SetCheckDiskLabels(on); }
        } restore{reader_, checkLabels};
        try {
            host_.LoadVolume(1);
        } catch (const EUserCanceled&) {
            tell(kCannotCreateCopy);
            return;
        }
    }
    const std::string name = ChangeFileExt(reader_.ZipName(), ".zfc");
    std::unique_ptr<platform::TFileStream> file;
    try {
        file = std::make_unique<platform::TFileStream>(platform::FromNativePath(name), platform::fmCreate);
    } catch (const Exception&) {
        tell(kCannotCreateCopy);
        return;
    }
    bool saved = false;
    try {
        TS_BufferStream buffered(*file);
        TArchiveOutputStream out(buffered);
        for (int i = 0; i < entries.Count(); ++i)
            entries.Get(i)->StoreCentral(out);
        end.Store(out);
        saved = FlushToDisk(buffered, *file);
    } catch (const Exception&) {
        saved = false;
    }
    file.reset();
    if (!saved) {
        std::error_code ec;
        std::filesystem::remove(name, ec);
        tell(kCannotSaveCopy);
    }
}

}  // namespace quiba
