#include "write/AddFile.h"

#include <algorithm>

#include "codecs/deflate/DeflateIO.h"
#include "format/Crc32.h"
#include "write/AesEntryEncryption.h"
#include "write/CompressAhead.h"
#include "format/ZipHeaderInfo.h"
#include "write/EntryOrigin.h"
#include "base/DosDateTime.h"
#include "base/Format.h"
#include "io/LFNFileStream.h"
#include "write/MultiVolumeWriter.h"
#include "io/PathHelpers.h"
#include "codecs/SecureRandom.h"
#include "write/StoredNames.h"
#include "write/RunState.h"
#include "base/ZipExceptions.h"
#include "platform/FileAttributes.h"
#include "platform/NativePath.h"

namespace quiba {

namespace {

constexpr uint32_t kStoredPiece = 32768;
constexpr uint32_t kCrcPiece = 8192;

}  // namespace

void TFileAdder::SkipSpecialFile(TUpdateHost& host, const std::string& path)
{
    TVOZEvOvo& reader = host.Reader();
    bool retry = false;
    if (reader.OnSkippingFile)
        reader.OnSkippingFile(reader, skipOpenError, platform::ToNativePath(path), -1, retry);
}

TFileAdder::TFileAdder(TUpdateHost& host, TRunState& state)
    : host_(host), reader_(host.Reader()), settings_(host.Settings()), events_(host.Events()), state_(state)
{
}

std::unique_ptr<TZipHeaderInfo> TFileAdder::NewRecord() const
{
    auto entry = std::make_unique<TZipHeaderInfo>();
    entry->SetOemNames(reader_.OEMConvert);
    return entry;
}

std::unique_ptr<TZipHeaderInfo> TFileAdder::Add(const std::string& path)
{
    const bool directory = !path.empty() && path.back() == '\\';
    auto entry = NewRecord();
    std::unique_ptr<TStream> source;
    uint64_t size = 0;
    std::optional<platform::TUnixMetadata> metadata;
    bool fromFile = false;
    if (directory) {
        PrepareDirectory(*entry, path);
    } else if (const auto link = LinkToStore(path, settings_)) {
        // A link stored as a link: its target is the entry's data.
        size = link->size();
        source = std::make_unique<TMemoryStream>(std::vector<uint8_t>(link->begin(), link->end()));
        metadata = OriginMetadata(path, true);
        entry->ExternalAttributes = platform::faArchive;
        entry->DosDateTime = metadata ? UnixTimeToDosDateTime(metadata->Modified) : DateTimeToDosDateTime(Now());
        entry->UncompressedSize = size;
    } else {
        // A file that vanished since the list was made is left out without a word, as
        // a missing one is; one that became a pipe or device is skipped and told.
        const platform::TFileInfo info = platform::GetFileInfo(path);
        if (info.Kind == platform::TFileKind::Missing || info.Kind == platform::TFileKind::Directory)
            return nullptr;
        if (info.Kind == platform::TFileKind::Special) {
            SkipSpecialFile(host_, path);
            return nullptr;
        }
        size = info.Size;
        if (size >= kZip64LocalFrom)
            ReserveZip64Local(*entry);
        source = OpenSource(path);
        if (!source)
            return nullptr;
        fromFile = true;
        entry->ExternalAttributes = platform::GetFileAttributes(path).value_or(platform::faArchive);
        entry->DosDateTime = platform::GetFileDosDateTime(source->Handle()).value_or(DateTimeToDosDateTime(Now()));
        entry->UncompressedSize = size;
    }
    NameEntry(*entry, path);
    RecordOrigin(*entry, metadata ? metadata : OriginMetadata(path, false), settings_);
    // The folder the stored names start from has no name of its own: an entry for it
    // would have an empty name, which no reader can place.
    if (directory && entry->StoredName().find_first_not_of('\\') == std::string::npos)
        return nullptr;
    if (Refused(*entry, path, size))
        return nullptr;
    if (!directory && UsesAes())
        TAesEntryEncryption::Prepare(*entry);
    // volume hook: room for the local header on the current volume, else the next one.
    // A file's data then goes to a temporary file, and its header is written once,
    // right before the data is copied onto the volumes.
    if (state_.Volumes)
        state_.Volumes->StartEntry(*entry);
    if (directory || !state_.Volumes)
        entry->StoreLocal(*state_.Output);  // a placeholder until the sizes are known
    if (!directory && state_.Volumes) {
        TMultiVolumeWriter::TEntryData data(*state_.Volumes);
        WriteData(*entry, *source, path, fromFile);
        data.Finish(*entry);
    } else if (!directory) {
        WriteData(*entry, *source, path, fromFile);
    }
    source.reset();
    if (!directory && settings_.ResetArchiveBitOnZip) {
        if (auto attributes = platform::GetFileAttributes(path))
            platform::SetFileAttributes(path, *attributes & ~platform::faArchive);
    }
    if (events_.OnEndZip)
        events_.OnEndZip(host_.Sender(), platform::ToNativePath(path), entry->UncompressedSize, entry->CompressedSize,
                        static_cast<uint64_t>(state_.Output->Position()));
    return entry;
}

// A directory entry has no data; its date is the directory's, or now when it has none.
void TFileAdder::PrepareDirectory(TZipHeaderInfo& entry, const std::string& path) const
{
    const std::string dir = path.substr(0, path.size() - 1);
    const bool root = dir.empty() || (dir.size() == 2 && dir[1] == ':');
    const auto date = root ? std::nullopt : platform::GetFileDosDateTime(dir);
    entry.DosDateTime = date.value_or(DateTimeToDosDateTime(Now()));
    entry.Crc32 = 0;
    entry.CompressedSize = 0;
    entry.UncompressedSize = 0;
    entry.CompressionMethod = 0;
    entry.InternalAttributes = 0;
    if (auto attributes = root ? std::nullopt : platform::GetFileAttributes(dir))
        entry.ExternalAttributes = *attributes;
}

// Opens the file, asking OnSkippingFile whether to try again when it cannot be opened.
std::unique_ptr<TStream> TFileAdder::OpenSource(const std::string& path) const
{
    for (;;) {
        try {
            return std::make_unique<TLFNFileStream>(path, TS_BufferStream::DefaultBufferSize, false,
                                                    platform::fmOpenRead);
        } catch (const EStreamError&) {
            bool retry = false;
            if (reader_.OnSkippingFile)
                reader_.OnSkippingFile(reader_, skipOpenError, platform::ToNativePath(path), -1, retry);
            if (!retry)
                return nullptr;
        }
    }
}

void TFileAdder::NameEntry(TZipHeaderInfo& entry, const std::string& path) const
{
    TStoredNameRule rule = host_.NameRule();
    std::string stored = path;
    if (settings_.Store83Names) {
        stored = ShortName(path);
        if (!rule.RootDir.empty())
            rule.RootDir = ShortName(rule.RootDir);
    }
    entry.SetFileName(NamePart(stored));
    entry.LocalHeaderOffset = static_cast<uint64_t>(state_.Output->Position());
    entry.InternalAttributes = entry.IsDirectory() || path.back() == '\\' ? 0 : 2;
    entry.DiskStart = static_cast<uint16_t>(state_.CurrentDisk);
    entry.SetDirectory(StoredDirectory(stored, rule));
}

// The duplicate check and OnStartZip: true when the file is not to be added.
bool TFileAdder::Refused(TZipHeaderInfo& entry, const std::string& path, uint64_t size) const
{
    bool skip = state_.NewNames.count(entry.StoredName()) != 0;
    if (skip) {
        bool retry = false;
        if (reader_.OnSkippingFile)
            reader_.OnSkippingFile(reader_, skipNoOverwrite, platform::ToNativePath(path), -1, retry);
    } else if (events_.OnStartZip) {
        events_.OnStartZip(host_.Sender(), platform::ToNativePath(path), entry, skip);
    }
    if (skip)
        state_.TotalBytes -= std::min(state_.TotalBytes, size);
    return skip;
}

void TFileAdder::WriteData(TZipHeaderInfo& entry, TStream& source, const std::string& path, bool fromFile)
{
    source_ = &source;
    bytesRead_ = 0;
    expectedSize_ = entry.UncompressedSize;
    readLimit_ = HasZip64Local(entry) ? UINT64_MAX : kZip64LocalFrom;
    crc_ = Crc32Initial;
    encrypt_ = !reader_.Password.empty();
    aes_.reset();
    const bool store = settings_.PackLevel <= 0 || MatchesPatternList(settings_.NoCompressList, entry.FileName());
    const std::unique_ptr<TCompressedFile> ready = store ? nullptr : TakeCompressed(entry, path, fromFile);
    uint32_t headerCrc = 0;
    if (UsesAes()) {
        aes_ = std::make_unique<TAesEntryEncryption>();
        aes_->Begin(*state_.Output, reader_.Password);
    } else if (encrypt_) {
        // The header carries the CRC, so the file is read once before its data (a
        // worker that compressed it ahead has read it already).
        headerCrc = ready ? ~ready->Crc : CrcPass(source);
        WriteEncryptionHeader(headerCrc);
    }
    if (store) {
        StoreData();
        entry.CompressedSize = bytesRead_;
        entry.CompressionMethod = 0;
        entry.InternalAttributes = 0;
    } else if (ready) {
        ReplayCompressed(entry, *ready);
    } else {
        state_.Compressor().CompressEntry(
            entry, std::min(settings_.PackLevel, 9), [this](uint8_t* d, uint32_t n) { return ReadInput(d, n); },
            [this](const uint8_t* d, uint32_t n) { WriteOutput(d, n); });
    }
    entry.Crc32 = ~crc_;
    entry.UncompressedSize = bytesRead_;
    if (aes_) {
        aes_->Finish(*state_.Output, entry);
    } else if (encrypt_) {
        // A file that changed between the two readings would get a header that does
        // not fit its data: no reader could open the entry.
        if (entry.Crc32 != headerCrc)
            throw Exception(Format("%s changed while it was being added", platform::ToNativePath(path).c_str()));
        entry.Flags |= 0x0001;
        entry.CompressedSize += TTraditionalCipher::kHeaderSize;
    }
    if (!state_.Volumes)
        RewriteLocalHeader(entry);
    source_ = nullptr;
}

// The file as a worker compressed it, when it did so from the same file with the
// settings this entry has now (an OnStartZip handler may have changed them) and it
// still fits the entry's local header.
std::unique_ptr<TCompressedFile> TFileAdder::TakeCompressed(const TZipHeaderInfo& entry, const std::string& path,
                                                            bool fromFile) const
{
    if (!ahead_ || !fromFile || state_.Volumes || entry.InternalAttributes != 2)
        return nullptr;
    auto file = ahead_->Take(path);
    if (file && file->BytesRead > readLimit_)
        return nullptr;  // compressed again here, where the limit is enforced and told
    return file;
}

// Makes the compressor's reads and writes again in their order: the reads as progress,
// the writes through the output routine (encryption, cancel), so that the entry and
// the events are those of compressing it here.
void TFileAdder::ReplayCompressed(TZipHeaderInfo& entry, TCompressedFile& file)
{
    for (const TCompressedFile::TMove& move : file.Moves) {
        if (move.Write)
            WriteOutput(file.Data.Next(move.Count), move.Count);
        else
            ReportProgress(move.Count);
    }
    crc_ = file.Crc;
    entry.Flags |= file.Result.FlagBits;
    entry.InternalAttributes = file.Result.InternalAttributes;
    entry.CompressionMethod = file.Result.CompressionMethod;
    entry.CompressedSize = file.Result.CompressedSize;
}

uint32_t TFileAdder::CrcPass(TStream& source)
{
    scratch_.resize(kCrcPiece);
    uint32_t crc = Crc32Initial;
    for (int64_t got; (got = source.Read(scratch_.data(), kCrcPiece)) > 0;)
        crc = Crc32Update(crc, scratch_.data(), static_cast<size_t>(got));
    source.Seek(0, soBeginning);
    return ~crc;
}

// Ten bytes from the system's random source, then the CRC's two high bytes; all
// encrypted with keys made from the password. They bypass the output routine (an
// OnEncrypt handler never sees them) but count in the compressed size.
void TFileAdder::WriteEncryptionHeader(uint32_t crc)
{
    TTraditionalCipher::THeader header{};
    FillSecureRandom(header.data(), 10);
    header[10] = static_cast<uint8_t>(crc >> 16);
    header[11] = static_cast<uint8_t>(crc >> 24);
    cipher_.InitKeys(reader_.Password);
    for (uint8_t& b : header)
        b = cipher_.EncryptByte(b);
    state_.Output->Write(header.data(), static_cast<int64_t>(header.size()));
}

bool TFileAdder::UsesAes() const
{
    return !reader_.Password.empty() && settings_.Encryption == TEncryption::Aes256;
}

void TFileAdder::StoreData()
{
    std::vector<uint8_t> piece(kStoredPiece);
    for (uint32_t got; (got = ReadInput(piece.data(), kStoredPiece)) != 0;)
        WriteOutput(piece.data(), got);
}

// The placeholder is overwritten with the final values; the name is the same, so the
// header has the same length.
void TFileAdder::RewriteLocalHeader(TZipHeaderInfo& entry)
{
    TStream& out = *state_.Output;
    const int64_t end = out.Position();
    out.Seek(entry.LocalHeaderOffset, soBeginning);
    entry.StoreLocal(out);
    out.Seek(end, soBeginning);
}

// Delivers the full count until the file ends (the compressed bytes depend on it).
uint32_t TFileAdder::ReadInput(uint8_t* dest, uint32_t count)
{
    const uint32_t done = ReadFullCount(*source_, dest, count);
    if (done == 0)
        return 0;
    // A file that grows while it is read must still fit the 32-bit sizes its local
    // header has room for.
    if (bytesRead_ + done > readLimit_)
        throw Exception("A file grew to 4 GiB or more while it was being added");
    crc_ = Crc32Update(crc_, dest, done);
    ReportProgress(done);
    return done;
}

void TFileAdder::ReportProgress(uint32_t count)
{
    bytesRead_ += count;
    if (reader_.OnFilePercentDone)
        reader_.OnFilePercentDone(reader_, Percent(bytesRead_, expectedSize_) / (state_.Volumes ? 2 : 1));
    state_.BytesDone += count;
    if (reader_.OnTotalPercentDone)
        reader_.OnTotalPercentDone(reader_, Percent(state_.BytesDone, state_.TotalBytes));
}

// The compressor still reads its window through data, so encryption works on a copy.
void TFileAdder::WriteOutput(const uint8_t* data, uint32_t count)
{
    const uint8_t* out = data;
    if (encrypt_) {
        scratch_.assign(data, data + count);
        if (aes_)
            aes_->Encrypt(scratch_.data(), count);
        else if (events_.OnEncrypt)
            events_.OnEncrypt(host_.Sender(), scratch_.data(), static_cast<int>(count), reader_.Password);
        else
            cipher_.EncryptBuffer(scratch_.data(), count);
        out = scratch_.data();
    }
    state_.Output->Write(out, count);
    host_.CheckCancel();
}

}  // namespace quiba
