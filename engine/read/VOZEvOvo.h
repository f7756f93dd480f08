#pragma once
// TVOZEvOvo: the archive object of the reading engine. It holds the archive's name and
// settings, reads the archive's directory into memory (also for archives with a
// program in front, multi-disk sets and damaged archives), answers the per-entry
// queries and reports through events. The writer TVUDEvu derives from it.
//
// Paths held by the component (ZipName, DestDir) are native paths. Stored names and
// RootDir use "\" as in the archive's directory.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/DosDateTime.h"
#include "format/EndCentral.h"
#include "format/SortedZip.h"
#include "base/Stream.h"
#include "read/OverlapCheck.h"
#include "read/UserInterfaceHooks.h"
#include "format/ZipHeaderInfo.h"
#include "format/ZipTypes.h"
#include "platform/FileStamp.h"
#include "platform/NameEncoding.h"
#include "platform/VolumeProvider.h"

namespace quiba {

class TVOZEvOvo {
public:
    static constexpr int kThisVersion = 223;

    // Events. Sender is the component; reference parameters answer back.
    using TStartUnZipInfoEvent = std::function<void(TVOZEvOvo& Sender, int NumFiles, int64_t TotalBytes, bool& StopNow)>;
    using TPercentEvent = std::function<void(TVOZEvOvo& Sender, int Percent)>;
    using TStartUnZipEvent = std::function<void(TVOZEvOvo& Sender, int FileIndex, std::string& FName, bool& Skip)>;
    using TEndUnZipEvent = std::function<void(TVOZEvOvo& Sender, int FileIndex, const std::string& FName)>;
    using TPromptForOverwriteEvent =
        std::function<void(TVOZEvOvo& Sender, bool& OverWriteIt, int FileIndex, std::string& FName)>;
    using TSkippingFileEvent = std::function<void(TVOZEvOvo& Sender, TSkipReason Reason, const std::string& FName,
                                                  int FileIndex, bool& Retry)>;
    using TBadPasswordEvent = std::function<void(TVOZEvOvo& Sender, int FileIndex, std::string& NewPassword)>;
    using TBadCRCEvent = std::function<void(TVOZEvOvo& Sender, uint32_t CalcCRC, uint32_t StoredCRC, int FileIndex)>;
    using TInCompleteZipEvent = std::function<void(TVOZEvOvo& Sender, TIncompleteZipMode& IncompleteMode)>;
    using TGetNextDiskEvent = std::function<void(TVOZEvOvo& Sender, int NextDisk, std::string& FName)>;
    using TUnZipCompleteEvent = std::function<void(TVOZEvOvo& Sender, int FileCount)>;
    using TDecryptEvent =
        std::function<void(TVOZEvOvo& Sender, uint8_t* buffer, int length, const std::string& Password)>;
    using TNotEnoughRoomEvent = std::function<void(TVOZEvOvo& Sender, uint64_t Needed, uint64_t Free,
                                                   const std::string& Folder, bool& ExtractAnyway)>;
    using TUnsafeLinkEvent = std::function<void(TVOZEvOvo& Sender, int FileIndex, const std::string& FName,
                                                const std::string& Target)>;

    TVOZEvOvo();
    virtual ~TVOZEvOvo();
    TVOZEvOvo(const TVOZEvOvo&) = delete;
    TVOZEvOvo& operator=(const TVOZEvOvo&) = delete;

    // ---- Published properties -------------------------------------------------------
    int ThisVersion() const { return kThisVersion; }
    void SetThisVersion(int) {}  // always reads 223

    const std::string& ZipName() const { return zipName_; }
    // A name ending in "?" asks for the file with the open-file hook first (cancel:
    // EUserCanceled). A different name closes the archive and forgets its directory;
    // nothing is read here.
    void SetZipName(const std::string& value);

    const std::string& DestDir() const { return destDir_; }
    // "?" asks with the folder picker hook (cancel: EUserCanceled). Stored without a
    // trailing separator.
    void SetDestDir(const std::string& value);

    const std::string& RootDir() const { return rootDir_; }
    // Empty stays empty; otherwise stored with a trailing "\".
    void SetRootDir(const std::string& value);

    // Takes effect at the next directory read (or SortEntries).
    TZipSortMode SortMode = ByNone;
    bool RecreateDirs = false;
    TUZOverwriteMode OverwriteMode = Prompt;
    std::vector<std::string> FilesList;
    bool DoAll = false;
    TIncompleteZipMode IncompleteZipMode = izAssumeMulti;
    bool KeepZipOpen = false;
    bool DoProcessMessages = true;
    bool RetainAttributes = true;
    bool ReplaceReadOnly = false;
    bool FlushFilesOnClose = false;
    bool OEMConvert = true;
    // The code page of names with neither flag bit 11 nor a fitting Unicode path block
    // (CP437 unless the user chose another). A new choice makes the next read of the
    // directory read the names again; the archive itself never changes.
    platform::TNameEncoding NameEncoding() const { return nameEncoding_; }
    void SetNameEncoding(platform::TNameEncoding value);
    // Extraction keeps the set-user-ID, set-group-ID and sticky bits of entries made on
    // Unix (with RetainAttributes); otherwise they are dropped, as they hand out
    // privileges.
    bool KeepSpecialBits = false;
    // An archive whose entries overlap (EOverlappingEntries) is read all the same, for
    // listing: its overlapping entries are refused by extraction and tests, and the
    // writer changes nothing in it.
    bool ListOverlapping = false;
    // Threads that compress files while adding and decode entries while testing or
    // extracting: 0 for one per core. Archives and events are the same for any count.
    unsigned Workers = 0;

    // Password for encrypted entries.
    std::string Password;

    // ---- Events ----------------------------------------------------------------------
    TStartUnZipInfoEvent OnStartUnZipInfo;
    TPercentEvent OnFilePercentDone;
    TPercentEvent OnTotalPercentDone;
    TStartUnZipEvent OnStartUnZip;
    TEndUnZipEvent OnEndUnZip;
    TPromptForOverwriteEvent OnPromptForOverwrite;
    TSkippingFileEvent OnSkippingFile;
    TBadPasswordEvent OnBadPassword;
    TBadCRCEvent OnBadCRC;
    TInCompleteZipEvent OnInCompleteZip;
    // Installed at creation with the default behaviour (DefaultGetNextDisk).
    TGetNextDiskEvent OnGetNextDisk;
    TUnZipCompleteEvent OnUnZipComplete;
    TDecryptEvent OnDecrypt;
    // Asked before an extraction writes anything when the entries it takes need more
    // bytes than the destination's volume has free (Needed: their uncompressed sizes
    // added up; Folder: the destination, native). ExtractAnyway starts false; left
    // false, or without a handler, the run ends with ENotEnoughRoom.
    TNotEnoughRoomEvent OnNotEnoughRoom;
    // A link entry whose target, resolved from the link's place, leads outside the
    // destination: it was extracted as a regular file holding Target (FName, native).
    TUnsafeLinkEvent OnUnsafeLink;

    // ---- Environment -----------------------------------------------------------------
    // Dialogs, message boxes, cursor and message processing (see UserInterfaceHooks.h).
    TUserInterfaceHooks UserInterface;
    // Removable volumes and labels; the running system's unless a test installs another.
    platform::TVolumeProvider& VolumeProvider() const { return *volumes_; }
    void SetVolumeProvider(platform::TVolumeProvider& provider) { volumes_ = &provider; }

    // ---- Operations ------------------------------------------------------------------
    void ReadDirectory();
    void CloseArchive();
    void Cancel() { cancelRequested_ = true; }
    // Clears a pending cancel request and tells whether there was one.
    bool TakeCancelRequest()
    {
        const bool requested = cancelRequested_;
        cancelRequested_ = false;
        return requested;
    }
    // Copies the settings and the event handlers (not OnDecrypt, FlushFilesOnClose,
    // OEMConvert or NameEncoding).
    virtual void Assign(const TVOZEvOvo& other);
    void SortEntries(TZipSortMode mode);

    // ---- Extraction (ExtractionRun.h) ----------------------------------------------
    // Extracts below DestDir every entry with DoAll; otherwise the selected entries
    // (EntrySelected) when there are any, else the entries FilesList chooses. Returns
    // how many were extracted (good CRC, plus directory entries). FilesList and the
    // selection are empty afterwards.
    int Extract();
    // Tests entry index of the current view without writing anything. The verdict is
    // kept in the entry (TestState) and answered from there until the directory is
    // read again.
    bool TestEntry(int index);
    // Tests in one run, without writing anything, the entries Extract would take
    // (folders included). Each verdict is kept as TestEntry keeps it, and tested is
    // told it, entry by entry in view order: good or not, and the message of an error
    // that ended the entry's test (empty when the data decided). Such an error fails
    // that entry and the run goes on; a cancel ends it (EUserCanceled). Entries with a
    // verdict already are reported without being read. Returns the number of good
    // entries.
    using TEntryTestedFunc = std::function<void(int index, bool good, const std::string& failure)>;
    int TestEntries(const TEntryTestedFunc& tested);

    // ---- Queries (indexes are positions in the current view) --------------------------
    // The entries of the current view: none while a read or a scan is still building
    // the list, so that a count and the entries it indexes always agree.
    int EntryCount() const { return view_ ? view_->Count() : 0; }
    std::string EntryName(int index) const;
    std::string EntryPath(int index) const;
    std::string EntryFullName(int index) const;
    TDateTime EntryDateTime(int index) const;
    uint64_t EntryPackedSize(int index) const;
    uint64_t EntrySize(int index) const;
    uint32_t EntryAttributes(int index) const;
    // The Unix mode (type and permission bits) of an entry made on Unix; 0 for others.
    uint32_t EntryUnixMode(int index) const;
    bool EntryEncrypted(int index) const;
    // The compression method's name ("Deflated", "AES-256 BZip2", ...).
    std::string EntryMethod(int index) const;
    // Loaded from the archive the first time it is asked for.
    std::string EntryComment(int index);
    void SetEntryComment(int index, const std::string& text);
    bool EntrySelected(int index) const;
    void SetEntrySelected(int index, bool selected);
    int SelectedCount() const { return selectedCount_; }
    std::string ArchiveComment();
    void SetArchiveComment(const std::string& text);
    bool HasArchiveComment() const { return endCentral_.CommentLength != 0; }
    // The archive file's size (0 when ZipName is empty).
    int64_t ArchiveSize();

    // ---- State -----------------------------------------------------------------------
    int DiskCount() const { return diskCount_; }
    int CurrentDisk() const { return currentDisk_; }
    // True when the archive is read from the pieces of a byte split (name.zip.001,
    // name.zip.002 ...) as one file; ZipName is then the first piece.
    bool ByteSplit() const { return byteSplit_; }
    // True when the directory in memory was rebuilt from the local headers.
    bool Rebuilt() const { return rebuilt_; }
    // True when the directory in memory has entries that overlap (only ever read with
    // ListOverlapping on); EntryOverlaps tells which.
    bool EntriesOverlap() const { return overlap_.Found(); }
    bool EntryOverlaps(int index) const { return overlap_.Overlaps(EntryAt(index)); }
    bool Busy() const { return busy_; }
    const TEndCentral& EndCentral() const { return endCentral_; }
    // The last error an extraction reported in a message box.
    std::string LastErrorMessage;

    // Overridable so that the writer can map them onto its own multi-volume settings.
    virtual TMultiMode MultiMode() const { return multiMode_; }
    virtual void SetMultiMode(TMultiMode mode) { multiMode_ = mode; }
    virtual bool CheckDiskLabels() const { return checkDiskLabels_; }
    virtual void SetCheckDiskLabels(bool on) { checkDiskLabels_ = on; }

    // The behaviour OnGetNextDisk has unless the program replaces it: numbered part
    // files for blocks (name.001 ..., or Info-ZIP's name.z01 ... name.zip), a "Please
    // insert disk" question for spanned disks.
    void DefaultGetNextDisk(int NextDisk, std::string& FName);

protected:
    friend class TExtractionRun;

    // One extraction or test run over the entries chosen as Extract says, or over entry
    // only (not -1); tested hears each tested entry's verdict. Answers how many entries
    // were extracted or passed. Defined beside the run (ExtractionRun.cpp), so that the
    // component does not include the run that reaches into it.
    int RunExtraction(bool testing, int only, const TEntryTestedFunc& tested = {});

    // Opens a file for reading (the archive, a part of a set, a directory copy file).
    // Tests and the fuzz target override it to read from memory.
    virtual std::unique_ptr<TStream> OpenReadStream(const std::string& nativeName, bool denyWrite);
    virtual bool ReadFileExists(const std::string& nativeName) const;

    // Opens the archive when it is not open and (re)reads the directory unless it
    // is in memory and the file has not changed since.
    void OpenArchive();
    void CloseStream() { stream_.reset(); }
    void CloseUnlessKept()
    {
        if (!KeepZipOpen)
            CloseStream();
    }
    // Loads part n (1-based) of a multi-disk set and makes it the open stream.
    void LoadPart(int n);
    // The file of part n of a set of numbered part files, named after any one of them.
    std::string NumberedPart(const std::string& anyPart, int n) const;

    TSortedZip& View() const { return *view_; }
    TZipHeaderInfo& EntryAt(int index) const;
    void CheckIndex(int index) const;
    // Raises EUserCanceled when a cancel was requested (after letting the user
    // interface run, when DoProcessMessages is on).
    void ProcessMessagesAndCheckCancel();

    std::unique_ptr<TStream> stream_;
    std::unique_ptr<TSortedZip> master_;
    std::unique_ptr<TSortedZip> ownedView_;  // the view when it is not the master list
    TSortedZip* view_ = nullptr;
    TEndCentral endCentral_;
    // The entry being extracted (a copy of a list entry).
    TZipHeaderInfo workingRecord_;
    std::optional<platform::TFileStamp> readStamp_;
    bool directoryRead_ = false;
    int diskCount_ = 1;
    int currentDisk_ = 0;
    bool cancelRequested_ = false;
    bool busy_ = false;
    int selectedCount_ = 0;
    bool rebuilt_ = false;
    // Set by the writer's repair: a missing directory is rebuilt by scanning.
    bool repair_ = false;
    // Set while a directory rebuilt by scanning is completed from the central headers.
    bool scanning_ = false;
    // The scan runs once per archive: a second request fails.
    bool scanDone_ = false;
    bool byteSplit_ = false;
    // The entries of the directory in memory that overlap others.
    TOverlapVerdict overlap_;
    // Two central records named one local header (kept across the rebuild that follows).
    TSharedHeaderClaim sharedHeaderClaim_;

    // Read a comment from stream into the directory in memory, without checking the
    // file again (the writer loads them all before a run).
    std::string LoadEntryComment(TStream& stream, TZipHeaderInfo& entry);
    std::string LoadArchiveComment(TStream& stream);

private:
    void FreeLists();
    void BuildView(TZipSortMode mode);
    void ReadDirectoryFromStream();
    bool EndRecordUsable(TStream& stream, bool isCopy);
    // The archive's stream: the pieces of a byte split as one, else the file itself.
    std::unique_ptr<TStream> OpenArchiveStream();
    // Opens the last part of the split set ZipName is a part of instead, when it lies
    // beside it with a usable end record (the set is read from its last part); false,
    // and nothing changed, when there is none.
    bool SwitchToLastPart();
    bool ReadCentralHeaders(TStream*& stream, bool fromCopy);
    // The rest of the stream from its position, in memory; none when it is empty or
    // larger than kDirectoryInMemoryLimit.
    static std::unique_ptr<TStream> ReadTail(TStream& stream);
    static constexpr int64_t kDirectoryInMemoryLimit = int64_t(64) << 20;
    bool RebuildByScanning();
    // Takes the overlap verdict on the list just read; refuses an overlapping archive
    // unless ListOverlapping asks to read it for listing.
    void CheckOverlap();
    std::optional<platform::TFileStamp> StampOfOpenFile() const;
    [[noreturn]] void FailBadZip();

    std::string zipName_;
    std::string destDir_;
    std::string rootDir_;
    TMultiMode multiMode_ = mmNone;
    bool checkDiskLabels_ = true;
    std::unique_ptr<platform::TVolumeProvider> ownVolumes_;
    platform::TVolumeProvider* volumes_ = nullptr;
    platform::TNameEncoding nameEncoding_ = platform::TNameEncoding::Cp437;
};

}  // namespace quiba
