#pragma once
// TUpdateHost: what an update run (UpdateRun.h) and the pieces it drives (adding one
// file, expanding the file list, multi-volume output) need from the writing component
// that starts them. The component TVUDEvu implements it; the run sees no more of the
// component than this, so the run never reaches into the component's insides and the
// component's header is not needed to build the run.

#include <cstdint>
#include <memory>
#include <string>

#include "base/Stream.h"
#include "format/EndCentral.h"
#include "format/SortedZip.h"
#include "read/VOZEvOvo.h"
#include "write/StoredNames.h"
#include "write/WriterEvents.h"
#include "write/WriterSettings.h"

namespace quiba {

class TVUDEvu;

class TUpdateHost {
public:
    // ---- The component as the run sees it ----------------------------------------------
    // Its reading side: ZipName, FilesList, RootDir, Password, the reader's events and
    // the user interface hooks.
    virtual TVOZEvOvo& Reader() = 0;
    // The Sender the writer's events are raised with.
    virtual TVUDEvu& Sender() = 0;
    // The settings are read; only multi-volume output changes one (it raises
    // MultiZipInfo.SaveOnFirstDisk by the room its directory copy needs).
    virtual TWriterSettings& Settings() = 0;
    virtual const TWriterEvents& Events() const = 0;
    // How a file's stored name is formed (StorePaths, RelativePaths, StoreVolumes and
    // RootDir together).
    virtual TStoredNameRule NameRule() const = 0;

    // ---- The run's course ------------------------------------------------------------------
    // Busy from BeginRun (which also clears a pending cancel request) to EndRun.
    virtual void BeginRun() = 0;
    virtual void EndRun() = 0;
    // Lets the user interface run and raises EUserCanceled when a cancel was requested.
    virtual void CheckCancel() = 0;

    // ---- The archive being changed ---------------------------------------------------------
    virtual bool ArchiveExists() const = 0;
    // Opens the archive and reads its directory when it is not in memory or the file
    // changed, and loads every comment the new archive carries over. After this the
    // run reads nothing through the component again: the directory stays as it is
    // until the run ends.
    virtual void ReadArchiveForRun() = 0;
    // The archive's entries in physical order, and the stream they are read from.
    virtual TSortedZip& Entries() = 0;
    virtual TStream& ArchiveStream() = 0;
    // Closes the archive unless KeepZipOpen is on.
    virtual void ReleaseArchive() = 0;
    // The new archive's entries and end record become the component's directory, with
    // lastDisk the disk the run ended on.
    virtual void AdoptDirectory(std::unique_ptr<TSortedZip> entries, const TEndCentral& end, int lastDisk) = 0;
    // Makes part n (1-based) of a multi-disk set the open stream.
    virtual void LoadVolume(int n) = 0;

    // ---- The output ------------------------------------------------------------------------
    // Every work file of the new archive is written through the stream this returns.
    virtual std::unique_ptr<TStream> WrapOutputFile(std::unique_ptr<TStream> file) = 0;
    // Largest archive the run may produce.
    virtual uint64_t ArchiveSizeLimit() const = 0;
    // The program copied in front of a self-extractor build.
    virtual const std::string& StubPath() const = 0;

protected:
    ~TUpdateHost() = default;
};

}  // namespace quiba
