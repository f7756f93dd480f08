#pragma once
// One pass through an archive with libarchive: the headers in order, each entry's data
// in blocks. The formats Quiba reads this way are tar (ustar, pax, GNU), 7z, rar 4 and
// 5, iso9660, cpio, ar, cab, lha and xar, under any compression libarchive decodes, and
// a lone compressed file read as one entry ("raw"). Zip is detected only to be handed
// to the engine; mtree, shar and warc, which would take plain text files for archives,
// are not enabled.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct archive;
struct archive_entry;

namespace quiba::formats {

class TGzipSource;

class TArchiveReader {
public:
    // Opens the volumes (one file, or the parts of a set in order). password, when not
    // empty, is offered to the formats that can decrypt. Raises EArchiveUnreadable when
    // no format recognises the data.
    explicit TArchiveReader(const std::vector<std::string>& volumes, const std::string& password = std::string());
    ~TArchiveReader();
    TArchiveReader(const TArchiveReader&) = delete;
    TArchiveReader& operator=(const TArchiveReader&) = delete;

    enum class THeader { Entry, End, Damaged };
    // The next entry's header. Damaged: the archive cannot be read on (ErrorText says
    // why); End: no more entries.
    THeader Next();
    archive_entry* Entry() const { return entry_; }

    // The next block of the current entry's data and where in the entry it goes (a
    // sparse file's blocks leave holes between them): size 0 at its end. False when the
    // data cannot be read (ErrorText says why).
    bool ReadBlock(const void*& data, size_t& size, int64_t& offset);
    // Passes over the current entry's data. False when it cannot be read past.
    bool Skip();

    std::string ErrorText() const;
    // "tar", "tar.gz", "7z", "rar", "iso", "gz" (a lone compressed file) ...; "zip" for
    // a zip archive. Known once the first header was read.
    std::string FormatLabel() const;
    bool IsZip() const;
    bool IsLoneCompressedFile() const;
    // The encryption an encrypted entry of this format uses, named for the user. The
    // libarchive Quiba is built on detects the encryption of 7z and rar entries but
    // decrypts neither; a password is still handed to it for versions that do.
    std::string EncryptionName() const;
    // Bytes read from the files so far (compressed), for the expansion check and progress.
    uint64_t BytesConsumed() const;

private:
    // Names stored in UTF-16 (7z, xar, Joliet) are turned into bytes in the thread's
    // character set: while libarchive reads a header, that is UTF-8 whatever the
    // program's locale, so no name is lost in the "C" locale.
    class TUtf8Scope;
    void* utf8Locale_ = nullptr;
    archive* archive_ = nullptr;
    archive_entry* entry_ = nullptr;
    // Kept for the life of the reader: libarchive holds the pointers.
    std::vector<std::string> volumes_;
    std::vector<const char*> volumeNames_;
    // A lone gzip file is decompressed by zlib, which checks its CRC (GzipSource.h).
    std::unique_ptr<TGzipSource> gzip_;
    bool raw_ = false;
    // The first header is read when opening (it decides the format); Next gives it.
    bool firstPending_ = false;
    bool empty_ = false;

    bool OpenWith(bool raw, const std::string& password);
    int OpenInput();
    void FreeLocale();
    void Close();
};

}  // namespace quiba::formats
