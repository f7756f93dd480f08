#pragma once
// Extracts a whole archive with the engine and tells what the peers' archives held:
// each entry's method as the list names it, the entries that failed their CRC and
// those skipped for a wrong password.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/VOZEvOvo.h"

namespace quiba::test {

struct Extraction {
    int badCrc = 0;
    std::vector<std::string> skipped;            // for a wrong password
    std::map<std::string, std::string> methods;  // entry name -> method name
};

inline Extraction ExtractAll(const std::string& archive, const std::string& dest, const std::string& password = "",
                             unsigned workers = 0)
{
    Extraction result;
    TVOZEvOvo zip;
    zip.Workers = workers;
    zip.SetZipName(archive);
    zip.ReadDirectory();
    for (int i = 0; i < zip.EntryCount(); ++i)
        result.methods[zip.EntryFullName(i)] = zip.EntryMethod(i);
    zip.SetDestDir(dest);
    zip.DoAll = true;
    zip.Password = password;
    zip.OnBadCRC = [&](TVOZEvOvo&, uint32_t, uint32_t, int) { ++result.badCrc; };
    zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string& name, int, bool&) {
        if (reason == skipBadPassword)
            result.skipped.push_back(name);
    };
    zip.Extract();
    return result;
}

// A file's bytes as a string.
inline std::string Contents(const std::string& path)
{
    const std::vector<uint8_t> bytes = ReadFile(path);
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace quiba::test
