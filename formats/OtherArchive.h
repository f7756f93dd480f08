#pragma once
// TOtherArchive: an archive of another format (tar, 7z, rar, iso, cpio, ar, cab, lha,
// xar, a lone compressed file), read only. It lists the entries when opened, tests them
// by reading every byte through, and extracts selected entries under the same rules as
// the zip engine: nothing is written outside the destination, symbolic links leading
// out are extracted as files holding their target, hard links are copies of a file
// already extracted below the destination, device nodes, FIFOs and sockets are never
// made, set-user-ID, set-group-ID and sticky bits only on request, the overwrite modes
// and the free-space check of the zip engine, and a warning before an extraction that
// expands the archive suspiciously far.
//
// Events follow the zip engine's style: std::function members with the component as
// Sender, per-entry problems through events, errors that end a run as exceptions
// (EArchiveUnreadable, EArchiveDamaged, EUserCanceled, ENotEnoughRoom).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OtherEntry.h"
#include "format/ZipTypes.h"
#include "platform/VolumeProvider.h"

namespace quiba::formats {

class TArchiveReader;

// An extraction bigger than this that also expands the archive more than
// kSuspiciousExpansion times is announced before it starts (OnHighExpansion): text and
// tar compress well, but not a thousandfold and into gigabytes.
inline constexpr uint64_t kExpansionWarningSize = 256ull << 20;
inline constexpr uint64_t kSuspiciousExpansion = 100;

struct TOtherExtractSettings {
    std::string DestDir;  // native path; made when missing
    std::string RootDir;  // a stored folder ("a/b") taken off the front of the paths
    bool RecreateDirs = true;
    TUZOverwriteMode OverwriteMode = Prompt;
    bool KeepSpecialBits = false;
    // Extracting into a private folder whose contents are then stored in a zip: symbolic
    // links are made whatever their target, after every other entry, so that no entry is
    // written through one (they are stored, never followed); files stay readable and
    // folders open to their owner, so that they can be read and removed afterwards.
    // Off: a link is made only when it stays inside the destination.
    bool Staging = false;
};

class TOtherArchive {
public:
    explicit TOtherArchive(platform::TVolumeProvider& volumes);
    ~TOtherArchive();
    TOtherArchive(const TOtherArchive&) = delete;
    TOtherArchive& operator=(const TOtherArchive&) = delete;

    // Whether the file's content is an archive this component reads: false for a zip
    // archive (the engine's) and for what libarchive does not recognise.
    static bool Recognises(const std::string& path);

    // Opens the archive (the whole set for a multi-volume rar) and reads its listing.
    // Raises EArchiveUnreadable when the file is no archive libarchive can read. An
    // archive damaged after some entries opens with those; Damage() then says why.
    void Open(const std::string& path);
    const std::string& Path() const { return path_; }
    const std::vector<std::string>& Volumes() const { return volumes_; }
    // "tar.xz", "7z", "rar", "iso", "gz" ...
    const std::string& FormatLabel() const { return label_; }
    const std::vector<TOtherEntry>& Entries() const { return entries_; }
    // Empty when the listing read to the archive's end.
    const std::string& Damage() const { return damage_; }
    // What encrypted entries of this archive are encrypted with, for the user.
    const std::string& EncryptionName() const { return encryption_; }
    uint64_t ArchiveBytes() const { return archiveBytes_; }

    // Handed to libarchive for the formats it can decrypt.
    std::string Password;

    // ---- Runs -------------------------------------------------------------------------
    // selected: one flag per entry; empty selects every entry.
    // Reads the data of the selected entries through; each verdict comes through
    // OnTestVerdict. Returns how many failed. Raises EArchiveDamaged when the archive
    // cannot be read to its end (the verdicts before the damage are given).
    int Test(const std::vector<bool>& selected = {});
    // Extracts the selected entries below Settings.DestDir. Returns how many were
    // written. Raises ENotEnoughRoom (nothing written) and EArchiveDamaged like Test.
    int Extract(const std::vector<bool>& selected = {});
    TOtherExtractSettings Settings;

    // Asked between blocks; Cancel() from it (or another thread) ends the run with
    // EUserCanceled.
    std::function<void()> ProcessMessages;
    void Cancel() { cancel_ = true; }

    // ---- Events -----------------------------------------------------------------------
    std::function<void(TOtherArchive& Sender, int Index)> OnStartEntry;
    std::function<void(TOtherArchive& Sender, int Index)> OnEndEntry;
    std::function<void(TOtherArchive& Sender, int Percent)> OnTotalPercentDone;
    std::function<void(TOtherArchive& Sender, int Index, bool Good, const std::string& Failure)> OnTestVerdict;
    // An entry that could not be extracted (damaged data, encrypted, a hard link whose
    // file is not there, a file that cannot be created).
    std::function<void(TOtherArchive& Sender, int Index, const std::string& Text)> OnEntryFailed;
    // An entry not made by rule (a device node, FIFO or socket): the run goes on.
    std::function<void(TOtherArchive& Sender, int Index, const std::string& Text)> OnWarning;
    std::function<void(TOtherArchive& Sender, bool& Overwrite, int Index)> OnPromptForOverwrite;
    std::function<void(TOtherArchive& Sender, TSkipReason Reason, int Index)> OnSkippingFile;
    std::function<void(TOtherArchive& Sender, int Index, const std::string& Target)> OnUnsafeLink;
    std::function<void(TOtherArchive& Sender, uint64_t Needed, uint64_t Free, const std::string& Folder,
                       bool& Anyway)>
        OnNotEnoughRoom;
    // Size: what the extraction writes; Packed: the archive's bytes. GoOn starts true.
    std::function<void(TOtherArchive& Sender, uint64_t Size, uint64_t Packed, bool& GoOn)> OnHighExpansion;

    // Helpers for the runs (see OtherExtraction.h); public for it, not for callers.
    void CheckCancel();
    // count more bytes of the run's data were read.
    void AddProgress(uint64_t count);
    // "encrypted with 7-Zip AES-256, which Quiba cannot decrypt"
    std::string EncryptedEntryText() const;

private:
    std::unique_ptr<TArchiveReader> Reopen() const;
    void ReadListing();
    uint64_t SelectedBytes(const std::vector<bool>& selected) const;
    void BeginRun(const std::vector<bool>& selected);
    bool TestEntry(TArchiveReader& reader, int index, std::string& failure);
    // Reads the archive again from its start and hands each selected entry to visit
    // with the reader at its data (OnStartEntry first); the others are passed over.
    // Returns why the archive could not be read to its end, empty when it was.
    std::string VisitSelected(const std::vector<bool>& selected,
                              const std::function<void(TArchiveReader&, int)>& visit);
    void CheckExpansion(uint64_t needed);
    void Progress(uint64_t done);

    platform::TVolumeProvider& volumeProvider_;
    std::string path_;
    std::vector<std::string> volumes_;
    std::string label_;
    std::string damage_;
    std::string encryption_;
    std::vector<TOtherEntry> entries_;
    uint64_t archiveBytes_ = 0;
    bool cancel_ = false;
    uint64_t runTotal_ = 0;
    uint64_t progressDone_ = 0;
    int lastPercent_ = -1;
};

// Whether entry index is selected ("empty selects every entry").
bool IsSelected(const std::vector<bool>& selected, size_t index);

}  // namespace quiba::formats
