#pragma once
// TUpdateRun: one run of the writer, shared by every operation that changes an
// archive. It builds the new archive in a work file: the entries of the existing
// archive are copied as raw bytes (or replaced, or left out), new files are added
// (AddFile.h), the central directory and end record are written, and the work file
// then replaces the archive in one rename (ArchiveCommit.h). A failure at any point
// leaves the old archive and the component's directory in memory as they were and
// removes the work file.
//
// Multi-volume output (MultiVolumeWriter.h) hooks in at the points marked "volume
// hook": with a multi-volume setting the new archive is always a new set written
// volume by volume, and runs that would lose entries that way are refused first.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/BufferStream.h"
#include "write/AddFile.h"
#include "write/ArchiveCommit.h"
#include "write/RunState.h"
#include "write/UpdateHost.h"

namespace quiba {

class TCompressAhead;
class TItemMatcher;
class TMultiVolumeWriter;

enum class TRunKind { Add, Remove, Repair, SelfExtractor };

class TUpdateRun {
public:
    TUpdateRun(TUpdateHost& host, TRunKind kind, std::string target);
    ~TUpdateRun();
    TUpdateRun(const TUpdateRun&) = delete;
    TUpdateRun& operator=(const TUpdateRun&) = delete;

    // Files added plus entries removed.
    int Run();
    // Entries the new archive holds (after a successful Run).
    int EntriesWritten() const { return written_; }

private:
    bool RemoveMode() const { return kind_ == TRunKind::Remove; }
    void Body();
    void OpenOutput(bool existing);
    void OpenVolumes();
    void StartNewEndRecord(bool existing);
    void RaiseStartZipInfo();
    void TakeOverEntries();
    // Returns true when the entry goes on to be copied.
    bool DecideEntry(int index, TItemMatcher& matcher);
    bool AddItem(const std::string& item);
    void CopyEntry(std::unique_ptr<TZipHeaderInfo> entry, uint64_t oldOffset);
    void LeaveOut(const TZipHeaderInfo& old);
    void CopyRaw(TStream& source, uint64_t count);
    void AddToNewLists(std::unique_ptr<TZipHeaderInfo> entry);
    void AddFiles();
    std::unique_ptr<TCompressAhead> StartCompressAhead();
    void WriteDirectory();
    void CloseOutput();
    void DisposeFiles();

    TUpdateHost& host_;
    // The component's reading side, settings and events, all reached through host_.
    TVOZEvOvo& reader_;
    const TWriterSettings& settings_;
    const TWriterEvents& events_;
    TRunKind kind_;
    std::string target_;  // native path of the archive being produced
    TRunState state_;
    // One for the run: its cipher seeds itself from the system's random source.
    TFileAdder adder_;
    std::unique_ptr<TMultiVolumeWriter> volumes_;  // refers to state_, so declared after it
    std::unique_ptr<TArchiveCommit> commit_;
    std::unique_ptr<TStream> file_;
    std::unique_ptr<TS_BufferStream> buffered_;
    std::unique_ptr<TArchiveOutputStream> output_;
    // The items still to add (engine paths after expansion; stored-name patterns when
    // removing).
    std::vector<std::string> items_;
    std::vector<std::string> disposeList_;
    // The sizes of the files listed to add (OnStartZipInfo's TotalBytes).
    uint64_t listedBytes_ = 0;
    uint64_t copiedSinceReport_ = 0;
    int added_ = 0;
    int removed_ = 0;
    int written_ = 0;
};

}  // namespace quiba
