#pragma once
// Shared by the writer tests: a folder of files to add, checks of written archives
// with our reader and with the peer tools, and a writer whose output fails on demand.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "write/VUDEvu.h"

namespace quiba::test {

// name (with "/") -> contents
using TFileSet = std::map<std::string, std::string>;

inline TFileSet StandardFiles()
{
    return {
        {"a.txt", "hello, world\n"},
        {"empty.dat", ""},
        {"big.bin", MixedBytes(200000, 1)},
        {"sub/b.txt", MixedBytes(5000, 2)},
        {"sub/deeper/c.log", MixedBytes(70000, 3)},
        {"sub/pic.jpg", MixedBytes(3000, 4)},
    };
}

inline void MakeFiles(const std::filesystem::path& root, const TFileSet& files)
{
    for (const auto& [name, data] : files) {
        const auto path = root / name;
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path.string(), data);
    }
}

// Stored names and the bytes our reader extracts for them; every entry must test good.
inline std::map<std::string, std::string> ReadWithEngine(const std::string& archive, const std::string& password = {})
{
    TempDir out;
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.Password = password;
    reader.ReadDirectory();
    for (int i = 0; i < reader.EntryCount(); ++i)
        EXPECT_TRUE(reader.TestEntry(i)) << reader.EntryFullName(i);
    reader.OverwriteMode = Always;
    reader.RecreateDirs = true;
    reader.DoAll = true;
    reader.SetDestDir(out.Path().string());
    reader.Extract();
    std::map<std::string, std::string> result;
    for (int i = 0; i < reader.EntryCount(); ++i) {
        std::string name = reader.EntryFullName(i);
        if (name.empty() || name.back() == '\\') {
            result[name] = "<dir>";
            continue;
        }
        std::string native = name;
        for (char& c : native)
            if (c == '\\')
                c = '/';
        const auto bytes = ReadFile((out.Path() / native).string());
        result[name] = std::string(bytes.begin(), bytes.end());
    }
    return result;
}

// Names as the archive's directory lists them (our reader), in physical order.
inline std::vector<std::string> EntryNames(const std::string& archive)
{
    TVOZEvOvo reader;
    reader.SetZipName(archive);
    reader.ReadDirectory();
    std::vector<std::string> names;
    for (int i = 0; i < reader.EntryCount(); ++i)
        names.push_back(reader.EntryFullName(i));
    return names;
}

// A stream that accepts limit bytes and then reports a full disk (short writes).
class TFullDiskStream : public TStream {
public:
    TFullDiskStream(std::unique_ptr<TStream> inner, int64_t limit) : inner_(std::move(inner)), limit_(limit) {}
    int64_t Read(void* b, int64_t n) override { return inner_->Read(b, n); }
    int64_t Write(const void* b, int64_t n) override
    {
        const int64_t room = std::max<int64_t>(0, limit_ - inner_->Position());
        return inner_->Write(b, std::min(n, room));
    }
    int64_t Seek(int64_t o, int origin) override { return inner_->Seek(o, origin); }
    int64_t Size() override { return inner_->Size(); }
    int Handle() const override { return inner_->Handle(); }

private:
    std::unique_ptr<TStream> inner_;
    int64_t limit_;
};

// A writer whose work file fills up after a given number of bytes, and whose archive
// size limit can be lowered.
class TFaultyWriter : public TVUDEvu {
public:
    int64_t DiskRoom = -1;  // -1: no limit
    uint64_t SizeLimit = 0xFFFFFFFFull;

protected:
    std::unique_ptr<TStream> WrapOutputFile(std::unique_ptr<TStream> file) override
    {
        if (DiskRoom < 0)
            return file;
        return std::make_unique<TFullDiskStream>(std::move(file), DiskRoom);
    }
    uint64_t ArchiveSizeLimit() const override { return SizeLimit; }
};

// Files in a folder (names only), to see that no work file stayed behind.
inline std::vector<std::string> FolderListing(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace quiba::test
