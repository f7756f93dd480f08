/*
 * Reads and writes one entry's local and central headers, and keeps the entry's name parts and
 * NameLength in step. LoadCentral and LoadLocal read the fixed bytes through ReadUpTo, read the
 * name into a TRawName, fill the fields, then split and decode the name with SetNameFromDisk; the
 * extra field is left on the stream for the caller. StoreLocal and StoreCentral encode the name
 * once, derive the flags from it, refresh the Zip64 block and its length, then write the fixed
 * bytes, name and extras. Every name or codec setter recomputes NameLength, because the encoded
 * byte length decides record sizes and offsets.
 */
#include "format/ZipHeaderInfo.h"

#include <algorithm>

#include "base/DosDateTime.h"
#include "format/ZipNames.h"
#include "format/ZipRecords.h"
#include "platform/CodePage.h"

namespace quiba {

void TZipHeaderInfo::Assign(const TZipHeaderInfo& source)
{
    // Self-assignment returns at once; otherwise the copy below would overwrite oemNames_ before
    // it is restored.
    if (&source == this)
        return;
    const bool oem = oemNames_;
    *this = source;
    oemNames_ = oem;
    // The target keeps comment text only when the source both records a nonzero length and holds
    // the text, so a stale text never rides along with a zero length.
    if (!(source.CommentLength != 0 && source.comment_))
        comment_.reset();
}

void TZipHeaderInfo::SetFileName(std::string_view name)
{
    // Returning early skips re-encoding the name when nothing changed.
    if (fileName_ == name)
        return;
    fileName_.assign(name);
    RecomputeNameLength();
}

void TZipHeaderInfo::SetDirectory(std::string_view directory)
{
    std::string value(directory);
    // Normalised before the comparison, so "docs" and "docs\" count as the same directory; an
    // empty directory stays empty.
    if (!value.empty() && value.back() != '\\')
        value += '\\';
    if (directory_ == value)
        return;
    directory_ = std::move(value);
    RecomputeNameLength();
}

void TZipHeaderInfo::SetStoredName(std::string_view name)
{
    // Splits at the last "\" or ":", e.g. "a\b.txt" gives directory "a\" and file name "b.txt".
    SplitStoredName(name, directory_, fileName_);
    RecomputeNameLength();
}

void TZipHeaderInfo::SetOemNames(bool on)
{
    if (oemNames_ == on)
        return;
    // The codec decides the encoded bytes of a non-ASCII name, so its length may change.
    oemNames_ = on;
    RecomputeNameLength();
}

void TZipHeaderInfo::SetNameEncoding(platform::TNameEncoding encoding)
{
    if (nameEncoding_ == encoding)
        return;
    nameEncoding_ = encoding;
    RecomputeNameLength();
}

void TZipHeaderInfo::SetComment(std::string_view text)
{
    if (text.empty())
        comment_.reset();
    else
        comment_ = std::string(text);
    // The length is capped at 65535: a 70000-byte text gives CommentLength 65535 and the held text
    // is cut to the same size, so the two agree.
    CommentLength = static_cast<uint16_t>(std::min<size_t>(text.size(), kMaxCommentLength));
    if (comment_ && comment_->size() > CommentLength)
        comment_->resize(CommentLength);
}

quiba::EncodedName TZipHeaderInfo::EncodeName() const
{
    return EncodeStoredName(TJoinedName{directory_, fileName_}, TNameCodec{oemNames_, nameEncoding_}, HostSystem(),
                            (Flags & kFlagUtf8) != 0);
}

std::string TZipHeaderInfo::EncodedName() const
{
    return EncodeName().bytes;
}

uint16_t TZipHeaderInfo::FlagsForStore() const
{
    return FlagsFor(EncodeName());
}

uint16_t TZipHeaderInfo::FlagsFor(const quiba::EncodedName& name) const
{
    // A comment goes out as it is held, in UTF-8: bit 11 says so too when the name's
    // bytes read the same as UTF-8 (a code page name would be misread under it).
    const bool utf8Comment = comment_ && !platform::IsAscii(*comment_) && platform::IsValidUtf8(*comment_) &&
                             (name.utf8 || platform::IsAscii(name.bytes));
    // E.g. ASCII name "a.txt" with a UTF-8 comment "é" sets bit 11; a non-ASCII code page name
    // keeps bit 11 clear even with that comment.
    return static_cast<uint16_t>(name.utf8 || utf8Comment ? (Flags | kFlagUtf8) : (Flags & ~kFlagUtf8));
}

void TZipHeaderInfo::RecomputeNameLength()
{
    // An ASCII name goes out byte for byte under every codec: its length needs no
    // encoding (setting the codec of a fresh entry, once per header read, costs nothing).
    size_t length = directory_.size() + fileName_.size();
    if (!platform::IsAscii(directory_) || !platform::IsAscii(fileName_))
        length = EncodeName().bytes.size();
    // Saturates at 0xFFFF instead of wrapping around.
    NameLength = static_cast<uint16_t>(std::min<size_t>(length, 0xFFFF));
}

void TZipHeaderInfo::SetNameFromDisk(std::string_view raw, uint8_t host)
{
    // Bit 11 of Flags picks the decoding, so callers set Flags before this call.
    DecodeStoredName(raw, TNameCodec{oemNames_, nameEncoding_}, host, (Flags & kFlagUtf8) != 0, directory_,
                     fileName_);
}

namespace {

// Reads exactly count bytes; returns how many arrived.
int64_t ReadUpTo(TStream& stream, uint8_t* buffer, int64_t count)
{
    int64_t got = 0;
    // Read may return fewer bytes than asked, so it is called again until count arrive or it
    // returns zero or less.
    while (got < count) {
        const int64_t n = stream.Read(buffer + got, count - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

// A header's name bytes, read without a heap copy when short (nearly every name is):
// a directory of 50,000 entries would otherwise allocate 50,000 buffers to throw away.
class TRawName {
public:
    bool Read(TStream& stream, uint16_t length)
    {
        char* buffer = small_;
        // Names up to 512 bytes use the in-object buffer; longer ones grow large_.
        if (length > sizeof small_) {
            large_.resize(length);
            buffer = large_.data();
        }
        // view_ points into this object, so it is valid only while the object lives and until the
        // next Read.
        view_ = {buffer, length};
        return length == 0 || ReadUpTo(stream, reinterpret_cast<uint8_t*>(buffer), length) == length;
    }
    std::string_view View() const { return view_; }

private:
    char small_[512];
    std::string large_;
    std::string_view view_;
};

}  // namespace

bool TZipHeaderInfo::LoadCentral(TStream& stream)
{
    TStream* current = &stream;
    return LoadCentral(current, {});
}

bool TZipHeaderInfo::LoadCentral(TStream*& stream, const TNextDiskFunc& nextDisk)
{
    TStream* const start = stream;
    const int64_t startPosition = stream->Position();
    uint8_t h[kCentralHeaderSize];
    int64_t count = ReadUpTo(*stream, h, sizeof h);
    // At least 4 bytes are needed to see the signature: a header cut by the disk end, say 20
    // bytes, continues with the remaining 26 from the next disk.
    const bool partialCentral = count >= 4 && count < static_cast<int64_t>(sizeof h) &&
                                GetU32(h) == kCentralHeaderSignature;
    // Zero bytes means the header starts on the next disk; fewer than 4 bytes or a wrong signature
    // fails below without a switch.
    if ((count == 0 || partialCentral) && nextDisk && nextDisk(stream))
        count += ReadUpTo(*stream, h + count, static_cast<int64_t>(sizeof h) - count);

    auto fail = [&] {
        // The position is restored only on the start disk; after a switch the stream names the new
        // disk and is left where it is.
        if (stream == start)
            stream->SetPosition(startPosition);
        return false;
    };
    if (count != static_cast<int64_t>(sizeof h) || GetU32(h) != kCentralHeaderSignature)
        return fail();

    const uint16_t nameLength = GetU16(h + 28);
    TRawName raw;
    if (!raw.Read(*stream, nameLength))
        return fail();

    // VersionMadeBy and Flags are set here before SetNameFromDisk, which reads the host from the
    // one and bit 11 from the other.
    VersionMadeBy = GetU16(h + 4);
    VersionNeeded = GetU16(h + 6);
    Flags = GetU16(h + 8);
    CompressionMethod = GetU16(h + 10);
    DosDateTime = ValidateDosDateTime(GetU32(h + 12));
    Crc32 = GetU32(h + 16);
    CompressedSize = GetU32(h + 20);
    UncompressedSize = GetU32(h + 24);
    NameLength = nameLength;
    CentralExtraLength = GetU16(h + 30);
    CentralExtra.clear();  // the caller reads it: the stream is left after the name
    CommentLength = GetU16(h + 32);
    DiskStart = GetU16(h + 34);
    InternalAttributes = GetU16(h + 36);
    ExternalAttributes = GetU32(h + 38);
    LocalHeaderOffset = GetU32(h + 42);
    // The position where the header began on the start disk, even when its bytes continue on the
    // next one.
    CentralHeaderOffset = static_cast<uint64_t>(startPosition);
    comment_.reset();
    MatchedForRun = false;
    Selected = false;
    SetNameFromDisk(raw.View(), HostSystem());
    return true;
}

// Reads no further disk; fields a local header lacks are zeroed, and its name is decoded as from
// an MS-DOS host.
bool TZipHeaderInfo::LoadLocal(TStream& stream)
{
    const int64_t startPosition = stream.Position();
    uint8_t h[kLocalHeaderSize];
    auto fail = [&] {
        stream.SetPosition(startPosition);
        return false;
    };
    if (ReadUpTo(stream, h, sizeof h) != static_cast<int64_t>(sizeof h) || GetU32(h) != kLocalHeaderSignature)
        return fail();
    const uint16_t nameLength = GetU16(h + 26);
    TRawName raw;
    if (!raw.Read(stream, nameLength))
        return fail();

    VersionNeeded = GetU16(h + 4);
    Flags = GetU16(h + 6);
    CompressionMethod = GetU16(h + 8);
    DosDateTime = ValidateDosDateTime(GetU32(h + 10));
    Crc32 = GetU32(h + 14);
    CompressedSize = GetU32(h + 18);
    UncompressedSize = GetU32(h + 22);
    NameLength = nameLength;
    LocalExtraLength = GetU16(h + 28);
    LocalExtra.clear();
    LocalHeaderOffset = static_cast<uint64_t>(startPosition);
    VersionMadeBy = 0;
    CommentLength = 0;
    DiskStart = 0;
    InternalAttributes = 0;
    ExternalAttributes = 0;
    CentralHeaderOffset = 0;
    comment_.reset();
    SetNameFromDisk(raw.View(), kHostMsDos);
    return true;
}

void TZipHeaderInfo::StoreCentral(TStream& stream)
{
    const quiba::EncodedName encoded = EncodeName();
    const std::string& name = encoded.bytes;
    Flags = FlagsFor(encoded);
    NameLength = static_cast<uint16_t>(name.size());
    // Runs before NeedsZip64Central and before CentralExtraLength is taken, since it rewrites
    // CentralExtra and VersionNeeded.
    RefreshZip64Central(*this);
    // With a Zip64 block both sizes go there and the classic fields say so.
    const bool zip64 = NeedsZip64Central(*this);
    CentralExtraLength = static_cast<uint16_t>(CentralExtra.size());
    uint8_t h[kCentralHeaderSize];
    PutU32(h, kCentralHeaderSignature);
    PutU16(h + 4, VersionMadeBy);
    PutU16(h + 6, VersionNeeded);
    PutU16(h + 8, Flags);
    PutU16(h + 10, CompressionMethod);
    PutU32(h + 12, DosDateTime);
    PutU32(h + 16, Crc32);
    // Without the block, Classic32 still saturates a size of 0xFFFFFFFF or more.
    PutU32(h + 20, zip64 ? 0xFFFFFFFFu : Classic32(CompressedSize));
    PutU32(h + 24, zip64 ? 0xFFFFFFFFu : Classic32(UncompressedSize));
    PutU16(h + 28, NameLength);
    PutU16(h + 30, CentralExtraLength);
    // Only text actually held is written, and the stored length always says how much.
    const uint16_t commentLength =
        HeldCommentLength(CommentLength, comment_ ? comment_->size() : 0, comment_.has_value());
    // The written length can be smaller than CommentLength when the text is not held; the field
    // itself is left unchanged.
    PutU16(h + 32, commentLength);
    PutU16(h + 34, DiskStart);
    PutU16(h + 36, InternalAttributes);
    PutU32(h + 38, ExternalAttributes);
    // An offset that does not fit is written as the all-ones mark.
    PutU32(h + 42, Classic32(LocalHeaderOffset));
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
    if (!CentralExtra.empty())
        stream.WriteBuffer(CentralExtra.data(), static_cast<int64_t>(CentralExtra.size()));
    if (commentLength != 0)
        stream.WriteBuffer(comment_->data(), commentLength);
}

void TZipHeaderInfo::StoreLocal(TStream& stream)
{
    const quiba::EncodedName encoded = EncodeName();
    const std::string& name = encoded.bytes;
    Flags = FlagsFor(encoded);
    NameLength = static_cast<uint16_t>(name.size());
    // With a Zip64 block both sizes go there and the classic fields say so.
    const bool zip64 = HasZip64Local(*this);
    RefreshZip64Local(*this);
    LocalExtraLength = static_cast<uint16_t>(LocalExtra.size());
    // Taken from the stream before any byte is written, so it names this header's own start.
    LocalHeaderOffset = static_cast<uint64_t>(stream.Position());
    uint8_t h[kLocalHeaderSize];
    PutU32(h, kLocalHeaderSignature);
    PutU16(h + 4, VersionNeeded);
    PutU16(h + 6, Flags);
    PutU16(h + 8, CompressionMethod);
    PutU32(h + 10, DosDateTime);
    PutU32(h + 14, Crc32);
    PutU32(h + 18, zip64 ? 0xFFFFFFFFu : Classic32(CompressedSize));
    PutU32(h + 22, zip64 ? 0xFFFFFFFFu : Classic32(UncompressedSize));
    PutU16(h + 26, NameLength);
    PutU16(h + 28, LocalExtraLength);
    stream.WriteBuffer(h, sizeof h);
    stream.WriteBuffer(name.data(), static_cast<int64_t>(name.size()));
    if (!LocalExtra.empty())
        stream.WriteBuffer(LocalExtra.data(), static_cast<int64_t>(LocalExtra.size()));
}

}  // namespace quiba
