/*
 * Reads archives of many formats through libarchive, from one file or a list of volume files. The
 * constructor first tries every archive format. When none fits, it retries in raw mode so that a
 * lone compressed file becomes one entry, and data that is neither is rejected with the first
 * error. It reads the first header at once; Next returns that pending header before moving on, and
 * ReadBlock and Skip then work on the current entry. A lone gzip file is fed through TGzipSource's
 * read callback instead of by name, and calls that decode names run under a UTF-8 LC_CTYPE locale.
 */
#include "ArchiveReader.h"

#include <archive.h>
#include <archive_entry.h>

#include <cerrno>
#include <clocale>
#include <locale.h>

#include "FormatErrors.h"
#include "GzipSource.h"

namespace quiba::formats {

namespace {

// Large enough that reading costs few calls, small enough for the memory bound.
constexpr size_t kReadBlockSize = 64 * 1024;

void EnableFormats(archive* a, bool raw)
{
    archive_read_support_filter_all(a);
    // The raw format accepts any byte stream as a single entry, so it is enabled alone and never
    // together with the real formats.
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

// A filter with no suffix listed here gives an empty string, which FormatLabel leaves out.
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
    // Only the base format is compared after masking, so any variant of a family maps to the same
    // name.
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

// A libarchive read callback: it returns the byte count TGzipSource produced, 0 at its end, or -1
// with the source's error set on the archive.
la_ssize_t ReadGzip(archive* a, void* source, const void** data)
{
    auto& gzip = *static_cast<TGzipSource*>(source);
    size_t size = 0;
    if (!gzip.Read(*data, size)) {
        archive_set_error(a, EIO, "%s", gzip.Error().c_str());
        return -1;
    }
    return static_cast<la_ssize_t>(size);
}

}  // namespace

class TArchiveReader::TUtf8Scope {
public:
    // A null locale, from a failed newlocale, leaves the thread's locale untouched.
    explicit TUtf8Scope(void* locale)
    {
        if (locale)
            previous_ = uselocale(static_cast<locale_t>(locale));
    }
    ~TUtf8Scope()
    {
        // uselocale returned the thread's previous locale, and it is restored here.
        if (previous_)
            uselocale(previous_);
    }
    TUtf8Scope(const TUtf8Scope&) = delete;
    TUtf8Scope& operator=(const TUtf8Scope&) = delete;

private:
    locale_t previous_ = nullptr;
};

TArchiveReader::TArchiveReader(const std::vector<std::string>& volumes, const std::string& password)
    : volumes_(volumes)
{
    utf8Locale_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    const TUtf8Scope utf8(utf8Locale_);
    // volumeNames_ is a null-terminated array pointing into volumes_'s strings, as
    // archive_read_open_filenames expects, so volumes_ must not change while it is in use.
    for (const std::string& v : volumes_)
        volumeNames_.push_back(v.c_str());
    volumeNames_.push_back(nullptr);
    if (OpenWith(false, password))
        return;
    // No archive format: a lone compressed file is read as one entry. Data that is not
    // compressed either is no archive at all (the first failure says why).
    const std::string firstError = ErrorText();
    Close();
    // A raw open alone proves nothing, since raw mode takes any bytes, so it counts only when gzip
    // or another decompression filter was actually found.
    if (OpenWith(true, password) && (gzip_ || archive_filter_code(archive_, 0) != ARCHIVE_FILTER_NONE)) {
        raw_ = true;
        return;
    }
    Close();
    FreeLocale();
    throw EArchiveUnreadable(firstError);
}

TArchiveReader::~TArchiveReader()
{
    Close();
    FreeLocale();
}

void TArchiveReader::FreeLocale()
{
    if (utf8Locale_)
        freelocale(static_cast<locale_t>(utf8Locale_));
    utf8Locale_ = nullptr;
}

bool TArchiveReader::OpenWith(bool raw, const std::string& password)
{
    archive_ = archive_read_new();
    if (!archive_)
        throw EArchiveUnreadable("out of memory");
    EnableFormats(archive_, raw);
    if (!password.empty())
        archive_read_add_passphrase(archive_, password.c_str());
    // The first header is read here, so a file that is not an archive fails at open rather than on
    // the first Next.
    if (OpenInput() != ARCHIVE_OK)
        return false;
    const int r = archive_read_next_header(archive_, &entry_);
    // An archive with no entries counts as opened; Next then returns End at once.
    if (r == ARCHIVE_EOF) {
        empty_ = true;
        return true;
    }
    // ARCHIVE_OK and ARCHIVE_WARN are both at least ARCHIVE_WARN, so a warning still yields the
    // entry.
    firstPending_ = r >= ARCHIVE_WARN;
    return firstPending_;
}

int TArchiveReader::OpenInput()
{
    gzip_.reset();
    // Only a single gzip file goes through TGzipSource; multi-volume input is always opened by
    // name.
    if (volumes_.size() == 1 && TGzipSource::IsGzip(volumes_[0])) {
        gzip_ = std::make_unique<TGzipSource>(volumes_[0]);
        if (!gzip_->Good())
            return ARCHIVE_FATAL;
        return archive_read_open(archive_, gzip_.get(), nullptr, ReadGzip, nullptr);
    }
    return archive_read_open_filenames(archive_, volumeNames_.data(), kReadBlockSize);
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
    // The header read while opening is handed out first, without reading another one.
    if (firstPending_) {
        firstPending_ = false;
        return THeader::Entry;
    }
    if (empty_)
        return THeader::End;
    const TUtf8Scope utf8(utf8Locale_);
    for (;;) {
        const int r = archive_read_next_header(archive_, &entry_);
        if (r == ARCHIVE_EOF)
            return THeader::End;
        // ARCHIVE_RETRY asks for the same call again; any failure worse than a warning reports the
        // entry as damaged.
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
        // The end of the entry's data counts as success with size 0, which is how the caller sees
        // the end.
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
    // Falls back to a fixed text when there is no handle or libarchive set no message.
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
    // Data decompressed by TGzipSource reaches libarchive without a gzip filter, so ".gz" is added
    // here.
    if (gzip_)
        label = label.empty() ? "gz" : label + ".gz";
    // A lone compressed file has no format name, so its label is just the filter chain, such as
    // "xz".
    if (raw_)
        return label;
    const std::string format = FormatName(archive_format(archive_));
    return label.empty() ? format : format + "." + label;
}

bool TArchiveReader::IsZip() const
{
    // Raw and empty readers never report zip, whatever format the handle shows.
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
    // With TGzipSource libarchive sees only decompressed bytes, so the compressed count comes from
    // the source.
    if (gzip_)
        return gzip_->Consumed();
    // Filter -1 is the last filter, whose byte count is what was read from the input; a count that
    // is not positive is reported as 0.
    const la_int64_t n = archive_filter_bytes(archive_, -1);
    return n > 0 ? static_cast<uint64_t>(n) : 0;
}

}  // namespace quiba::formats
