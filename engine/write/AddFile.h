#pragma once
// TFileAdder: turns one file or directory into one new entry of the archive being
// written: attributes and date, stored name, duplicate check, the events around it,
// the encryption header, storing or compressing, and the final local header. Every
// byte of the file passes the input routine (CRC-32, progress) and every byte of the
// entry the output routine (encryption, no-room check through the output stream,
// cancel).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Stream.h"
#include "codecs/TraditionalCipher.h"
#include "write/AesEntryEncryption.h"
#include "format/ZipHeaderInfo.h"
#include "write/UpdateHost.h"

namespace quiba {

struct TRunState;
class TCompressAhead;
struct TCompressedFile;

class TFileAdder {
public:
    TFileAdder(TUpdateHost& host, TRunState& state);

    // Adds the file or directory (engine path; a directory ends in "\"). Returns the
    // new entry, or none when nothing was added (vanished, not a regular file,
    // unreadable, duplicate, skipped by a handler).
    std::unique_ptr<TZipHeaderInfo> Add(const std::string& path);

    // From this size on a file may not fit the 32-bit sizes once compressed (stored
    // blocks add 5 bytes to every 64 KiB) and encrypted: its local header gets a Zip64
    // block up front, as the header is written before the data.
    static constexpr uint64_t kZip64LocalFrom = 0xFFFFFFFFull - (0xFFFFFFFFull >> 13) - 64;
    // A pipe, socket or device is not added: OnSkippingFile tells it (Reason 2, no
    // retry: opening a pipe would wait for a writer).
    static void SkipSpecialFile(TUpdateHost& host, const std::string& path);

    // Files compressed ahead by workers are taken from here while it is set (the run
    // sets it around its list of new files).
    void SetCompressAhead(TCompressAhead* ahead) { ahead_ = ahead; }

private:
    std::unique_ptr<TZipHeaderInfo> NewRecord() const;
    void PrepareDirectory(TZipHeaderInfo& entry, const std::string& path) const;
    std::unique_ptr<TStream> OpenSource(const std::string& path) const;
    void NameEntry(TZipHeaderInfo& entry, const std::string& path) const;
    bool Refused(TZipHeaderInfo& entry, const std::string& path, uint64_t size) const;
    // fromFile: the source is the file at path itself (not a link's target).
    void WriteData(TZipHeaderInfo& entry, TStream& source, const std::string& path, bool fromFile);
    std::unique_ptr<TCompressedFile> TakeCompressed(const TZipHeaderInfo& entry, const std::string& path,
                                                    bool fromFile) const;
    void ReplayCompressed(TZipHeaderInfo& entry, TCompressedFile& file);
    uint32_t CrcPass(TStream& source);
    void WriteEncryptionHeader(uint32_t crc);
    bool UsesAes() const;
    void StoreData();
    void RewriteLocalHeader(TZipHeaderInfo& entry);

    // The routines the compressor and the stored copy move the data through.
    uint32_t ReadInput(uint8_t* dest, uint32_t count);
    void WriteOutput(const uint8_t* data, uint32_t count);
    void ReportProgress(uint32_t count);

    TUpdateHost& host_;
    TVOZEvOvo& reader_;
    const TWriterSettings& settings_;
    const TWriterEvents& events_;
    TRunState& state_;
    // The file being added.
    TStream* source_ = nullptr;
    uint32_t crc_ = 0;
    uint64_t bytesRead_ = 0;
    uint64_t expectedSize_ = 0;
    // A file without a local Zip64 block must not grow past kZip64LocalFrom.
    uint64_t readLimit_ = 0;
    bool encrypt_ = false;
    TTraditionalCipher cipher_;
    // Set while a file is written with AES.
    std::unique_ptr<TAesEntryEncryption> aes_;
    std::vector<uint8_t> scratch_;
    TCompressAhead* ahead_ = nullptr;
};

}  // namespace quiba
