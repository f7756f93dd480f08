#pragma once
// A gzip file decompressed for libarchive by zlib, which checks every member's CRC-32
// and length: libarchive's own gzip reader does not verify the trailer, so a damaged
// .tar.gz or .gz would extract as garbage and test as sound. Concatenated members are
// read one after another, as gzip does; data after the last member that is no gzip
// member is ignored, as gzip does.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace quiba::formats {

class TGzipSource {
public:
    // Whether the file starts with the gzip magic bytes.
    static bool IsGzip(const std::string& path);

    // False from Good() when the file cannot be opened.
    explicit TGzipSource(const std::string& path);
    ~TGzipSource();
    TGzipSource(const TGzipSource&) = delete;
    TGzipSource& operator=(const TGzipSource&) = delete;

    bool Good() const { return file_ != nullptr; }
    // The next decompressed bytes: size 0 at the end of the last member. False when the
    // data is damaged or ends early (Error says why).
    bool Read(const void*& data, size_t& size);
    const std::string& Error() const { return error_; }
    uint64_t Consumed() const { return consumed_; }

private:
    bool FillInput();
    bool NextMemberFollows();

    std::FILE* file_ = nullptr;
    struct Stream;
    std::unique_ptr<Stream> stream_;
    std::vector<unsigned char> in_;
    std::vector<unsigned char> out_;
    std::string error_;
    uint64_t consumed_ = 0;
    bool inputEnded_ = false;
    bool finished_ = false;
};

}  // namespace quiba::formats
