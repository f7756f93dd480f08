#include "read/ExtractionRun.h"

#include <algorithm>

#include "codecs/AesExtra.h"
#include "codecs/DecoderDispatch.h"
#include "read/DecodeAhead.h"
#include "read/ExtractTarget.h"
#include "read/LinkTarget.h"
#include "read/OverlapCheck.h"
#include "read/PasswordCheck.h"
#include "read/RoomCheck.h"
#include "io/PathHelpers.h"
#include "io/WorkerPool.h"
#include "format/UnixMode.h"
#include "read/VOZEvOvo.h"
#include "io/WildcardList.h"
#include "base/ZipExceptions.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipRecords.h"
#include "platform/NativePath.h"
#include "platform/OutputFile.h"

namespace quiba {

int TVOZEvOvo::RunExtraction(bool testing, int only, const TEntryTestedFunc& tested)
{
    return TExtractionRun(*this, testing, only, tested).Run();
}

namespace {

constexpr const char* kPrematureEnd = "Premature end of file reached";

// How often a run of many small entries gives the user interface a turn between
// entries: often enough that the window answers at once, rare enough that a run of
// 65,535 empty entries does not spend its time in the event loop.
constexpr auto kTurnInterval = std::chrono::milliseconds(20);

std::string EnginePath(const std::string& native)
{
    return platform::FromNativePath(native);
}

}  // namespace

// The reading key schedule never needs random header bytes: a fixed seed spares the
// system's random source.
TExtractionRun::TExtractionRun(TVOZEvOvo& owner, bool testing, int only, TEntryTested tested)
    : owner_(owner),
      working_(owner.workingRecord_),
      testing_(testing),
      only_(only),
      tested_(std::move(tested)),
      cipher_(0)
{
}

TExtractionRun::~TExtractionRun() = default;

int TExtractionRun::Run()
{
    owner_.cancelRequested_ = false;
    keepZipOpen_ = owner_.KeepZipOpen;
    // Part switching and the per-entry seeks must find the archive open throughout.
    owner_.KeepZipOpen = true;
    try {
        Body();
    } catch (...) {
        Finish();
        throw;
    }
    Finish();
    return extracted_;
}

void TExtractionRun::Body()
{
    // The frame sees the run only as its host.
    frame_ = std::make_unique<TDecompressFrame>(static_cast<TDecompressHost&>(*this));

    // A multi-disk set is visited in disk and offset order, so that each part is asked
    // for once, in sequence.
    sortMode_ = owner_.SortMode;
    if (owner_.view_ && owner_.EndCentral().ThisDisk != 0 && owner_.view_->SortType != ByNone) {
        viewOrder_ = owner_.view_->SortType;
        owner_.SortEntries(ByNone);
        viewSwitched_ = true;
    }

    ChooseEntries();
    if (!testing_) {
        RefuseBeforeWriting();
        const std::string destDir = owner_.DestDir();
        if (!destDir.empty() && !DirExists(EnginePath(destDir)))
            ForceDirectories(EnginePath(destDir));
    }
    bool stopNow = false;
    if (owner_.OnStartUnZipInfo)
        owner_.OnStartUnZipInfo(owner_, filesToProcess_, totalBytes_, stopNow);
    // A test of entries that all have their verdict already reports them without
    // reading anything.
    if ((filesToProcess_ <= 0 && !(tested_ && !order_.empty())) || stopNow)
        return;
    const std::unique_ptr<TDecodeAhead> ahead = StartDecodeAhead();
    struct TDetach {
        TDecodeAhead*& ahead;
        ~TDetach() { ahead = nullptr; }
    } detach{ahead_};
    for (size_t pos = 0; pos < order_.size(); ++pos) {
        const int i = order_[pos];
        if (ahead)
            ahead->MoveTo(pos);
        BetweenEntries();
        if (tested_) {
            TestWithVerdict(i);
            continue;
        }
        do
            ProcessEntry(i);
        while (retry_);
    }
}

// With more than one worker, workers decode the entries ahead of the run
// (DecodeAhead.h): those of a single-part archive that suit it and are read at all
// (a kept test verdict, or an overlap, is not).
std::unique_ptr<TDecodeAhead> TExtractionRun::StartDecodeAhead()
{
    const unsigned workers = WorkerCount(owner_.Workers);
    if (workers < 2 || order_.size() < 2 || owner_.DiskCount() > 1 || !owner_.stream_)
        return nullptr;
    std::vector<const TZipHeaderInfo*> candidates(order_.size(), nullptr);
    bool any = false;
    for (size_t pos = 0; pos < order_.size(); ++pos) {
        const TZipHeaderInfo& entry = *owner_.View().Get(order_[pos]);
        if (!entry.MatchedForRun || (tested_ && entry.TestState != 0) || !TDecodeAhead::Suits(entry) ||
            owner_.overlap_.Overlaps(entry))
            continue;
        candidates[pos] = &entry;
        any = true;
    }
    if (!any)
        return nullptr;
    auto ahead = std::make_unique<TDecodeAhead>(workers, *owner_.stream_,
                                                [this] { owner_.ProcessMessagesAndCheckCancel(); });
    ahead->Start(order_, std::move(candidates));
    ahead_ = ahead.get();
    return ahead;
}

// Entries without data raise no event from the decoders: the run itself lets the user
// interface run now and then, and honours a cancel request, between entries (the first
// time before the first entry).
void TExtractionRun::BetweenEntries()
{
    const auto now = std::chrono::steady_clock::now();
    if (now - lastTurn_ < kTurnInterval)
        return;
    lastTurn_ = now;
    owner_.ProcessMessagesAndCheckCancel();
}

// Tests one entry of a test of several and keeps its verdict. An entry with a verdict
// is not read again. An error that ends the entry's test (its data cut short, a part
// that cannot be read) fails the entry and the run goes on; a cancel ends the run, and
// the entry then has no verdict.
void TExtractionRun::TestWithVerdict(int index)
{
    const uint8_t known = owner_.View().Get(index)->TestState;
    if (known != 0) {
        tested_(index, known == 1, std::string());
        return;
    }
    const int before = extracted_;
    std::string failure;
    try {
        do
            ProcessEntry(index);
        while (retry_);
    } catch (const EUserCanceled&) {
        throw;
    } catch (const EMissingPart&) {
        throw;  // every entry after it would fail the same way
    } catch (const Exception& error) {
        failure = error.Message();
    }
    const bool good = failure.empty() && extracted_ > before;
    owner_.View().Get(index)->TestState = good ? 1 : 2;
    tested_(index, good, failure);
}

void TExtractionRun::Finish()
{
    // An exception leaves the current output file on disk, closed, without date or
    // attributes.
    output_.reset();
    file_.reset();
    frame_.reset();
    owner_.FilesList.clear();
    if (viewSwitched_) {
        owner_.SortEntries(viewOrder_);
        owner_.SortMode = sortMode_;
        viewSwitched_ = false;
    }
    owner_.KeepZipOpen = keepZipOpen_;
    if (owner_.OnUnZipComplete)
        owner_.OnUnZipComplete(owner_, extracted_);
}

// Marks the entries the run takes, lists the ones it visits and adds up the bytes
// they will produce. With DoAll every entry is visited; otherwise the entries the
// selection chooses when there is one (by index, each selected row exactly), else
// those FilesList chooses. A selection is used up by the run. Every step is linear in
// the number of entries: FilesList's plain names are looked up, not matched.
void TExtractionRun::ChooseEntries()
{
    order_.clear();
    filesToProcess_ = 0;
    totalBytes_ = 0;
    if (only_ >= 0) {
        Choose(only_, true);
    } else {
        const int count = owner_.EntryCount();
        const bool bySelection = !owner_.DoAll && owner_.SelectedCount() > 0;
        const TWildcardList items = owner_.DoAll || bySelection ? TWildcardList() : TWildcardList(owner_.FilesList);
        if (owner_.DoAll)
            order_.reserve(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            TZipHeaderInfo& entry = *owner_.View().Get(i);
            const bool chosen =
                owner_.DoAll || (bySelection ? entry.Selected : !items.Empty() && items.Matches(entry.StoredName()));
            if (bySelection)
                entry.Selected = false;
            Choose(i, chosen);
            if (owner_.DoAll && !entry.MatchedForRun)
                order_.push_back(i);  // not announced, but visited all the same
        }
        if (bySelection)
            owner_.selectedCount_ = 0;
    }
    frame_->SetRunTotal(totalBytes_);
}

// An extraction that cannot be done whole is refused before it writes anything, the
// destination folder included: entries that overlap others are never extracted, and
// the entries taken must fit on the destination's volume (unless the handler of
// OnNotEnoughRoom says to go on).
void TExtractionRun::RefuseBeforeWriting()
{
    if (owner_.EntriesOverlap()) {
        for (const int i : order_) {
            const TZipHeaderInfo& entry = *owner_.View().Get(i);
            if (entry.MatchedForRun && owner_.overlap_.Overlaps(entry))
                throw EOverlappingEntries();
        }
    }
    CheckRoomForExtraction(owner_, static_cast<uint64_t>(totalBytes_));
}

void TExtractionRun::Choose(int index, bool chosen)
{
    TZipHeaderInfo& entry = *owner_.View().Get(index);
    if (entry.FileName().empty() && !owner_.RecreateDirs)
        chosen = false;  // a folder is only made when folders are recreated
    entry.MatchedForRun = chosen;
    if (!chosen)
        return;
    order_.push_back(index);
    // An entry whose verdict is kept is reported, not read again.
    if (tested_ && entry.TestState != 0)
        return;
    ++filesToProcess_;
    totalBytes_ += entry.UncompressedSize;
}

void TExtractionRun::ProcessEntry(int index)
{
    retry_ = false;
    working_.Assign(*owner_.View().Get(index));
    const std::string fname =
        testing_ ? std::string() : ExtractDestination(owner_.DestDir(), owner_.RootDir(), working_, owner_.RecreateDirs);
    if (working_.FileName().empty())
        ProcessDirectoryEntry(index, fname);
    else
        ProcessFileEntry(index, fname);
}

// A directory entry raises no event; it counts as extracted ("/", "./" and the like
// name the destination itself). One whose stored name is empty names nothing: it is
// skipped with an event instead of being counted for nothing.
void TExtractionRun::ProcessDirectoryEntry(int index, const std::string& folder)
{
    if (!testing_ && working_.StoredName().empty()) {
        Skip(skipCreateError, working_.StoredName(), index, true);
        return;
    }
    if (!testing_ && owner_.RecreateDirs && !folder.empty() && !DirExists(EnginePath(folder)))
        ForceDirectories(EnginePath(folder));
    ++extracted_;
}

void TExtractionRun::ProcessFileEntry(int index, std::string fname)
{
    const int64_t dataStart = LocateData();
    // The local header tells where the data really starts: data that runs into the
    // next entry is refused (also when only the local name or extra field shows it).
    const TZipHeaderInfo& listed = *owner_.View().Get(index);
    if (owner_.overlap_.Overlaps(listed) ||
        DataReachesNextHeader(*owner_.master_, listed, static_cast<uint64_t>(dataStart))) {
        // A test of one entry has only its verdict to tell: failed.
        if (testing_ && !tested_)
            return;
        throw EOverlappingEntries();
    }
    bool skip = false;
    if (owner_.OnStartUnZip)
        owner_.OnStartUnZip(owner_, index, fname, skip);
    if (skip)
        return;
    if (!testing_) {
        const std::string folder = NativeFolderOf(fname);
        if (!folder.empty() && !DirExists(EnginePath(folder)))
            ForceDirectories(EnginePath(folder));
    }
    // An AES entry (method 99) names its real method in its 0x9901 extra block.
    aes_.reset();
    if (working_.IsEncrypted() && working_.CompressionMethod == kMethodAes)
        aes_ = FindAesExtra(working_.CentralExtra);
    int64_t headerSize = 0;
    if (working_.IsEncrypted()) {
        owner_.stream_->SetPosition(dataStart);
        const bool accepted =
            aes_ ? AcceptAesPassword(owner_, index, *owner_.stream_, aesCipher_, aes_->Strength, working_)
                 : AcceptEntryPassword(owner_, index, *owner_.stream_, cipher_, working_);
        if (!accepted) {
            Skip(skipBadPassword, working_.StoredName(), index, true);
            return;
        }
        headerSize = static_cast<int64_t>(aes_ ? AesSaltSize(aes_->Strength) + kAesVerifierSize
                                               : TTraditionalCipher::kHeaderSize);
    }
    if (!testing_ && !OpenTarget(index, fname))
        return;
    const std::unique_ptr<TDecodedEntry> ready = ahead_ && !working_.IsEncrypted() ? ahead_->Take(index) : nullptr;
    const TDecoded decoded = ready ? ReplayDecoded(*ready) : DecodeData(dataStart + headerSize);
    CloseOutput();
    if (!missingPart_.empty())
        throw EMissingPart(missingPart_);
    if (decoded == TDecoded::Whole && !testing_)
        ApplyEntryDateAndAttributes(fname, working_, owner_.RetainAttributes, owner_.KeepSpecialBits);
    Verdict(index, fname, decoded, ready ? ready->Crc : frame_->Crc());
}

// Reads the local header (on the entry's part of a multi-disk set) and returns where
// the entry's data starts: the local name and extra field may differ in length from
// the central ones.
int64_t TExtractionRun::LocateData()
{
    if (owner_.DiskCount() > 1 && working_.DiskStart != owner_.currentDisk_)
        owner_.LoadPart(working_.DiskStart + 1);
    TStream& stream = *owner_.stream_;
    stream.SetPosition(working_.LocalHeaderOffset);
    uint8_t local[kLocalHeaderSize];
    int64_t got = 0;
    while (got < static_cast<int64_t>(sizeof local)) {
        const int64_t n = stream.Read(local + got, static_cast<int64_t>(sizeof local) - got);
        if (n <= 0)
            throw EFatalUnzipError(kPrematureEnd);
        got += n;
    }
    return static_cast<int64_t>(working_.LocalHeaderOffset) + static_cast<int64_t>(kLocalHeaderSize) +
           GetU16(local + 26) + GetU16(local + 28);
}

bool TExtractionRun::OpenTarget(int index, std::string& fname)
{
    // Most targets are not there yet: such a file is made at once. One that is there
    // (or cannot be made) goes the long way: the overwrite rule, a link to replace, a
    // read-only file, the report of a failure.
    file_ = CreateNewOutputFile(fname);
    if (!file_ && owner_.OverwriteMode != Always && TargetExists(fname) && !OverwriteAllowed(index, fname)) {
        Skip(skipNoOverwrite, fname, index, true);
        return false;
    }
    if (!file_)
        file_ = CreateOutputFile(fname, owner_.ReplaceReadOnly);
    if (!file_) {
        Skip(skipCreateError, fname, index, true);
        return false;
    }
    output_ = std::make_unique<TS_BufferStream>(*file_, TS_BufferStream::DefaultBufferSize);
    output_->FlushOnDestroy = owner_.FlushFilesOnClose;
    return true;
}

bool TExtractionRun::OverwriteAllowed(int index, std::string& fname)
{
    switch (owner_.OverwriteMode) {
    case Prompt: {
        if (owner_.OnPromptForOverwrite) {
            bool overwrite = false;
            owner_.OnPromptForOverwrite(owner_, overwrite, index, fname);
            return overwrite;
        }
        const std::string text = "Replace existing file " + owner_.EntryName(index) + "?";
        return owner_.UserInterface.ShowMessage("File Exists Alert", text, TMessageButtons::YesNo,
                                                TMessageIcon::Question) == TMessageResult::Yes;
    }
    case ifNewer:
    case ifOlder:
        return DateAllowsOverwrite(owner_.OverwriteMode, owner_.EntryDateTime(index),
                                   FileAgeDateTime(EnginePath(fname)));
    case Always:
        return true;
    case Never:
        break;
    }
    return false;
}

// Decodes the working entry from dataStart. Whole when the decoder ended without error
// after producing exactly the stated size (the output may still be wrong: the CRC
// decides). Damaged when the decoder ended in an error (a bad block, an impossible
// code, a match reaching before the data's start, data cut short) or the output was
// shorter or longer than stated: a CRC that happens to match cannot make such an
// entry good.
TExtractionRun::TDecoded TExtractionRun::DecodeData(int64_t dataStart)
{
    const bool encrypted = working_.IsEncrypted();
    const uint16_t method = aes_ ? aes_->Method : working_.CompressionMethod;
    const bool stored = method == kMethodStored;
    TDecompressFrame::TEntry entry;
    entry.compressedSize = working_.CompressedSize;
    entry.uncompressedSize = working_.UncompressedSize;
    // Compressed data is decrypted as it is fetched; stored data has no fetching
    // step and is decrypted in the sink, with the same key state.
    entry.decryptInput = encrypted && !stored;
    entry.decryptOutput = encrypted && stored;
    owner_.stream_->SetPosition(dataStart);
    frame_->BeginEntry(entry);
    int result = drOk;
    try {
        result = DecodeEntry(*frame_, method, working_.Flags);
    } catch (const EBiggerThanUncompressed&) {
        return TDecoded::Damaged;
    }
    if (result == drUnknownMethod) {
        if (!testing_)
            owner_.LastErrorMessage = kUnknownCompressionMethod;
        owner_.UserInterface.ShowMessage(kZipErrorCaption, kUnknownCompressionMethod, TMessageButtons::Ok,
                                         TMessageIcon::Error);
        return TDecoded::UnknownMethod;
    }
    if (result != drOk || frame_->Produced() != static_cast<uint64_t>(working_.UncompressedSize))
        return TDecoded::Damaged;
    if (aes_ && !Authentic())
        return TDecoded::Damaged;
    return TDecoded::Whole;
}

// An entry a worker decoded: its pieces go out as the frame's sink sends them (a
// cancel check, the write, progress), and its verdict is the one decoding here would
// give.
TExtractionRun::TDecoded TExtractionRun::ReplayDecoded(const TDecodedEntry& decoded)
{
    const int64_t size = working_.UncompressedSize;
    int64_t produced = 0;
    for (const uint32_t piece : decoded.Pieces) {
        // Where the frame checks before it reads a block of the data.
        ProcessMessages();
        if (TakeCancelRequest())
            throw EUserCanceled(kUserAbortedOperation);
        if (WriteOutput(decoded.Data.data() + produced, piece) != piece)
            throw ECantWriteUCF("Cant write uncompressed file");
        produced += piece;
        FilePercentDone(PercentOf(produced, size));
        frame_->SetRunDone(frame_->RunDone() + piece);
        TotalPercentDone(PercentOf(frame_->RunDone(), totalBytes_));
    }
    if (decoded.TooBig || decoded.Result != drOk || produced != size)
        return TDecoded::Damaged;
    return TDecoded::Whole;
}

// An AES entry's code covers every encrypted byte, also any the decoder left unread;
// it follows the data.
bool TExtractionRun::Authentic()
{
    frame_->DrainInput();
    uint8_t stored[kAesAuthCodeSize];
    frame_->ReadTrailer(stored, sizeof stored);
    const TAesCipher::TAuthCode computed = aesCipher_.AuthCode();
    return std::equal(computed.begin(), computed.end(), stored);
}

void TExtractionRun::CloseOutput()
{
    if (!output_)
        return;
    const bool written = output_->Flush();
    output_.reset();
    file_.reset();
    if (!written)
        throw ECantWriteUCF("Cant write uncompressed file");
}

// An entry is good when its data decoded whole and the CRC matches: it is reported and
// counted. Any other is reported (for an encrypted entry as a wrong password, with the
// chance of another, since damaged data is what a wrong password gives) and its output
// removed. An unknown method is no question of passwords: it is reported like a bad CRC
// (the message box has said why).
void TExtractionRun::Verdict(int index, const std::string& fname, TDecoded decoded, uint32_t crc)
{
    // AE-2 stores no CRC: the authentication code alone vouches for the data.
    const bool crcChecked = !aes_ || aes_->ChecksCrc();
    if (decoded == TDecoded::Whole && (crc == working_.Crc32 || !crcChecked)) {
        // A link entry was written as a file holding its target; it becomes the link
        // only when that target stays inside the destination.
        if (!testing_ && IsSymbolicLinkEntry(working_)) {
            const TLinkResult link = TurnIntoLink(owner_.DestDir(), fname);
            if (link.Outcome == TLinkOutcome::Outside && owner_.OnUnsafeLink)
                owner_.OnUnsafeLink(owner_, index, fname, link.Target);
        }
        if (owner_.OnEndUnZip)
            owner_.OnEndUnZip(owner_, index, fname);
        ++extracted_;
        return;
    }
    if (!testing_)
        platform::RemoveFile(EnginePath(fname));
    // An AES entry whose password passed the 2-byte verifier and then fails is damaged:
    // a wrong password gets past the verifier only once in 65536 tries.
    if (!working_.IsEncrypted() || aes_ || decoded == TDecoded::UnknownMethod) {
        if (owner_.OnBadCRC)
            owner_.OnBadCRC(owner_, crc, working_.Crc32, index);
    } else if (AskForAnotherPassword(owner_, index)) {
        retry_ = true;
    } else {
        // The bytes were produced already, so the run's total keeps them.
        Skip(skipBadPassword, working_.StoredName(), index, false);
    }
}

void TExtractionRun::Skip(TSkipReason reason, const std::string& name, int index, bool lowerTotal)
{
    if (owner_.OnSkippingFile) {
        bool retry = false;  // offered to the handler, not consulted
        owner_.OnSkippingFile(owner_, reason, name, index, retry);
    }
    if (lowerTotal) {
        totalBytes_ -= working_.UncompressedSize;
        frame_->SetRunTotal(totalBytes_);
    }
}

// ---- The frame's host --------------------------------------------------------------

size_t TExtractionRun::ReadArchive(uint8_t* buffer, size_t n)
{
    const int64_t got = owner_.stream_->Read(buffer, static_cast<int64_t>(n));
    return got > 0 ? static_cast<size_t>(got) : 0;
}

TDecompressHost::TNextPart TExtractionRun::LoadNextPart()
{
    // Data can continue only on a following part of a set, and only a handler can
    // bring it.
    if (owner_.MultiMode() == mmNone || !owner_.OnGetNextDisk || owner_.currentDisk_ + 1 >= owner_.DiskCount())
        return TNextPart::NotMultiDisk;
    try {
        owner_.LoadPart(owner_.currentDisk_ + 2);
    } catch (const EMissingPart& e) {
        // A decoder takes any failure to read on as damaged data: the run learns of
        // the missing part once the entry's decoding has stopped.
        missingPart_ = e.Message();
        throw;
    }
    return owner_.stream_ ? TNextPart::Loaded : TNextPart::NoStream;
}

void TExtractionRun::ProcessMessages()
{
    if (owner_.DoProcessMessages)
        owner_.UserInterface.Process();
}

bool TExtractionRun::TakeCancelRequest()
{
    return owner_.TakeCancelRequest();
}

void TExtractionRun::Decrypt(uint8_t* buffer, size_t n)
{
    if (aes_)
        aesCipher_.Decrypt(buffer, n);
    else if (owner_.OnDecrypt)
        owner_.OnDecrypt(owner_, buffer, static_cast<int>(n), owner_.Password);
    else
        cipher_.DecryptBuffer(buffer, n);
}

size_t TExtractionRun::WriteOutput(const uint8_t* data, size_t n)
{
    if (testing_)
        return n;  // a test only looks at the bytes
    const int64_t written = output_->Write(data, static_cast<int64_t>(n));
    return written > 0 ? static_cast<size_t>(written) : 0;
}

void TExtractionRun::FilePercentDone(int percent)
{
    if (owner_.OnFilePercentDone)
        owner_.OnFilePercentDone(owner_, percent);
}

void TExtractionRun::TotalPercentDone(int percent)
{
    if (owner_.OnTotalPercentDone)
        owner_.OnTotalPercentDone(owner_, percent);
}

}  // namespace quiba
