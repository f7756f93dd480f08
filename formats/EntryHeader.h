#pragma once
// A libarchive entry header turned into a TOtherEntry.

#include <string>

#include "OtherEntry.h"

struct archive_entry;

namespace quiba::formats {

TOtherEntry EntryFromHeader(archive_entry* header);

// The name a lone compressed file's one entry gets: the file's name without its
// compression suffix ("notes.txt.gz" gives "notes.txt", "x.tgz" gives "x.tar").
std::string LoneEntryName(const std::string& archivePath);

}  // namespace quiba::formats
