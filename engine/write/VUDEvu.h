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
#include <memory>
#include <string>

#include "read/VOZEvOvo.h"
#include "write/UpdateHost.h"
#include "write/WriterEvents.h"
#include "write/WriterSettings.h"

namespace quiba {

enum class TRunKind;

// The settings and events are published as the component's own members (zip.PackLevel,
// zip.OnUpdate); the update run reads them through TUpdateHost.
class TVUDEvu : public TVOZEvOvo, public TWriterSettings, public TWriterEvents, private TUpdateHost {
public:
    TVUDEvu() = default;
    ~TVUDEvu() override = default;

    // ---- Published properties with interlocked setters -------------------------------
    bool StorePaths() const { return storePaths_; }
    void SetStorePaths(bool on);  // off also turns StoreVolumes and RelativePaths off
    bool RelativePaths() const { return relativePaths_; }
    void SetRelativePaths(bool on);  // on also turns StorePaths and Recurse on
    bool StoreVolumes() const { return storeVolumes_; }
    void SetStoreVolumes(bool on);  // on also turns StorePaths on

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
    // The archive work file is written through this stream. Tests wrap it to simulate
    // a full disk; the wrapper must pass Handle() through so the file can be synced.
    std::unique_ptr<TStream> WrapOutputFile(std::unique_ptr<TStream> file) override { return file; }
    // Largest archive the writer produces: the format's 32-bit limit. Tests lower it.
    uint64_t ArchiveSizeLimit() const override;

private:
    // One update run writing target (native path); written receives the entries the
    // new archive holds.
    int RunUpdate(TRunKind kind, const std::string& target, int* written = nullptr);

    // ---- TUpdateHost -------------------------------------------------------------------
    TVOZEvOvo& Reader() override { return *this; }
    TVUDEvu& Sender() override { return *this; }
    TWriterSettings& Settings() override { return *this; }
    const TWriterEvents& Events() const override { return *this; }
    TStoredNameRule NameRule() const override;
    void BeginRun() override;
    void EndRun() override { busy_ = false; }
    void CheckCancel() override { ProcessMessagesAndCheckCancel(); }
    bool ArchiveExists() const override { return ReadFileExists(ZipName()); }
    void ReadArchiveForRun() override;
    TSortedZip& Entries() override { return *master_; }
    TStream& ArchiveStream() override { return *stream_; }
    void ReleaseArchive() override { CloseUnlessKept(); }
    void AdoptDirectory(std::unique_ptr<TSortedZip> entries, const TEndCentral& end, int lastDisk) override;
    void LoadVolume(int n) override { LoadPart(n); }
    const std::string& StubPath() const override { return stubPath_; }

    bool storePaths_ = false;
    bool relativePaths_ = false;
    bool storeVolumes_ = false;
    // The program copied in front of a self-extractor build.
    std::string stubPath_;
};

}  // namespace quiba
