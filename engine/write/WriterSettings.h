#pragma once
// The settings of the writing component TVUDEvu that an update run reads: how files
// are compressed and chosen, what happens to existing entries and to the sources,
// where work files go and how a multi-volume archive is split. The component holds
// them as its published properties; the run (UpdateRun.h) reads them without knowing
// the component. The interlocked path settings (StorePaths, RelativePaths,
// StoreVolumes) stay with the component, which hands the run their combined rule.

#include <cstdint>
#include <string>
#include <vector>

#include "format/ZipTypes.h"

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

// How entries are encrypted when a password is set: the traditional PKWARE cipher,
// which every tool reads, or AES-256 (WinZip's format).
enum class TEncryption : uint8_t { Traditional, Aes256 };

struct TWriterSettings {
    int PackLevel = 6;
    bool Recurse = false;
    bool Dispose = false;
    TZipAction ZipAction = zaUpdate;
    TMultiZipInfo MultiZipInfo;
    bool Store83Names = false;
    std::string TempPath;
    bool SkipIfArchiveBitNotSet = false;
    bool ResetArchiveBitOnZip = false;
    std::vector<std::string> ExcludeList;
    std::vector<std::string> NoCompressList;
    bool AddDirEntriesOnRecurse = false;
    TEncryption Encryption = TEncryption::Traditional;
    // Names as old MS-DOS tools read them: CP437 where it can hold the name, entries
    // made by MS-DOS with MS-DOS attributes only. Off: a name that is not plain ASCII
    // is written in UTF-8 with flag bit 11, and entries record the Unix host and mode.
    bool DosNames = false;
    // A symbolic link becomes a link entry holding its target, rather than a copy of
    // what it points to (MS-DOS entries cannot say "link": off with DosNames).
    bool StoreSymLinks = true;
    bool StoresLinksAsLinks() const { return StoreSymLinks && !DosNames; }
};

}  // namespace quiba
