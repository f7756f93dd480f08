#include "ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include "FormatErrors.h"

namespace quiba::formats {

namespace {

// Large enough that reading costs few calls, small enough for the memory bound.
constexpr size_t kReadBlockSize = 64 * 1024;

void EnableFormats(archive* a, bool raw)
{
    archive_read_support_filter_all(a);
    if (raw) {
        archive_read_support_format_raw(a);
        return;
    }
    archive_read_support_format_tar(a);
    archive_read_support_format_7zip(a);
    archive_read_support_format_rar(a);
    archive_read_support_format_rar5(a);
    archive_read_support_format_iso9660(a);
    archive_read_support_format_cpio(a);
    archive_read_support_format_ar(a);
    archive_read_support_format_cab(a);
    archive_read_support_format_lha(a);
    archive_read_support_format_xar(a);
    archive_read_support_format_zip(a);
}

const char* FilterSuffix(int code)
{
    switch (code) {
    case ARCHIVE_FILTER_GZIP: return "gz";
    case ARCHIVE_FILTER_BZIP2: return "bz2";
    case ARCHIVE_FILTER_COMPRESS: return "Z";
    case ARCHIVE_FILTER_LZMA: return "lzma";
    case ARCHIVE_FILTER_XZ: return "xz";
    case ARCHIVE_FILTER_UU: return "uu";
    case ARCHIVE_FILTER_RPM: return "rpm";
    case ARCHIVE_FILTER_LZIP: return "lz";
    case ARCHIVE_FILTER_LRZIP: return "lrz";
    case ARCHIVE_FILTER_LZOP: return "lzo";
    case ARCHIVE_FILTER_GRZIP: return "grz";
    case ARCHIVE_FILTER_LZ4: return "lz4";
    case ARCHIVE_FILTER_ZSTD: return "zst";
    default: return "";
    }
}

const char* FormatName(int code)
{
    switch (code & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_TAR: return "tar";
    case ARCHIVE_FORMAT_CPIO: return "cpio";
    case ARCHIVE_FORMAT_ISO9660: return "iso";
    case ARCHIVE_FORMAT_AR: return "ar";
    case ARCHIVE_FORMAT_7ZIP: return "7z";
    case ARCHIVE_FORMAT_RAR: return "rar";
    case ARCHIVE_FORMAT_RAR_V5: return "rar";
    case ARCHIVE_FORMAT_CAB: return "cab";
    case ARCHIVE_FORMAT_LHA: return "lha";
    case ARCHIVE_FORMAT_XAR: return "xar";
    case ARCHIVE_FORMAT_ZIP: return "zip";
    default: return "";
    }
}

}  // namespace

TArchiveReader::TArchiveReader(const std::vector<std::string>& volumes, const std::string& password)
    : volumes_(volumes)
{
    for (const std::string& v : volumes_)
        volumeNames_.push_back(v.c_str());
    volumeNames_.push_back(nullptr);
    if (OpenWith(false, password))
        return;
    // No archive format: a lone compressed file is read as one entry. Data that is not
    // compressed either is no archive at all (the first failure says why).
    const std::string firstError = ErrorText();
    Close();
    if (OpenWith(true, password) && archive_filter_code(archive_, 0) != ARCHIVE_FILTER_NONE) {
        raw_ = true;
        return;
    }
    Close();
    throw EArchiveUnreadable(firstError);
}

TArchiveReader::~TArchiveReader()
{
    Close();
}

bool TArchiveReader::OpenWith(bool raw, const std::string& password)
{
    archive_ = archive_read_new();
    if (!archive_)
        throw EArchiveUnreadable("out of memory");
    EnableFormats(archive_, raw);
    if (!password.empty())
        archive_read_add_passphrase(archive_, password.c_str());
    if (archive_read_open_filenames(archive_, volumeNames_.data(), kReadBlockSize) != ARCHIVE_OK)
        return false;
    const int r = archive_read_next_header(archive_, &entry_);
    if (r == ARCHIVE_EOF) {
        empty_ = true;
        return true;
    }
    firstPending_ = r >= ARCHIVE_WARN;
    return firstPending_;
}

void TArchiveReader::Close()
{
    if (archive_)
        archive_read_free(archive_);
    archive_ = nullptr;
    entry_ = nullptr;
}

TArchiveReader::THeader TArchiveReader::Next()
{
    if (firstPending_) {
        firstPending_ = false;
        return THeader::Entry;
    }
    if (empty_)
        return THeader::End;
    for (;;) {
        const int r = archive_read_next_header(archive_, &entry_);
        if (r == ARCHIVE_EOF)
            return THeader::End;
        if (r == ARCHIVE_RETRY)
            continue;
        return r >= ARCHIVE_WARN ? THeader::Entry : THeader::Damaged;
    }
}

bool TArchiveReader::ReadBlock(const void*& data, size_t& size, int64_t& offset)
{
    la_int64_t at = 0;
    for (;;) {
        const int r = archive_read_data_block(archive_, &data, &size, &at);
        if (r == ARCHIVE_RETRY)
            continue;
        offset = at;
        if (r == ARCHIVE_EOF) {
            size = 0;
            return true;
        }
        return r >= ARCHIVE_WARN;
    }
}

bool TArchiveReader::Skip()
{
    return archive_read_data_skip(archive_) >= ARCHIVE_WARN;
}

std::string TArchiveReader::ErrorText() const
{
    const char* text = archive_ ? archive_error_string(archive_) : nullptr;
    return text ? text : "the data cannot be decoded";
}

std::string TArchiveReader::FormatLabel() const
{
    std::string label;
    // Filter 0 is the one nearest the archive format: "tar" + "xz" gives "tar.xz".
    const int filters = archive_filter_count(archive_);
    for (int i = 0; i + 1 < filters; ++i) {
        const std::string suffix = FilterSuffix(archive_filter_code(archive_, i));
        if (suffix.empty())
            continue;
        label = label.empty() ? suffix : label + "." + suffix;
    }
    if (raw_)
        return label;
    const std::string format = FormatName(archive_format(archive_));
    return label.empty() ? format : format + "." + label;
}

bool TArchiveReader::IsZip() const
{
    return !raw_ && !empty_ && (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

bool TArchiveReader::IsLoneCompressedFile() const
{
    return raw_;
}

std::string TArchiveReader::EncryptionName() const
{
    switch (archive_format(archive_) & ARCHIVE_FORMAT_BASE_MASK) {
    case ARCHIVE_FORMAT_7ZIP: return "7-Zip AES-256";
    case ARCHIVE_FORMAT_RAR: return "RAR 3/4 AES-128";
    case ARCHIVE_FORMAT_RAR_V5: return "RAR 5 AES-256";
    default: return "an encryption libarchive cannot decrypt";
    }
}

uint64_t TArchiveReader::BytesConsumed() const
{
    const la_int64_t n = archive_filter_bytes(archive_, -1);
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

}  // namespace quiba::formats
