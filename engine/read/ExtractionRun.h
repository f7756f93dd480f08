#pragma once
// One extraction or test run of TVOZEvOvo: choosing the entries, the events of the
// run, and for every entry the local header, the password, the overwrite decision,
// decoding through the decompression frame, the verdict on the data and its CRC, the
// date and the attributes. The run is the frame's host: it feeds it archive bytes
// (switching parts of a multi-disk set), decrypts, writes the output and turns progress
// into events.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "io/BufferStream.h"
#include "codecs/AesCipher.h"
#include "codecs/AesExtra.h"
#include "codecs/DecompressFrame.h"
#include "format/SortedZip.h"
#include "codecs/TraditionalCipher.h"
#include "format/ZipTypes.h"

namespace quiba {

class TDecodeAhead;
struct TDecodedEntry;
class TVOZEvOvo;
class TZipHeaderInfo;

// Why an entry's data is damaged (TVOZEvOvo::OnBadData).
inline constexpr const char* kInvalidCompressedData = "invalid compressed data";
inline constexpr const char* kWrongDecodedSize = "the data does not decode to its stated size";
inline constexpr const char* kNotAuthentic = "the data fails its authentication code";
inline constexpr const char* kNoLocalHeader = "no local header at its offset";
inline constexpr const char* kNoName = "the entry has no name";

class TExtractionRun : private TDecompressHost {
public:
    // What a test run tells about each entry it takes, in view order (see
    // TVOZEvOvo::TestEntries).
    using TEntryTested = std::function<void(int index, bool good, const std::string& failure)>;

    // testing: nothing is written, destinations are empty. only: when not negative,
    // the index of the one entry the run takes (a test of a single entry); otherwise
    // DoAll, the selection or FilesList choose. tested: given for a test of several
    // entries, which keeps each verdict in the entry's TestState, reports it, and lets
    // an error that ends one entry's test fail that entry instead of the run.
    TExtractionRun(TVOZEvOvo& owner, bool testing, int only, TEntryTested tested = {});
    ~TExtractionRun() override;
    TExtractionRun(const TExtractionRun&) = delete;
    TExtractionRun& operator=(const TExtractionRun&) = delete;

    // Runs over the open archive; returns the number of entries extracted (good CRC,
    // plus directory entries). The run's closing steps (OnUnZipComplete, FilesList
    // emptied, view order and KeepZipOpen restored) happen also when it raises.
    int Run();

private:
    // The frame's host.
    size_t ReadArchive(uint8_t* buffer, size_t n) override;
    TNextPart LoadNextPart() override;
    void ProcessMessages() override;
    bool TakeCancelRequest() override;
    void Decrypt(uint8_t* buffer, size_t n) override;
    size_t WriteOutput(const uint8_t* data, size_t n) override;
    void FilePercentDone(int percent) override;
    void TotalPercentDone(int percent) override;

    void Body();
    void Finish();
    void ChooseEntries();
    void Choose(int index, bool chosen);
    void RefuseBeforeWriting();
    void BetweenEntries();
    void TestWithVerdict(int index);
    void ProcessEntry(int index);
    void ProcessDirectoryEntry(int index, const std::string& folder);
    void ProcessFileEntry(int index, std::string fname);
    int64_t LocateData();
    void CompareLocalHeader(const uint8_t* local);
    std::string CentralRawName();
    bool OpenTarget(int index, std::string& fname);
    bool OverwriteAllowed(int index, std::string& fname);
    // How an entry's data decoded (DecodeData).
    enum class TDecoded { Whole, Damaged, WrongSize, Unauthentic, UnknownMethod };
    TDecoded DecodeData(int64_t dataStart);
    std::unique_ptr<TDecodeAhead> StartDecodeAhead();
    TDecoded ReplayDecoded(const TDecodedEntry& decoded);
    bool Authentic();
    void CloseOutput(bool whole);
    void Verdict(int index, const std::string& fname, TDecoded decoded, uint32_t crc);
    // Reports damaged data through OnBadData, or OnBadCRC when that has no handler.
    void ReportBadData(int index, const char* reason, uint32_t crc);
    void Skip(TSkipReason reason, const std::string& name, int index, bool lowerTotal);

    TVOZEvOvo& owner_;
    TZipHeaderInfo& working_;
    const bool testing_;
    const int only_;
    const TEntryTested tested_;
    std::unique_ptr<TDecompressFrame> frame_;
    TTraditionalCipher cipher_;
    // The current entry's AES block and key state, when it is an AES entry.
    std::optional<TAesExtra> aes_;
    TAesCipher aesCipher_;
    std::unique_ptr<TStream> file_;
    std::unique_ptr<TS_BufferStream> output_;
    // Workers decoding the entries after the current one, while the run goes over them.
    TDecodeAhead* ahead_ = nullptr;

    // The entries the run visits, in view order.
    std::vector<int> order_;
    std::chrono::steady_clock::time_point lastTurn_{};  // the last turn of the user interface
    int filesToProcess_ = 0;
    int extracted_ = 0;
    int64_t totalBytes_ = 0;
    bool retry_ = false;
    // Set when the data of an entry continued on a part that is not there.
    std::string missingPart_;

    // Restored when the run ends.
    bool keepZipOpen_ = false;
    bool viewSwitched_ = false;
    TZipSortMode viewOrder_ = ByNone;
    TZipSortMode sortMode_ = ByNone;
};

}  // namespace quiba
