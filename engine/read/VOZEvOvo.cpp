#include "read/VOZEvOvo.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <unordered_set>
#include <vector>

#include "format/UnicodeExtra.h"
#include "format/UnixMode.h"
#include "codecs/MethodNames.h"
#include "read/DirectoryScanner.h"
#include "read/DiskParts.h"
#include "format/EntryLists.h"
#include "format/ZipHeaderInfo.h"
#include "base/Format.h"
#include "io/LFNFileStream.h"
#include "io/OffsetMemoryStream.h"
#include "io/PieceStream.h"
#include "io/PathHelpers.h"
#include "base/ZipExceptions.h"
#include "format/ZipRecords.h"
#include "platform/FileStream.h"
#include "platform/NativePath.h"

namespace quiba {

namespace {

constexpr const char* kNotAValidZipFile = "Not a valid zip file!";
constexpr const char* kOpenZipTitle = "Open a Zip File";
constexpr const char* kOpenZipFilter =
    "Zip Files (*.ZIP)|*.zip|SFX Files (*.EXE)|*.exe|Jar Files (*.JAR)|*.jar|All Files (*.*)|*.*";

// The folder part of a native path ("" when there is none).
std::string NativeDirectoryOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Where dialogs start when no better folder is known.
std::string HomeFolder()
{
    const char* home = std::getenv("HOME");
    return home && *home ? std::string(home) : std::string("/");
}

// Restores a stream's position when it goes out of scope, also after an exception.
class TPositionKeeper {
public:
    explicit TPositionKeeper(TStream& stream) : stream_(stream), position_(stream.Position()) {}
    ~TPositionKeeper()
    {
        try {
            stream_.SetPosition(position_);
        } catch (...) {
        }
    }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    TStream& stream_;
    int64_t position_;
};

// Up to length bytes from the stream position; fewer at the end of the stream.
template <typename Bytes>
Bytes ReadUpTo(TStream& stream, uint16_t length)
{
    Bytes bytes(length, 0);
    int64_t got = 0;
    while (got < length) {
        const int64_t n = stream.Read(bytes.data() + got, length - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.resize(static_cast<size_t>(got));
    return bytes;
}

std::string ReadText(TStream& stream, uint16_t length)
{
    return ReadUpTo<std::string>(stream, length);
}

std::vector<uint8_t> ReadBytes(TStream& stream, uint16_t length)
{
    return ReadUpTo<std::vector<uint8_t>>(stream, length);
}

}  // namespace

// Closes the archive after an on-demand query unless KeepZipOpen asks to keep it.
class TVOZEvOvoCloseAfter {
public:
    explicit TVOZEvOvoCloseAfter(TVOZEvOvo& owner, void (TVOZEvOvo::*close)()) : owner_(owner), close_(close) {}
    ~TVOZEvOvoCloseAfter() { (owner_.*close_)(); }

private:
    TVOZEvOvo& owner_;
    void (TVOZEvOvo::*close_)();
};

TVOZEvOvo::TVOZEvOvo() : ownVolumes_(std::make_unique<platform::TRealVolumeProvider>()), volumes_(ownVolumes_.get())
{
    OnGetNextDisk = [](TVOZEvOvo& sender, int nextDisk, std::string& fileName) {
        sender.DefaultGetNextDisk(nextDisk, fileName);
    };
    workingRecord_.SetOemNames(OEMConvert);
}

TVOZEvOvo::~TVOZEvOvo()
{
    CloseArchive();
}

// ---- Properties ------------------------------------------------------------------------

void TVOZEvOvo::SetZipName(const std::string& value)
{
    // File names on this system are case-sensitive, so only an identical name is the
    // same archive.
    if (value == zipName_)
        return;
    std::string name = value;
    if (!name.empty() && name.back() == '?') {
        const std::string folder = NativeDirectoryOf(name);
        const bool folderExists = !folder.empty() && DirExists(platform::FromNativePath(folder));
        auto chosen = UserInterface.AskOpenFile({kOpenZipTitle, kOpenZipFilter, folderExists ? folder : HomeFolder()});
        if (!chosen)
            throw EUserCanceled("User canceled setting zip file name.");
        name = *chosen;
    }
    zipName_ = name;
    FreeLists();
    readStamp_.reset();
    endCentral_.Reset();
    CloseStream();
    scanning_ = false;
    scanDone_ = false;
}

void TVOZEvOvo::SetDestDir(const std::string& value)
{
    std::string dir = value;
    if (dir == "?") {
        std::error_code ec;
        const std::string start = DirExists(platform::FromNativePath(destDir_))
                                      ? destDir_
                                      : std::filesystem::current_path(ec).string();
        auto chosen = UserInterface.AskDirectory(start);
        if (!chosen)
            throw EUserCanceled("User canceled Set Desination Directory");
        dir = *chosen;
    }
    // Without a trailing separator, except the root folder, which would become no
    // folder at all (and that means the current one).
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    destDir_ = dir;
}

void TVOZEvOvo::SetRootDir(const std::string& value)
{
    rootDir_ = value;
    if (!rootDir_.empty() && rootDir_.back() != '\\')
        rootDir_ += '\\';
}

// ---- Operations ------------------------------------------------------------------------

void TVOZEvOvo::ReadDirectory()
{
    cancelRequested_ = false;
    TCursorGuard cursor(UserInterface, TCursorKind::HourGlass);
    for (;;) {
        try {
            OpenArchive();
            // A directory still current is not read again, but a sort order chosen
            // since then applies now.
            if (view_ && view_->SortType != SortMode)
                BuildView(SortMode);
            break;
        } catch (const EIncompleteZip&) {
            cursor.Restore();
            CloseStream();
            // The handler (already asked while reading) may have brought the missing
            // part or chosen another mode: read again. Without one the archive simply
            // reads as empty.
            if (!OnInCompleteZip)
                return;
            cursor.Again();
        } catch (...) {
            CloseArchive();
            throw;
        }
    }
    CloseUnlessKept();
}

void TVOZEvOvo::CloseArchive()
{
    CloseStream();
    FreeLists();
    endCentral_.Reset();
    readStamp_.reset();
    scanning_ = false;
    scanDone_ = false;
    SetMultiMode(mmNone);
    diskCount_ = 1;
    currentDisk_ = 0;
    zipName_.clear();
}

void TVOZEvOvo::Assign(const TVOZEvOvo& other)
{
    if (&other == this)
        return;
    SetZipName(other.zipName_);
    destDir_ = other.destDir_;
    rootDir_ = other.rootDir_;
    SortMode = other.SortMode;
    RecreateDirs = other.RecreateDirs;
    OverwriteMode = other.OverwriteMode;
    FilesList = other.FilesList;
    DoAll = other.DoAll;
    IncompleteZipMode = other.IncompleteZipMode;
    KeepZipOpen = other.KeepZipOpen;
    DoProcessMessages = other.DoProcessMessages;
    RetainAttributes = other.RetainAttributes;
    ReplaceReadOnly = other.ReplaceReadOnly;
    KeepSpecialBits = other.KeepSpecialBits;
    OnStartUnZipInfo = other.OnStartUnZipInfo;
    OnFilePercentDone = other.OnFilePercentDone;
    OnTotalPercentDone = other.OnTotalPercentDone;
    OnStartUnZip = other.OnStartUnZip;
    OnEndUnZip = other.OnEndUnZip;
    OnPromptForOverwrite = other.OnPromptForOverwrite;
    OnSkippingFile = other.OnSkippingFile;
    OnBadPassword = other.OnBadPassword;
    OnBadCRC = other.OnBadCRC;
    OnInCompleteZip = other.OnInCompleteZip;
    OnGetNextDisk = other.OnGetNextDisk;
    OnUnZipComplete = other.OnUnZipComplete;
    OnUnsafeLink = other.OnUnsafeLink;
}

void TVOZEvOvo::SetNameEncoding(platform::TNameEncoding value)
{
    if (value == nameEncoding_)
        return;
    nameEncoding_ = value;
    // The names in memory were read in the other code page.
    directoryRead_ = false;
}

void TVOZEvOvo::SortEntries(TZipSortMode mode)
{
    BuildView(mode);
}

// ---- Extraction ------------------------------------------------------------------------

namespace {

// Restores the settings a test overrides, also when the test raises.
template <typename T>
class TRestoreOnExit {
public:
    TRestoreOnExit(T& value, T replacement) : value_(value), saved_(value) { value_ = std::move(replacement); }
    ~TRestoreOnExit() { value_ = std::move(saved_); }
    TRestoreOnExit(const TRestoreOnExit&) = delete;
    TRestoreOnExit& operator=(const TRestoreOnExit&) = delete;

private:
    T& value_;
    T saved_;
};

}  // namespace

int TVOZEvOvo::Extract()
{
    if (destDir_ == "?")
        return 0;
    busy_ = true;
    cancelRequested_ = false;
    struct TIdleOnExit {
        TVOZEvOvo& owner;
        ~TIdleOnExit()
        {
            owner.busy_ = false;
            owner.cancelRequested_ = false;
        }
    } idle{*this};
    ReadDirectory();
    TVOZEvOvoCloseAfter closeAfter(*this, &TVOZEvOvo::CloseUnlessKept);
    // An incomplete archive nobody completed reads as empty: the run then has
    // nothing to take and needs no file.
    if (directoryRead_)
        OpenArchive();
    return RunExtraction(false, -1);
}

bool TVOZEvOvo::TestEntry(int index)
{
    if (EntryAt(index).TestState != 0)
        return EntryAt(index).TestState == 1;
    TRestoreOnExit<bool> doAll(DoAll, false);
    TRestoreOnExit<bool> recreateDirs(RecreateDirs, true);
    TRestoreOnExit<std::string> destDir(destDir_, std::string());
    FilesList.clear();
    TVOZEvOvoCloseAfter closeAfter(*this, &TVOZEvOvo::CloseUnlessKept);
    // An archive changed on disk is read again here, so the entry is looked up after.
    OpenArchive();
    EntryAt(index).TestState = 2;
    try {
        // Only this entry is taken (not every selected one), so the verdict is its own.
        if (RunExtraction(true, index) > 0)
            EntryAt(index).TestState = 1;
    } catch (...) {
        // A test that did not finish (cancelled, archive cut short) has no verdict.
        EntryAt(index).TestState = 0;
        throw;
    }
    return EntryAt(index).TestState == 1;
}

int TVOZEvOvo::TestEntries(const TEntryTestedFunc& tested)
{
    busy_ = true;
    cancelRequested_ = false;
    struct TIdleOnExit {
        TVOZEvOvo& owner;
        ~TIdleOnExit() { owner.busy_ = false; }
    } idle{*this};
    TRestoreOnExit<bool> recreateDirs(RecreateDirs, true);
    TRestoreOnExit<std::string> destDir(destDir_, std::string());
    TVOZEvOvoCloseAfter closeAfter(*this, &TVOZEvOvo::CloseUnlessKept);
    OpenArchive();
    int good = 0;
    RunExtraction(true, -1, [&](int index, bool passed, const std::string& failure) {
        good += passed ? 1 : 0;
        if (tested)
            tested(index, passed, failure);
    });
    return good;
}

// ---- Queries ---------------------------------------------------------------------------

void TVOZEvOvo::CheckIndex(int index) const
{
    if (index < 0 || index >= EntryCount())
        throw EListError(Format("Index %d is out of range", index));
}

TZipHeaderInfo& TVOZEvOvo::EntryAt(int index) const
{
    CheckIndex(index);
    return *view_->Get(index);
}

std::string TVOZEvOvo::EntryName(int index) const
{
    return EntryAt(index).FileName();
}

std::string TVOZEvOvo::EntryPath(int index) const
{
    return EntryAt(index).Directory();
}

std::string TVOZEvOvo::EntryFullName(int index) const
{
    return EntryAt(index).StoredName();
}

TDateTime TVOZEvOvo::EntryDateTime(int index) const
{
    TDateTime value = 0;
    if (DosDateTimeToDateTime(EntryAt(index).DosDateTime, value))
        return value;
    return Now();
}

uint64_t TVOZEvOvo::EntryPackedSize(int index) const
{
    return EntryAt(index).CompressedSize;
}

uint64_t TVOZEvOvo::EntrySize(int index) const
{
    return EntryAt(index).UncompressedSize;
}

uint32_t TVOZEvOvo::EntryAttributes(int index) const
{
    return EntryAt(index).ExternalAttributes;
}

uint32_t TVOZEvOvo::EntryUnixMode(int index) const
{
    return quiba::EntryUnixMode(EntryAt(index));
}

bool TVOZEvOvo::EntryEncrypted(int index) const
{
    return EntryAt(index).IsEncrypted();
}

std::string TVOZEvOvo::EntryMethod(int index) const
{
    return EntryMethodName(EntryAt(index));
}

bool TVOZEvOvo::EntrySelected(int index) const
{
    return EntryAt(index).Selected;
}

void TVOZEvOvo::SetEntrySelected(int index, bool selected)
{
    TZipHeaderInfo& entry = EntryAt(index);
    if (entry.Selected == selected)
        return;
    entry.Selected = selected;
    selectedCount_ += selected ? 1 : -1;
}

std::string TVOZEvOvo::EntryComment(int index)
{
    {
        const TZipHeaderInfo& entry = EntryAt(index);
        if (entry.CommentLength == 0)
            return {};
        if (entry.Comment())
            return *entry.Comment();
    }
    TVOZEvOvoCloseAfter closeAfter(*this, &TVOZEvOvo::CloseUnlessKept);
    OpenArchive();
    // A changed file was read again: the index now refers to the new directory.
    TZipHeaderInfo& entry = EntryAt(index);
    if (entry.CommentLength == 0)
        return {};
    if (entry.Comment())
        return *entry.Comment();
    return LoadEntryComment(*stream_, entry);
}

void TVOZEvOvo::SetEntryComment(int index, const std::string& text)
{
    const std::string current = EntryComment(index);
    TZipHeaderInfo& entry = EntryAt(index);
    entry.SetComment(text);
    if (text != current)
        endCentral_.CommentChanged = true;
}

std::string TVOZEvOvo::ArchiveComment()
{
    if (endCentral_.CommentLength == 0)
        return {};
    if (endCentral_.ArchiveComment())
        return *endCentral_.ArchiveComment();
    TVOZEvOvoCloseAfter closeAfter(*this, &TVOZEvOvo::CloseUnlessKept);
    OpenArchive();
    if (endCentral_.CommentLength == 0)
        return {};
    if (endCentral_.ArchiveComment())
        return *endCentral_.ArchiveComment();
    return LoadArchiveComment(*stream_);
}

void TVOZEvOvo::SetArchiveComment(const std::string& text)
{
    if (text == ArchiveComment())
        return;
    endCentral_.SetComment(text);
    endCentral_.CommentChanged = true;
}

int64_t TVOZEvOvo::ArchiveSize()
{
    if (zipName_.empty())
        return 0;
    TVOZEvOvoCloseAfter closeAfter(*this, &TVOZEvOvo::CloseUnlessKept);
    OpenArchive();
    return stream_->Size();
}

// ---- Multi-disk sets -------------------------------------------------------------------

void TVOZEvOvo::DefaultGetNextDisk(int NextDisk, std::string& FName)
{
    if (MultiMode() != mmSpan) {
        FName = NumberedPart(FName, NextDisk);
        return;
    }
    TCursorGuard normal(UserInterface, TCursorKind::Normal);
    const std::string text = "Please insert disk " + std::to_string(NextDisk) + " of the multi-disk set.";
    if (UserInterface.ShowMessage("", text, TMessageButtons::OkCancel, TMessageIcon::Question) !=
        TMessageResult::Ok)
        FName.clear();
}

std::string TVOZEvOvo::NumberedPart(const std::string& anyPart, int n) const
{
    return NumberedPartName(anyPart, n, endCentral_.ThisDisk + 1,
                            [this](const std::string& name) { return ReadFileExists(name); });
}

void TVOZEvOvo::LoadPart(int n)
{
    CloseStream();
    std::string previous;
    bool asked = false;
    std::string name;
    for (;;) {
        name = zipName_;
        if (OnGetNextDisk)
            OnGetNextDisk(*this, n, name);
        // Numbered parts lie side by side: a handler that left the name as it was and
        // the file unchanged (it only confirmed) brought no other part, which is then
        // found by its number. Opening the current file again would read one part as
        // another.
        if (MultiMode() != mmSpan && name == zipName_ && platform::GetFileStampOfPath(name) == readStamp_)
            name = NumberedPart(zipName_, n);
        const bool labelFits =
            MultiMode() != mmSpan || DiskLabelFits(volumes_->ReadLabel(platform::FromNativePath(zipName_)), n);
        if (!CheckDiskLabels() || name.empty() || labelFits) {
            if (name.empty())
                throw EUserCanceled("User canceled loading new disk.");
            if (ReadFileExists(name))
                break;
            // Numbered part files cannot appear by themselves: a handler that names
            // the same missing file twice would be asked for ever. The set cannot be
            // read without it, and the error says which file it is.
            if (MultiMode() != mmSpan && asked && name == previous)
                throw EMissingPart(Format("%s is missing", name.substr(name.find_last_of('/') + 1).c_str()));
        }
        previous = name;
        asked = true;
    }
    stream_ = OpenReadStream(name, false);
    currentDisk_ = n - 1;
    readStamp_ = StampOfOpenFile();
    zipName_ = name;
}

// ---- Reading the directory -------------------------------------------------------------

std::unique_ptr<TStream> TVOZEvOvo::OpenReadStream(const std::string& nativeName, bool denyWrite)
{
    const uint32_t mode = platform::fmOpenRead | (denyWrite ? platform::fmShareDenyWrite : 0u);
    return std::make_unique<TLFNFileStream>(platform::FromNativePath(nativeName), TS_BufferStream::DefaultBufferSize,
                                            FlushFilesOnClose, mode);
}

bool TVOZEvOvo::ReadFileExists(const std::string& nativeName) const
{
    return !nativeName.empty() && FileExists(platform::FromNativePath(nativeName));
}

std::optional<platform::TFileStamp> TVOZEvOvo::StampOfOpenFile() const
{
    return stream_ ? platform::GetFileStamp(stream_->Handle()) : std::nullopt;
}

void TVOZEvOvo::ProcessMessagesAndCheckCancel()
{
    if (DoProcessMessages)
        UserInterface.Process();
    if (cancelRequested_) {
        cancelRequested_ = false;
        throw EUserCanceled(kUserAbortedOperation);
    }
}

[[noreturn]] void TVOZEvOvo::FailBadZip()
{
    CloseArchive();
    throw EBadZipFile(kNotAValidZipFile);
}

void TVOZEvOvo::FreeLists()
{
    ownedView_.reset();
    view_ = nullptr;
    master_.reset();
    selectedCount_ = 0;
    directoryRead_ = false;
    // The flag describes the directory in memory, so it goes with it.
    rebuilt_ = false;
    overlap_.Clear();
}

void TVOZEvOvo::BuildView(TZipSortMode mode)
{
    SortMode = mode;
    if (!master_)
        return;
    ownedView_.reset();
    if (mode == ByNone) {
        view_ = master_.get();
        return;
    }
    ownedView_ = BuildSortedView(*master_, mode);
    view_ = ownedView_.get();
}

void TVOZEvOvo::OpenArchive()
{
    // A kept stream is only good while the name still leads to the file it has open,
    // unchanged: a file rewritten in place or replaced by another one is read afresh
    // through a new stream, never through bytes buffered from the old one.
    if (stream_ && readStamp_ && platform::GetFileStampOfPath(zipName_) != readStamp_)
        stream_.reset();
    if (!stream_)
        stream_ = OpenArchiveStream();
    if (directoryRead_ && readStamp_ == StampOfOpenFile())
        return;
    ReadDirectoryFromStream();
}

std::unique_ptr<TStream> TVOZEvOvo::OpenArchiveStream()
{
    byteSplit_ = false;
    const auto exists = [this](const std::string& name) { return ReadFileExists(name); };
    const std::vector<std::string> pieces = BytePieces(zipName_, exists);
    if (pieces.empty())
        return OpenReadStream(zipName_, true);
    // Numbered blocks of a multi-disk set also end in .001, .002 ...; their last block
    // holds the whole end record and says it is not the first disk. A byte split's last
    // piece ends a plain archive, or holds only the end of its end record.
    {
        auto last = OpenReadStream(pieces.back(), false);
        TEndCentral end;
        if (end.Locate(*last) && end.ThisDisk != 0)
            return OpenReadStream(zipName_, true);
    }
    std::vector<std::unique_ptr<TStream>> streams;
    for (const std::string& piece : pieces)
        streams.push_back(OpenReadStream(piece, piece == pieces.front()));
    byteSplit_ = true;
    zipName_ = pieces.front();
    return std::make_unique<TPieceStream>(std::move(streams));
}

bool TVOZEvOvo::SwitchToLastPart()
{
    const std::string last = LastPartBeside(zipName_, [this](const std::string& name) { return ReadFileExists(name); });
    if (last.empty() || byteSplit_)
        return false;
    auto stream = OpenReadStream(last, true);
    if (!EndRecordUsable(*stream, false))
        return false;
    stream_ = std::move(stream);
    zipName_ = last;
    readStamp_ = StampOfOpenFile();
    return true;
}

// Locates the end record and checks that its numbers can describe an archive. An
// offset of 2 GiB or more past the end of this part is what a reader with signed
// offsets saw as negative: no end record. A smaller offset past the end is read as
// given; the headers are not found there and the entries are rebuilt by scanning.
// (The directory's size is not checked: a directory cut short is still worth reading
// up to the cut, and the scan completes it.)
bool TVOZEvOvo::EndRecordUsable(TStream& stream, bool isCopy)
{
    if (!endCentral_.Locate(stream, isCopy ? TDirectoryPlace::AtStart : TDirectoryPlace::AsRecorded))
        return false;
    const TEndCentral& end = endCentral_;
    // A Zip64 locator whose record is missing or lies leaves the saturated classic
    // values, which cannot place the directory.
    if (end.Zip64 == TZip64EndState::Broken && NeedsZip64End(end))
        return false;
    if (end.ThisDisk > 999 || end.CentralDisk > 999 || end.ThisDisk < end.CentralDisk)
        return false;
    // A directory copy holds the directory at its start, whatever the offset says.
    if (!isCopy && end.CentralDisk == end.ThisDisk) {
        if (static_cast<int64_t>(end.CentralOffset) > stream.Size() && end.CentralOffset >= 0x80000000u)
            return false;
    }
    return true;
}

void TVOZEvOvo::ReadDirectoryFromStream()
{
    readStamp_ = StampOfOpenFile();
    FreeLists();
    // Scanning describes the read in progress: a new read starts from the directory.
    scanning_ = false;
    sharedHeaderClaim_ = {};

    // An archive whose end record is missing may be the first volume of a set with a
    // copy of the directory beside it.
    std::unique_ptr<TStream> copy;
    bool found = EndRecordUsable(*stream_, false);
    // A part of a split set other than the last: the set is read from its last part.
    if (!found)
        found = SwitchToLastPart();
    if (!found) {
        const std::string copyName = ChangeFileExt(zipName_, ".zfc");
        if (ReadFileExists(copyName)) {
            copy = OpenReadStream(copyName, false);
            if (EndRecordUsable(*copy, true))
                found = true;
            else
                copy.reset();
        }
    }
    const bool fromCopy = copy != nullptr;
    TStream* directory = fromCopy ? copy.get() : stream_.get();

    if (found) {
        currentDisk_ = fromCopy ? 0 : endCentral_.ThisDisk;
        if (endCentral_.ThisDisk == 0)
            SetMultiMode(mmNone);
        else
            SetMultiMode(volumes_->IsRemovable(platform::FromNativePath(zipName_)) ? mmSpan : mmBlocks);
        // The count is 16 bits and wraps to 0 at 65,536 entries: a directory that
        // takes room is read whatever the count says (its headers are counted as
        // they are walked).
        if (endCentral_.TotalEntries != 0 || endCentral_.CentralSize != 0) {
            if (!fromCopy && MultiMode() != mmNone && endCentral_.CentralDisk != currentDisk_) {
                LoadPart(endCentral_.CentralDisk + 1);
                directory = stream_.get();
            }
            directory->SetPosition(fromCopy ? 0 : endCentral_.CentralOffset);
        }
    } else {
        if (!repair_) {
            if (OnInCompleteZip)
                OnInCompleteZip(*this, IncompleteZipMode);
            if (IncompleteZipMode == izAssumeNotAZip)
                throw ENotAZipFile(kNotAValidZipFile);
            if (IncompleteZipMode == izAssumeMulti)
                throw EIncompleteZip("Incomplete Zip File");
        }
        if (!RebuildByScanning())
            FailBadZip();
        directory = stream_.get();
    }

    if (!master_)
        master_ = std::make_unique<TSortedZip>(dupError, true);
    // A single file's directory is read into memory in one go (up to a bound), so
    // that reading a header costs no system call.
    std::unique_ptr<TStream> window;
    if (found && !fromCopy && endCentral_.ThisDisk == 0 && !scanning_)
        window = ReadTail(*stream_);
    if (window)
        directory = window.get();
    ReadCentralHeaders(directory, fromCopy);
    CheckOverlap();

    // The part holding the archive comment may not be at hand later: read it now.
    if ((endCentral_.ThisDisk != 0 || fromCopy) && endCentral_.HasComment()) {
        if (!fromCopy && currentDisk_ != endCentral_.ThisDisk)
            LoadPart(endCentral_.ThisDisk + 1);
        LoadArchiveComment(fromCopy ? *copy : *stream_);
    }
    diskCount_ = endCentral_.ThisDisk + 1;
    currentDisk_ = fromCopy ? 0 : endCentral_.ThisDisk;
    BuildView(SortMode);
    directoryRead_ = true;
}

std::unique_ptr<TStream> TVOZEvOvo::ReadTail(TStream& stream)
{
    const int64_t start = stream.Position();
    const int64_t length = stream.Size() - start;
    if (length <= 0 || length > kDirectoryInMemoryLimit)
        return nullptr;
    std::vector<uint8_t> bytes(static_cast<size_t>(length));
    int64_t got = 0;
    while (got < length) {
        const int64_t n = stream.Read(bytes.data() + got, length - got);
        if (n <= 0)
            break;
        got += n;
    }
    bytes.resize(static_cast<size_t>(got));
    stream.SetPosition(start);
    auto window = std::make_unique<TOffsetMemoryStream>(start, std::move(bytes));
    window->SetPosition(start);
    return window;
}

// Reads the central headers into the master list. Returns when the list is complete;
// raises when the archive cannot be read (the component is then closed).
bool TVOZEvOvo::ReadCentralHeaders(TStream*& directory, bool fromCopy)
{
    // Comments of a multi-disk set (or read from a directory copy) are loaded with
    // the headers, since that file may not be at hand later.
    const bool loadComments = endCentral_.ThisDisk != 0 || fromCopy;
    TNextDiskFunc nextPart = [this](TStream*& s) {
        // A header cannot continue past the last part.
        if (currentDisk_ + 1 > endCentral_.ThisDisk)
            return false;
        LoadPart(currentDisk_ + 2);
        s = stream_.get();
        return true;
    };

    for (;;) {
        // One pass over the headers; a rebuild by scanning starts a new pass.
        bool restart = false;
        TMasterListBuilder builder;
        // The header read last and the extra field length it claimed: when the next
        // header is not where that length says, the extra field was not really there.
        TZipHeaderInfo* pendingEntry = nullptr;
        uint16_t pendingExtra = 0;
        std::unique_ptr<TZipHeaderInfo> dropped;
        std::unordered_set<const TZipHeaderInfo*> completed;
        const uint64_t headerCount = scanning_ ? static_cast<uint64_t>(master_->Count()) : endCentral_.TotalEntries;
        // Writers of more than 65535 entries leave a count that wrapped or saturated;
        // headers that still follow inside the declared directory are read too.
        const bool mayReadOn = !scanning_ && !fromCopy && endCentral_.ThisDisk == 0;
        const int64_t directoryEnd = static_cast<int64_t>(endCentral_.CentralOffset + endCentral_.CentralSize);
        // A large directory takes a while: the window repaints meanwhile, and a cancel
        // ends the read. The clock is looked at every 256 headers read or tried, so a
        // small directory gives no turn at all.
        TTurnPacer turns;

        for (uint64_t i = 0;; ++i) {
            const bool beyondCount = i >= headerCount;
            if (beyondCount && !mayReadOn)
                break;
            if (i % 256 == 255 && turns.Due())
                ProcessMessagesAndCheckCancel();
            auto entry = std::make_unique<TZipHeaderInfo>();
            entry->SetOemNames(OEMConvert);
            entry->SetNameEncoding(nameEncoding_);
            const TNextDiskFunc& next =
                (!scanning_ && !fromCopy && MultiMode() != mmNone && !beyondCount) ? nextPart : TNextDiskFunc{};
            bool ok = entry->LoadCentral(directory, next);
            if (!ok && pendingExtra != 0 && !beyondCount) {
                pendingEntry->CentralExtraLength = 0;
                pendingEntry->CentralExtra.clear();
                directory->Seek(-static_cast<int64_t>(pendingExtra), soCurrent);
                ok = entry->LoadCentral(directory, next);
            }
            pendingExtra = 0;
            pendingEntry = nullptr;

            // Past the count, only headers inside the declared directory are taken.
            if (ok && beyondCount &&
                static_cast<int64_t>(entry->CentralHeaderOffset) + static_cast<int64_t>(kCentralHeaderSize) >
                    directoryEnd)
                break;
            if (!ok) {
                if (scanning_ || beyondCount)
                    break;  // the scanned list stands
                if (MultiMode() != mmNone || !RebuildByScanning())
                    FailBadZip();
                directory = stream_.get();
                restart = true;
                break;
            }

            // The extra field is kept with the entry; a short read (a length that lies)
            // still leaves the position where the length says, for the check below. Its
            // Zip64 values come first: the local header offset they give places the entry.
            const int64_t extraStart = directory->Position();
            entry->CentralExtra = ReadBytes(*directory, entry->CentralExtraLength);
            directory->SetPosition(extraStart + entry->CentralExtraLength);
            ApplyZip64Central(*entry, entry->CentralExtra);

            TZipHeaderInfo* read = entry.get();
            if (scanning_) {
                // Each scanned entry takes the central data of the first header that
                // points at it; a later header claiming the same local header would
                // put its name on another entry's data.
                int index = 0;
                if (master_->Find(entry.get(), index) && completed.insert(master_->Get(index)).second) {
                    TZipHeaderInfo* scanned = master_->Get(index);
                    const uint64_t localOffset = scanned->LocalHeaderOffset;
                    scanned->Assign(*entry);
                    scanned->LocalHeaderOffset = localOffset;
                    read = scanned;
                }
                dropped = std::move(entry);
            } else if (!builder.Add(entry)) {
                // Two entries claim the same local header: the directory cannot be
                // trusted.
                if (beyondCount)
                    break;
                sharedHeaderClaim_ = {std::max<uint64_t>(endCentral_.TotalEntries, uint64_t(i) + 1),
                                      entry->DiskStart, entry->LocalHeaderOffset};
                if (!RebuildByScanning())
                    FailBadZip();
                directory = stream_.get();
                restart = true;
                break;
            }

            UseUnicodePath(*read);
            if (loadComments && read->CommentLength != 0 && read != dropped.get())
                read->SetLoadedComment(CommentFromHeader(*read, ReadText(*directory, read->CommentLength)));
            else if (read->CommentLength != 0)
                directory->Seek(read->CommentLength, soCurrent);
            if (read->CentralExtraLength != 0) {
                pendingExtra = read->CentralExtraLength;
                pendingEntry = read;
            }
        }
        if (restart)
            continue;
        if (!scanning_)
            builder.MoveInto(*master_);
        return true;
    }
}

// Sharing bytes between entries is how an archive is built to expand far beyond its
// size; no sound writer does it. The verdict is taken on the list as it now stands, so
// that also the central sizes a rebuilt list took over are checked.
void TVOZEvOvo::CheckOverlap()
{
    overlap_ = CheckEntrySpans(*master_);
    JudgeSharedHeaderClaim(*master_, sharedHeaderClaim_, overlap_);
    sharedHeaderClaim_ = {};
    if (overlap_.Found() && !ListOverlapping) {
        CloseArchive();
        throw EOverlappingEntries();
    }
}

bool TVOZEvOvo::RebuildByScanning()
{
    if (scanDone_)
        return false;
    scanDone_ = true;
    scanning_ = true;
    FreeLists();
    rebuilt_ = true;
    master_ = std::make_unique<TSortedZip>(dupError, true);
    const TNameCodec names{OEMConvert, nameEncoding_};
    const bool found = ScanLocalHeaders(*stream_, ScanStartFor(zipName_), names, *master_,
                                        [this] { ProcessMessagesAndCheckCancel(); });
    if (!found)
        return false;
    endCentral_.ThisDisk = 0;
    currentDisk_ = 0;
    endCentral_.CentralOffset = static_cast<uint64_t>(stream_->Position());
    endCentral_.TotalEntries = static_cast<uint64_t>(master_->Count());
    diskCount_ = 1;
    SetMultiMode(mmNone);
    return true;
}

std::string TVOZEvOvo::LoadEntryComment(TStream& stream, TZipHeaderInfo& entry)
{
    TPositionKeeper keep(stream);
    stream.SetPosition(entry.CentralHeaderOffset);
    uint8_t header[kCentralHeaderSize];
    stream.ReadBuffer(header, sizeof header);
    if (GetU32(header) != kCentralHeaderSignature)
        throw EBadZipFile(kNotAValidZipFile);
    // The name length as stored; the extra length as the entry now knows it (a
    // repaired entry has none).
    stream.Seek(static_cast<int64_t>(GetU16(header + 28)) + entry.CentralExtraLength, soCurrent);
    entry.SetLoadedComment(CommentFromHeader(entry, ReadText(stream, entry.CommentLength)));
    return *entry.Comment();
}

std::string TVOZEvOvo::LoadArchiveComment(TStream& stream)
{
    TPositionKeeper keep(stream);
    stream.SetPosition(endCentral_.CommentOffset);
    endCentral_.SetLoadedComment(ReadText(stream, endCentral_.CommentLength));
    return *endCentral_.ArchiveComment();
}

}  // namespace quiba
