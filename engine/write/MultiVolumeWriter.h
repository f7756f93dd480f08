#pragma once
// TMultiVolumeWriter: the output of an update run that splits the new archive over
// several volumes, either as numbered block files side by side (name.001, name.002
// ...) or as one file of the archive's name on each of several removable disks
// (spanning, the user is asked to change disks). Both give the standard multi-disk
// layout: every entry carries the disk its local header is on, offsets count from
// the start of their volume, and the end record names its own disk and the disk the
// central directory starts on.
//
// Headers are never split over two volumes: a local header that does not fit the
// room left starts the next volume, and so do a central header and the end record.
// An entry's data is compressed into a temporary file first; then its final local
// header is written and the data copied onto the volumes, cut exactly where a volume
// is full.
//
// Every volume is written in a work file beside it and renamed when it is complete.
// A failure removes only the volume being written; finished volumes stay where they
// are (on their disks, or in their folder).
//
// A multi-volume run always writes a new set: it never takes over the entries of an
// existing archive. Runs that would have to (changing an archive read as a
// multi-disk set, or writing a set over an archive that exists) are refused before
// anything is written (RefuseUnsafeRun).

#include <cstdint>
#include <memory>
#include <string>

#include "write/ArchiveCommit.h"
#include "io/BufferStream.h"
#include "write/UpdateHost.h"

namespace quiba {

struct TRunState;
class TZipHeaderInfo;
class TSortedZip;
class TEndCentral;

// Why a run on a multi-disk archive is refused.
inline constexpr const char* kMultiDiskArchiveUnchangeable =
    "A multi-disk archive cannot be changed: extract its files and add them to a new archive";

class TMultiVolumeWriter {
public:
    TMultiVolumeWriter(TUpdateHost& host, TRunState& state);
    // Removes the volume being written (and a pending entry data file) unless the run
    // finished.
    ~TMultiVolumeWriter();
    TMultiVolumeWriter(const TMultiVolumeWriter&) = delete;
    TMultiVolumeWriter& operator=(const TMultiVolumeWriter&) = delete;

    // Raises Exception when the run would lose entries: any run on an archive whose
    // directory in memory is that of a multi-disk set (its entries cannot be copied),
    // and a multi-volume run over an archive that exists (a new set never takes over
    // entries). Nothing has been written when it raises.
    static void RefuseUnsafeRun(TUpdateHost& host, bool multiVolume);

    // Preparations: raises SaveOnFirstDisk by the estimated size of the directory copy
    // when one is to be written, finds the first volume's capacity and creates it.
    // state.Output is the current volume from now on.
    void Open(size_t itemCount);

    // Before an entry's local header: when the room left is not larger than the
    // header, the entry starts the next volume. Sets the entry's DiskStart and
    // LocalHeaderOffset.
    void StartEntry(TZipHeaderInfo& entry);

    // The temporary file an entry's encryption header and compressed data go to.
    // While it lives, state.Output is that file; Finish writes the entry's final local
    // header on the current volume and copies the data after it onto the volumes.
    // Without Finish the file is deleted and state.Output is the volume again.
    class TEntryData {
    public:
        explicit TEntryData(TMultiVolumeWriter& writer);
        ~TEntryData();
        TEntryData(const TEntryData&) = delete;
        TEntryData& operator=(const TEntryData&) = delete;

        void Finish(TZipHeaderInfo& entry);

    private:
        void Discard();

        TMultiVolumeWriter& writer_;
        std::string name_;  // engine path of the temporary file
        std::unique_ptr<TStream> file_;
        std::unique_ptr<TS_BufferStream> buffered_;
        std::unique_ptr<TArchiveOutputStream> output_;
    };

    // The central directory and end record laid over the volumes: no header is split,
    // a directory that starts on a new volume has offset 0 there, the end record
    // counts the headers on its own volume.
    void WriteDirectory(TSortedZip& entries, TEndCentral& end);

    // Closes the last volume (labelling a spanned disk). A single block is renamed to
    // the archive's own name; otherwise ZipName becomes the last volume's name.
    void Close();

    // After a run of more than one volume with SaveZipInfoOnFirstDisk on: a copy of
    // the central directory and end record named like the archive with ".zfc", next
    // to the first volume (a spanned set asks for its first disk again). Problems are
    // reported to the user; the archive itself is complete either way.
    void WriteDirectoryCopy(TSortedZip& entries, const TEndCentral& end);

    int CurrentDisk() const { return disk_; }

private:
    bool Spanning() const;
    // Capacity of the current volume less what it holds (negative when a header
    // overfilled a volume smaller than itself).
    int64_t RoomLeft() const;
    void CreateVolume();
    void CloseVolume();
    void NextVolume();
    void AskForNextDisk();
    void LabelDisk();
    void CopyOntoVolumes(TZipHeaderInfo& entry, TStream& data, uint64_t size);
    std::string TemporaryFolder() const;

    TUpdateHost& host_;
    TVOZEvOvo& reader_;
    TWriterSettings& settings_;
    TRunState& state_;
    int disk_ = 0;
    int64_t capacity_ = 0;
    std::string outputName_;  // native path of the current volume
    bool writeLabels_ = false;
    std::unique_ptr<TArchiveCommit> commit_;
    std::unique_ptr<TStream> file_;
    std::unique_ptr<TS_BufferStream> buffered_;
    std::unique_ptr<TArchiveOutputStream> output_;
};

}  // namespace quiba
