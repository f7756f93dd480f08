#pragma once
// The events of the writing component TVUDEvu. Sender is the component; reference
// parameters answer back. The component holds them as its published events; an
// update run raises them without knowing the component (it passes on the Sender it
// was given, see UpdateHost.h).

#include <cstdint>
#include <functional>
#include <string>

#include "format/EndCentral.h"
#include "format/ZipHeaderInfo.h"
#include "write/WriterSettings.h"

namespace quiba {

class TVUDEvu;

struct TWriterEvents {
    using TStartZipInfoEvent = std::function<void(TVUDEvu& Sender, int NumFiles, int64_t TotalBytes,
                                                  TEndCentral& EndCentralRecord, bool& StopNow)>;
    using TStartZipEvent =
        std::function<void(TVUDEvu& Sender, const std::string& FName, TZipHeaderInfo& ZipHeader, bool& Skip)>;
    using TEndZipEvent = std::function<void(TVUDEvu& Sender, const std::string& FName, uint64_t UncompressedSize,
                                            uint64_t CompressedSize, uint64_t CurrentZipSize)>;
    using TFileSkipEvent = std::function<void(TVUDEvu& Sender, const std::string& FName, bool& Skip)>;
    using TFileNameEvent = std::function<void(TVUDEvu& Sender, const std::string& FName)>;
    using TZipCompleteEvent = std::function<void(TVUDEvu& Sender, int FileCount)>;
    using TUpdateEvent = std::function<void(TVUDEvu& Sender, TUpdateAction UDAction, int FileIndex)>;
    using TEncryptEvent =
        std::function<void(TVUDEvu& Sender, uint8_t* buffer, int length, const std::string& Password)>;
    using TPrepareNextDiskEvent = std::function<void(TVUDEvu& Sender, int DiskNum)>;
    using TStartSpanCopyEvent = std::function<void(TVUDEvu& Sender, const std::string& FName, int64_t FileSize)>;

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
};

}  // namespace quiba
