#pragma once
// TVUDEvu: the writing half of the archive engine. It is the reading component
// TVOZEvOvo plus every operation that changes an archive: adding, updating and
// freshening files, removing entries, saving changed entry paths and comments,
// repairing a damaged archive and building a self-extracting copy.
//
// Every change rebuilds the archive as a whole in a work file (UpdateRun.h): kept
// entries are copied as raw bytes, new files compressed, a new directory written, and
// the work file then replaces the archive in one rename (ArchiveCommit.h). Until then
// the old archive is untouched; a failure removes the work file.
//
// Paths given to the component (ZipName, FilesList items, TempPath) are native paths;
// stored names use "\" as in the archive's directory.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "read/VOZEvOvo.h"

namespace quiba {

enum TZipAction : uint8_t { zaUpdate, zaReplace, zaFreshen };
enum TUpdateAction : uint8_t { uaReplacing = 0, uaKeeping = 1 };

// Multi-volume settings: how an archive is split over spanned removable disks or
// numbered block files (MultiVolumeWriter.h), and whether the labels of spanned disks
// are checked when reading and written when writing.
struct TMultiZipInfo {
    // Capacity of every block file after the first, and of the first.
    int64_t BlockSize = 1457600;
    int64_t FirstBlockSize = 1457600;
    // Bytes kept free on the first spanned disk.
    int64_t SaveOnFirstDisk = 0;
    // After a run of more than one volume, write a copy of the directory (".zfc")
    // next to the first volume.
    bool SaveZipInfoOnFirstDisk = false;
    TMultiMode MultiMode = mmNone;
    bool CheckDiskLabels = true;
    // Label each spanned disk "PKBACK# 001", "PKBACK# 002" ... (removable volumes only).
    bool WriteDiskLabels = true;

    // Copies all seven settings.
    void Assign(const TMultiZipInfo& other) { *this = other; }
};

class TUpdateRun;
class TMultiVolumeWriter;
enum class TRunKind;
class TFileAdder;
class TFileListExpander;

class TVUDEvu : public TVOZEvOvo {
public:
    using TStartZipInfoEvent = std::function<void(TVUDEvu& Sender, int NumFiles, int64_t TotalBytes,
                                                  TEndCentral& EndCentralRecord, bool& StopNow)>;
    using TStartZipEvent =
        std::function<void(TVUDEvu& Sender, const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip)>;
    using TEndZipEvent = std::function<void(TVUDEvu& Sender, const std::string& FName, uint32_t UncompressedSize,
                                            uint32_t CompressedSize, uint32_t CurrentZipSize)>;
    using TFileSkipEvent = std::function<void(TVUDEvu& Sender, const std::string& FName, bool& Skip)>;
    using TFileNameEvent = std::function<void(TVUDEvu& Sender, const std::string& FName)>;
    using TZipCompleteEvent = std::function<void(TVUDEvu& Sender, int FileCount)>;
    using TUpdateEvent = std::function<void(TVUDEvu& Sender, TUpdateAction UDAction, int FileIndex)>;
    using TEncryptEvent =
        std::function<void(TVUDEvu& Sender, uint8_t* buffer, int length, const std::string& Password)>;
    using TPrepareNextDiskEvent = std::function<void(TVUDEvu& Sender, int DiskNum)>;
    using TStartSpanCopyEvent = std::function<void(TVUDEvu& Sender, const std::string& FName, int64_t FileSize)>;

    TVUDEvu() = default;
    ~TVUDEvu() override = default;

    // ---- Published properties (interlocked setters) ------------------------------------
    int PackLevel = 6;
    bool Recurse = false;
    bool Dispose = false;
    bool StorePaths() const { return storePaths_; }
    void SetStorePaths(bool on);  // off also turns StoreVolumes and RelativePaths off
    bool RelativePaths() const { return relativePaths_; }
    void SetRelativePaths(bool on);  // on also turns StorePaths and Recurse on
    bool StoreVolumes() const { return storeVolumes_; }
    void SetStoreVolumes(bool on);  // on also turns StorePaths on
    TZipAction ZipAction = zaUpdate;
    TMultiZipInfo MultiZipInfo;
    bool Store83Names = false;
    std::string TempPath;
    bool SkipIfArchiveBitNotSet = false;
    bool ResetArchiveBitOnZip = false;
    std::vector<std::string> ExcludeList;
    std::vector<std::string> NoCompressList;
    bool AddDirEntriesOnRecurse = false;

    // The reader's multi-volume mode and label check are the writer's settings; the
    // reader's own copies follow them.
    TMultiMode MultiMode() const override { return MultiZipInfo.MultiMode; }
    void SetMultiMode(TMultiMode mode) override
    {
        MultiZipInfo.MultiMode = mode;
        TVOZEvOvo::SetMultiMode(mode);
    }
    bool CheckDiskLabels() const override { return MultiZipInfo.CheckDiskLabels; }
    void SetCheckDiskLabels(bool on) override
    {
        MultiZipInfo.CheckDiskLabels = on;
        TVOZEvOvo::SetCheckDiskLabels(on);
    }

    // ---- Events ------------------------------------------------------------------------
    TStartZipInfoEvent OnStartZipInfo;
    TStartZipEvent OnStartZip;
    TEndZipEvent OnEndZip;
    TFileSkipEvent OnDisposeFile;
    TFileSkipEvent OnDeleteEntry;
    TFileNameEvent OnNoSuchFile;
    TZipCompleteEvent OnZipComplete;
    TUpdateEvent OnUpdate;
    TFileNameEvent OnRecursingFile;
    TEncryptEvent OnEncrypt;
    // Multi-volume output: a new volume was accepted (1-based number); an entry's
    // compressed data is about to be copied onto the volumes.
    TPrepareNextDiskEvent OnPrepareNextDisk;
    TStartSpanCopyEvent OnStartSpanCopy;

    // ---- Operations --------------------------------------------------------------------
    // Adds, updates or freshens the files FilesList names; returns the files added.
    int ZipFiles();
    // Removes the selected entries, or with no selection the entries FilesList matches;
    // returns how many were removed.
    int RemoveEntries();
    // Writes changed entry paths and comments (and the archive comment); then reads the
    // directory again. Does nothing when nothing changed.
    void SaveChanges();
    // Copies the sound entries of a damaged archive into a new file chosen with the
    // open-file hook; returns the entries written (0 when the user cancelled).
    int RepairArchive();
    // Writes stub followed by the archive as ZipName with the extension ".EXE", or as
    // packagePath (a native path) when one is given. The package is executable.
    void MakeSelfExtractor(const std::string& stubPath, const std::string& packagePath = std::string());
    // A new directory for entry index, written by the next SaveChanges.
    void SetEntryPath(int index, const std::string& path);
    using TVOZEvOvo::EntryPath;

    void Assign(const TVOZEvOvo& other) override;

protected:
    friend class TUpdateRun;
    friend class TFileAdder;
    friend class TFileListExpander;
    friend class TMultiVolumeWriter;

    // The archive work file is written through this stream. Tests wrap it to simulate
    // a full disk; the wrapper must pass Handle() through so the file can be synced.
    virtual std::unique_ptr<TStream> WrapOutputFile(std::unique_ptr<TStream> file) { return file; }
    // Largest archive the writer produces: the format's 32-bit limit. Tests lower it.
    virtual uint64_t ArchiveSizeLimit() const;

private:
    // One update run writing target (native path); written receives the entries the
    // new archive holds.
    int RunUpdate(TRunKind kind, const std::string& target, int* written = nullptr);

    bool storePaths_ = false;
    bool relativePaths_ = false;
    bool storeVolumes_ = false;
    // The program copied in front of a self-extractor build.
    std::string stubPath_;
};

}  // namespace quiba
