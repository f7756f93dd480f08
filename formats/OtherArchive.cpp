/*
 * Implements TOtherArchive on top of TArchiveReader. Open finds the volumes, adds up their sizes
 * and reads the listing once. Each run then opens a fresh reader on the same volumes and walks the
 * entries again in the same order, matching them to the listing by index. Test reads each selected
 * entry's data through, counting bytes toward a percentage of the selected files' total size.
 * CheckCancel is called between headers and blocks, so a cancel can end a listing or a run with
 * EUserCanceled.
 */
#include "OtherArchive.h"

#include <filesystem>
#include <fstream>

#include "ArchiveReader.h"
#include "ArchiveVolumes.h"
#include "EntryHeader.h"
#include "FormatErrors.h"
#include "base/ZipExceptions.h"
#include "platform/NativePath.h"
#include "platform/UnixMetadata.h"

namespace quiba::formats {

namespace fs = std::filesystem;

bool IsSelected(const std::vector<bool>& selected, size_t index)
{
    // An empty vector selects all; an index beyond a non-empty vector counts as unselected.
    return selected.empty() || (index < selected.size() && selected[index]);
}

TOtherArchive::TOtherArchive(platform::TVolumeProvider& volumes) : volumeProvider_(volumes) {}

TOtherArchive::~TOtherArchive() = default;

namespace {

// A file that starts with a zip record (a local header, an empty archive's end record,
// or the marker of a split set) is a zip whatever else libarchive may take it for: a
// damaged zip must reach our engine, which reports its damage, never a reader that
// bids on it as some other format and finds nothing wrong.
bool StartsAsZip(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char head[4] = {};
    // A file shorter than four bytes is never taken for a zip.
    if (!in.read(head, sizeof head))
        return false;
    return head[0] == 'P' && head[1] == 'K' &&
           ((head[2] == 3 && head[3] == 4) || (head[2] == 5 && head[3] == 6) || (head[2] == 7 && head[3] == 8));
}

}  // namespace

bool TOtherArchive::Recognises(const std::string& path)
{
    if (StartsAsZip(path))
        return false;
    try {
        // The reader's constructor throws when no format matches; a reader that opens but reports
        // zip is refused as well.
        const TArchiveReader reader(ArchiveVolumes(path));
        return !reader.IsZip();
    } catch (const EArchiveUnreadable&) {
        return false;
    }
}

std::unique_ptr<TArchiveReader> TOtherArchive::Reopen() const
{
    return std::make_unique<TArchiveReader>(volumes_, Password);
}

void TOtherArchive::Open(const std::string& path)
{
    path_ = path;
    volumes_ = ArchiveVolumes(path);
    entries_.clear();
    damage_.clear();
    archiveBytes_ = 0;
    for (const std::string& volume : volumes_) {
        std::error_code ec;
        // Volumes whose size cannot be read add nothing, so archiveBytes_ can fall short of the
        // set's real size.
        const auto size = fs::file_size(volume, ec);
        if (!ec)
            archiveBytes_ += size;
    }
    ReadListing();
}

void TOtherArchive::ReadListing()
{
    cancel_ = false;
    auto reader = Reopen();
    // Zip is recognised only once a header has been read, so it is refused here as unreadable,
    // leaving it to the zip engine.
    if (reader->IsZip())
        throw EArchiveUnreadable("a zip archive, read by Quiba's own engine");
    label_ = reader->FormatLabel();
    encryption_ = reader->EncryptionName();
    for (;;) {
        CheckCancel();
        const auto header = reader->Next();
        if (header == TArchiveReader::THeader::End)
            return;
        if (header == TArchiveReader::THeader::Damaged) {
            damage_ = reader->ErrorText();
            return;
        }
        TOtherEntry entry = EntryFromHeader(reader->Entry());
        // A lone compressed file holds a single entry, so the listing ends after it.
        if (reader->IsLoneCompressedFile()) {
            // The one entry's size is known only by decompressing it.
            entry.Name = LoneEntryName(path_);
            entry.PackedSize = archiveBytes_;
            if (const auto file = platform::GetUnixMetadata(platform::FromNativePath(path_), true))
                entry.Modified = file->Modified;
            entries_.push_back(entry);
            const void* data = nullptr;
            size_t size = 0;
            int64_t offset = 0;
            uint64_t total = 0;
            bool readable = true;
            while ((readable = reader->ReadBlock(data, size, offset)) && size != 0) {
                // The end of the last block gives the size: a block at 0 of 262144 bytes followed
                // by one at 262144 of 100 bytes gives 262244.
                total = static_cast<uint64_t>(offset) + size;
                CheckCancel();
            }
            entries_.back().Size = total;
            // On a read failure the size decoded so far is kept, the entry stays listed and the
            // reason goes to damage_.
            if (!readable)
                damage_ = reader->ErrorText();
            return;
        }
        entries_.push_back(entry);
        // A failed skip keeps the entries listed so far and stores the reason in damage_.
        if (!reader->Skip()) {
            damage_ = reader->ErrorText();
            return;
        }
    }
}

void TOtherArchive::CheckCancel()
{
    if (ProcessMessages)
        ProcessMessages();
    if (cancel_) {
        // The flag is cleared before throwing, so the next listing or run does not end at once.
        cancel_ = false;
        throw EUserCanceled(kUserAbortedOperation);
    }
}

void TOtherArchive::Progress(uint64_t done)
{
    // With a total of 0 (only folders, or no known sizes), no percentage is ever reported.
    if (!OnTotalPercentDone || runTotal_ == 0)
        return;
    // Capped at 100: 50 MiB done of 200 MiB gives 25. A percent equal to the last one is not sent
    // again.
    const int percent = static_cast<int>(std::min<uint64_t>(100, done * 100 / runTotal_));
    if (percent == lastPercent_)
        return;
    lastPercent_ = percent;
    OnTotalPercentDone(*this, percent);
}

void TOtherArchive::AddProgress(uint64_t count)
{
    progressDone_ += count;
    Progress(progressDone_);
}

uint64_t TOtherArchive::SelectedBytes(const std::vector<bool>& selected) const
{
    uint64_t total = 0;
    for (size_t i = 0; i < entries_.size(); ++i)
        if (IsSelected(selected, i) && entries_[i].Type == TOtherEntryType::File)
            total += entries_[i].Size;
    return total;
}

void TOtherArchive::BeginRun(const std::vector<bool>& selected)
{
    cancel_ = false;
    lastPercent_ = -1;
    progressDone_ = 0;
    runTotal_ = SelectedBytes(selected);
}

bool TOtherArchive::TestEntry(TArchiveReader& reader, int index, std::string& failure)
{
    const TOtherEntry& entry = entries_[static_cast<size_t>(index)];
    const void* data = nullptr;
    size_t size = 0;
    int64_t offset = 0;
    for (;;) {
        if (!reader.ReadBlock(data, size, offset)) {
            // For an encrypted entry, the failure names the encryption instead of libarchive's
            // error text.
            failure = entry.Encrypted ? EncryptedEntryText() : "damaged data: " + reader.ErrorText();
            return false;
        }
        if (size == 0)
            return true;
        AddProgress(size);
        CheckCancel();
    }
}

std::string TOtherArchive::EncryptedEntryText() const
{
    return "encrypted with " + encryption_ + ", which Quiba cannot decrypt";
}

std::string TOtherArchive::VisitSelected(const std::vector<bool>& selected,
                                         const std::function<void(TArchiveReader&, int)>& visit)
{
    auto reader = Reopen();
    for (int index = 0;; ++index) {
        CheckCancel();
        const auto header = reader->Next();
        if (header == TArchiveReader::THeader::End)
            return {};
        if (header == TArchiveReader::THeader::Damaged)
            return reader->ErrorText();
        // More entries on this reading than in the listing would make the index meaningless, so
        // the run ends there.
        if (static_cast<size_t>(index) >= entries_.size())
            return "the archive holds other entries on a second reading";
        if (!IsSelected(selected, static_cast<size_t>(index))) {
            // A failed skip past an unselected entry ends the run with its reason.
            if (!reader->Skip())
                return reader->ErrorText();
            continue;
        }
        if (OnStartEntry)
            OnStartEntry(*this, index);
        visit(*reader, index);
    }
}

int TOtherArchive::Test(const std::vector<bool>& selected)
{
    BeginRun(selected);
    int failed = 0;
    const std::string damage = VisitSelected(selected, [&](TArchiveReader& reader, int index) {
        std::string failure;
        const bool good = TestEntry(reader, index, failure);
        // A failed entry only adds to the count; the run goes on to the next entry.
        if (!good)
            ++failed;
        if (OnTestVerdict)
            OnTestVerdict(*this, index, good, failure);
    });
    // Raised only after the verdicts for every entry before the damage were given.
    if (!damage.empty())
        throw EArchiveDamaged(damage);
    // Sends 100% at the end even when the header sizes fell short of the bytes actually read.
    Progress(runTotal_);
    return failed;
}

void TOtherArchive::CheckExpansion(uint64_t needed)
{
    // Warns only when both hold: at least 256 MiB needed, and more than 100 times the archive's
    // bytes. For 1 GiB, 1 GiB / 100 is about 10.24 MiB, so a 5 MiB archive warns and a 20 MiB one
    // does not.
    if (needed < kExpansionWarningSize || needed / kSuspiciousExpansion <= archiveBytes_)
        return;
    bool goOn = true;
    if (OnHighExpansion)
        OnHighExpansion(*this, needed, archiveBytes_, goOn);
    // A handler that clears GoOn ends the run as a user cancel; with no handler, the run goes on.
    if (!goOn)
        throw EUserCanceled(kUserAbortedOperation);
}

}  // namespace quiba::formats
