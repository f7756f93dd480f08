#pragma once
// The fixture of the extraction tests: a temporary folder with the archive and the
// destination "out", a component pointed at them, and a recorder of the run's events.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "read/VOZEvOvo.h"

namespace quiba::test {

inline std::string ToString(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

class ExtractFixture : public ::testing::Test {
protected:
    void Open(const std::string& bytes)
    {
        WriteFile(archive, bytes);
        zip.SetZipName(archive);
        zip.SetDestDir(out);
    }

    // Every event of a run as a line: "start i name", "end i name", "skip reason i
    // name", "password i", "badcrc i", "complete n".
    void RecordEvents()
    {
        zip.OnStartUnZip = [this](TVOZEvOvo&, int i, std::string& name, bool&) {
            events.push_back("start " + std::to_string(i) + " " + name);
        };
        zip.OnEndUnZip = [this](TVOZEvOvo&, int i, const std::string& name) {
            events.push_back("end " + std::to_string(i) + " " + name);
        };
        zip.OnSkippingFile = [this](TVOZEvOvo&, TSkipReason reason, const std::string& name, int i, bool&) {
            events.push_back("skip " + std::to_string(int(reason)) + " " + std::to_string(i) + " " + name);
        };
        zip.OnBadCRC = [this](TVOZEvOvo&, uint32_t, uint32_t, int i) {
            events.push_back("badcrc " + std::to_string(i));
        };
        zip.OnUnZipComplete = [this](TVOZEvOvo&, int n) { events.push_back("complete " + std::to_string(n)); };
    }

    int Count(const std::string& kind) const
    {
        return static_cast<int>(std::count_if(events.begin(), events.end(),
                                              [&](const std::string& e) { return e.rfind(kind + " ", 0) == 0; }));
    }

    // The contents of a file below the destination.
    std::string Read(const std::string& relative) const { return ToString(ReadFile(out + "/" + relative)); }

    TempDir dir;
    std::string archive = dir / "a.zip";
    std::string out = dir / "out";
    TVOZEvOvo zip;
    std::vector<std::string> events;
};

}  // namespace quiba::test
