#pragma once
// What a new entry records about the file it was made from, beyond its data: the host
// that made it ("made by" Unix, or MS-DOS for the DOS name form), the mode bits with
// the MS-DOS attributes, the UTF-8 flag for a name that is not plain ASCII, and the
// extended timestamp block (modification time to the second, access time). A symbolic
// link stored as a link is an entry whose mode says link and whose data is the target.

#include <optional>
#include <string>

#include "format/ZipHeaderInfo.h"
#include "platform/UnixMetadata.h"
#include "write/WriterSettings.h"

namespace quiba {

// The target of path when the settings store links as links and path is one.
std::optional<std::string> LinkToStore(const std::string& path, const TWriterSettings& settings);

// The file's own metadata: of the link itself for a link stored as a link, else of what
// path leads to (a directory path ends in "\").
std::optional<platform::TUnixMetadata> OriginMetadata(const std::string& path, bool asLink);

// Sets host, attributes, name flag and timestamp blocks of a new entry whose name and
// MS-DOS attributes are already set.
void RecordOrigin(TZipHeaderInfo& entry, const std::optional<platform::TUnixMetadata>& metadata,
                  const TWriterSettings& settings);

}  // namespace quiba
