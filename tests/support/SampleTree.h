#pragma once
// A small folder tree with what archives must keep (names in UTF-8, modes, times,
// symbolic and hard links, an empty folder, a file of random bytes), and the
// comparison of an extracted copy with it.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>

#include "TestSupport.h"

namespace quiba::test {

inline constexpr int64_t kSampleTime = 1614834367;  // 2021-03-04 05:06:07 UTC

struct SampleFile {
    std::string data;
    unsigned mode;
};

// name (with "/") to contents and mode; symbolic links and folders apart.
inline std::map<std::string, SampleFile> SampleFiles()
{
    return {{"docs/readme.txt", {"Read me first.\n", 0644}},
            {"docs/ünïcødé.txt", {"non-ASCII name\n", 0640}},
            {"bin/tool", {MixedBytes(200000, 7), 0755}},
            {"bin/read-only.txt", {"cannot change me\n", 0444}}};
}

inline void SetTime(const std::filesystem::path& path)
{
    const std::string command = "touch -h -d @" + std::to_string(kSampleTime) + " " + Quote(path.string());
    ASSERT_EQ(RunCommand(command).exitCode, 0);
}

// Makes the tree in root: the files, "empty/", "docs/link" -> "readme.txt" and, with
// hardLink, "docs/again.txt" as a hard link of "docs/readme.txt".
inline void MakeSampleTree(const std::filesystem::path& root, bool hardLink)
{
    namespace fs = std::filesystem;
    for (const auto& [name, file] : SampleFiles()) {
        fs::create_directories((root / name).parent_path());
        WriteFile((root / name).string(), file.data);
        fs::permissions(root / name, static_cast<fs::perms>(file.mode));
        SetTime(root / name);
    }
    fs::create_directories(root / "empty");
    fs::create_symlink("readme.txt", root / "docs/link");
    SetTime(root / "docs/link");
    if (hardLink)
        fs::create_hard_link(root / "docs/readme.txt", root / "docs/again.txt");
    for (const char* folder : {"empty", "docs", "bin"})
        SetTime(root / folder);
}

struct TreeChecks {
    bool modes = true;
    bool links = true;
    bool times = true;
};

// The extracted tree holds the sample files bit for bit, with the modes, times and
// links the format keeps.
inline void ExpectSampleTree(const std::filesystem::path& root, const TreeChecks& checks, bool hardLink)
{
    namespace fs = std::filesystem;
    for (const auto& [name, file] : SampleFiles()) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fs::is_regular_file(root / name));
        const auto bytes = ReadFile((root / name).string());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file.data);
        struct stat st {};
        ASSERT_EQ(lstat((root / name).c_str(), &st), 0);
        if (checks.modes) {
            EXPECT_EQ(st.st_mode & 07777, file.mode);
        }
        if (checks.times) {
            EXPECT_EQ(st.st_mtime, kSampleTime);
        }
    }
    EXPECT_TRUE(fs::is_directory(root / "empty"));
    if (checks.links) {
        ASSERT_TRUE(fs::is_symlink(root / "docs/link"));
        EXPECT_EQ(fs::read_symlink(root / "docs/link"), "readme.txt");
    }
    if (hardLink) {
        const auto bytes = ReadFile((root / "docs/again.txt").string());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), SampleFiles().at("docs/readme.txt").data);
    }
}

// The names bsdtar lists, without a trailing "/" and without "." (an iso's root).
inline std::vector<std::string> BsdtarNames(const std::string& archive)
{
    const auto run = RunCommand("bsdtar -tf " + Quote(archive));
    std::vector<std::string> names;
    size_t start = 0;
    while (start < run.output.size()) {
        size_t end = run.output.find('\n', start);
        if (end == std::string::npos)
            end = run.output.size();
        std::string name = run.output.substr(start, end - start);
        while (name.size() > 1 && name.back() == '/')
            name.pop_back();
        if (!name.empty() && name != ".")
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

}  // namespace quiba::test
