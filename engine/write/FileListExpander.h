#pragma once
// TFileListExpander: turns the items of FilesList into the list of files and
// directories to add. Plain items are checked (they exist, are not excluded, have the
// archive attribute when that is asked for, have an entry when freshening); wildcard
// items are searched, recursing as the "|" and ">" prefixes or Recurse say. The
// archive itself is never added. Items come in as native paths and go out as engine
// paths (a directory item ends in "\").

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "write/UpdateHost.h"

namespace quiba {

// The engine form of a RootDir setting ("\" separated, trailing "\"), or empty.
std::string EngineRootDir(const std::string& rootDir);
// The engine form of one FilesList item, keeping a "|" or ">" prefix and the trailing
// separator of a directory item.
std::string EngineItem(const std::string& item);

class TFileListExpander {
public:
    // hasEntry answers whether a path has an entry in the archive (used when freshening).
    TFileListExpander(TUpdateHost& host, std::function<bool(const std::string& path)> hasEntry);

    // The files and directories to add, in order; totalBytes is the sum of their sizes.
    std::vector<std::string> Expand(const std::vector<std::string>& items, uint64_t& totalBytes);

private:
    bool KeepPlainItem(std::string& item, uint64_t& size);
    bool Wanted(const std::string& path, uint32_t attributes) const;
    void Search(std::string item, std::vector<std::string>& out, uint64_t& totalBytes);

    TUpdateHost& host_;
    const TWriterSettings& settings_;
    std::function<bool(const std::string&)> hasEntry_;
    std::string rootDir_;
    std::string archive_;  // engine path of the archive being written
};

}  // namespace quiba
