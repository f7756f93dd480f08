// Tars built to write outside the destination, make device nodes, or lie about their
// sizes: extraction writes nothing outside the destination, makes no device node, and
// reports a damaged archive as damaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "FormatErrors.h"
#include "OtherArchive.h"
#include "TestSupport.h"

using namespace quiba;
using namespace quiba::formats;
using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

struct Hostile {
    const char* id;
    // Python statements on an open tarfile "t" with helpers file(name, data, **kw),
    // link(name, target), hard(name, target), node(name, type); OUTSIDE is the path of a
    // file outside the destination.
    const char* entries;
    // What the destination holds afterwards (relative names; links as "name -> target").
    std::set<std::string> expected;
    bool damaged;
};

void PrintTo(const Hostile& h, std::ostream* os)
{
    *os << h.id;
}

const char* const kPythonHelpers = R"(
import io, sys, tarfile
t = tarfile.open(sys.argv[1], 'w', format=tarfile.GNU_FORMAT)
OUTSIDE = sys.argv[2]
def file(name, data=b'x', **kw):
    i = tarfile.TarInfo(name); i.size = len(data); i.mtime = 1600000000
    for k, v in kw.items(): setattr(i, k, v)
    t.addfile(i, io.BytesIO(data))
def link(name, target):
    i = tarfile.TarInfo(name); i.type = tarfile.SYMTYPE; i.linkname = target; t.addfile(i)
def hard(name, target):
    i = tarfile.TarInfo(name); i.type = tarfile.LNKTYPE; i.linkname = target; t.addfile(i)
def node(name, kind):
    i = tarfile.TarInfo(name); i.type = kind; i.devmajor = 1; i.devminor = 3; t.addfile(i)
)";

const Hostile kHostile[] = {
    {"traversal", "file('../../escape.txt'); file('a/../../../b.txt')", {"escape.txt", "b.txt"}, false},
    {"absolute", "file('/abs.txt'); file('/etc/evil.conf'); file('//x/y.txt')",
     {"abs.txt", "etc", "etc/evil.conf", "x", "x/y.txt"}, false},
    {"link_out_absolute", "link('out', OUTSIDE[:OUTSIDE.rindex('/')]); file('out/outside.txt', b'evil')",
     {"out"}, false},
    {"link_out_relative", "link('up', '../..'); file('up/x.txt')", {"up"}, false},
    {"chained_links", "link('a', '.'); link('a/b', '..'); file('a/b/x.txt')", {"a -> .", "b"}, false},
    {"link_inside_kept", "file('d/f.txt'); link('l', 'd/f.txt'); link('d/up', '..')", {"d", "d/f.txt", "l -> d/f.txt", "d/up -> .."}, false},
    {"hard_link_out", "hard('h1', OUTSIDE); hard('h2', '../outside.txt'); hard('h3', '../../box/outside.txt')",
     {}, false},
    {"device_nodes", "node('null', tarfile.CHRTYPE); node('disk', tarfile.BLKTYPE); node('pipe', tarfile.FIFOTYPE)",
     {}, false},
    {"setuid", "file('s', b'#!/bin/sh', mode=0o6755)", {"s"}, false},
};

class HostileTar : public ::testing::TestWithParam<Hostile> {
protected:
    void SetUp() override
    {
        if (!HasTool("python3"))
            GTEST_SKIP() << "python3 is not installed";
        fs::create_directories(dir.Path() / "box");
        WriteFile(Outside(), "secret");
    }
    std::string Outside() const { return dir / "box/outside.txt"; }
    // What sits under the folder: relative names, links with their targets.
    static std::set<std::string> Tree(const fs::path& root)
    {
        std::set<std::string> names;
        for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
            std::string name = it->path().lexically_relative(root).string();
            if (it->is_symlink()) {
                name += " -> " + fs::read_symlink(it->path()).string();
                it.disable_recursion_pending();
            }
            names.insert(name);
        }
        return names;
    }

    TempDir dir;
    platform::TRealVolumeProvider volumes;
};

TEST_P(HostileTar, WritesNothingOutsideTheDestination)
{
    WriteFile(dir / "make.py", std::string(kPythonHelpers) + GetParam().entries + "\nt.close()\n");
    const std::string tar = dir / "hostile.tar";
    const auto made = RunCommand("python3 " + Quote(dir / "make.py") + " " + Quote(tar) + " " + Quote(Outside()));
    ASSERT_EQ(made.exitCode, 0) << made.output;
    const auto before = Tree(dir.Path());

    TOtherArchive other(volumes);
    other.Open(tar);
    other.Settings.DestDir = dir / "box/dest/inner";
    int unsafeLinks = 0;
    other.OnUnsafeLink = [&](TOtherArchive&, int, const std::string&) { ++unsafeLinks; };
    other.Extract();

    // Outside the destination everything is as it was.
    auto after = Tree(dir.Path());
    std::erase_if(after, [](const std::string& n) { return n.rfind("box/dest", 0) == 0; });
    EXPECT_EQ(after, before);
    const auto outside = ReadFile(Outside());
    EXPECT_EQ(std::string(outside.begin(), outside.end()), "secret");

    const fs::path dest = dir.Path() / "box/dest/inner";
    EXPECT_EQ(Tree(dest), GetParam().expected);
    // A link that leads out is a file holding its target.
    for (const char* name : {"out", "up"})
        if (GetParam().expected.count(name) != 0) {
            EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest / name)));
            EXPECT_GE(unsafeLinks, 1);
        }
    if (GetParam().expected.count("s")) {
        EXPECT_EQ(fs::status(dest / "s").permissions(), static_cast<fs::perms>(0755)) << "no set-ID bits";
    }
}

INSTANTIATE_TEST_SUITE_P(Table, HostileTar, ::testing::ValuesIn(kHostile),
                         [](const auto& info) { return std::string(info.param.id); });

// ---- Archives that end early or lie about their sizes ---------------------------------

class DamagedTar : public ::testing::Test {
protected:
    TempDir dir;
    platform::TRealVolumeProvider volumes;

    // The run's verdict: "damaged: ..." from the exception, or "whole".
    std::string ExtractVerdict(const std::string& path)
    {
        TOtherArchive other(volumes);
        other.Open(path);
        other.Settings.DestDir = dir / "out";
        try {
            other.Extract();
        } catch (const EArchiveDamaged& e) {
            return "damaged: " + e.Message();
        }
        return other.Damage().empty() ? "whole" : "damaged: " + other.Damage();
    }

    // Damaged, or so early that not even the first entry can be read.
    std::string Verdict(const std::string& path)
    {
        try {
            return ExtractVerdict(path);
        } catch (const EArchiveUnreadable& e) {
            return "unreadable: " + e.Message();
        }
    }
};

TEST_F(DamagedTar, ASizeFieldFarBeyondTheDataIsDamagedAndLeavesNoFile)
{
    // A header that claims a gigabyte, followed by ten bytes and the end blocks.
    WriteFile(dir / "make.py", R"(
import sys, tarfile
i = tarfile.TarInfo('huge.bin'); i.size = 1 << 30
data = i.tobuf(tarfile.GNU_FORMAT) + b'0123456789' + b'\0' * 502 + b'\0' * 1024
open(sys.argv[1], 'wb').write(data)
)");
    ASSERT_EQ(RunCommand("python3 " + Quote(dir / "make.py") + " " + Quote(dir / "huge.tar")).exitCode, 0);
    TOtherArchive other(volumes);
    other.Open(dir / "huge.tar");
    EXPECT_NE(other.Damage(), "");
    EXPECT_NE(ExtractVerdict(dir / "huge.tar"), "whole");
    EXPECT_FALSE(fs::exists(dir / "out/huge.bin"));
    bool good = true;
    other.OnTestVerdict = [&](TOtherArchive&, int, bool verdict, const std::string&) { good = verdict; };
    EXPECT_ANY_THROW(other.Test());
    EXPECT_FALSE(good);
}

TEST_F(DamagedTar, ACutStreamIsDamagedInEveryCompression)
{
    WriteFile(dir / "a.bin", MixedBytes(300000, 9));
    WriteFile(dir / "b.bin", MixedBytes(300000, 10));
    for (const char* flag : {"", "z", "J", "j"}) {
        SCOPED_TRACE(flag);
        const std::string tar = dir / "cut.tar";
        ASSERT_EQ(RunCommand("cd " + Quote(dir.Path().string()) + " && tar c" + flag + "f cut.tar a.bin b.bin")
                      .exitCode,
                  0);
        fs::resize_file(tar, fs::file_size(tar) * 2 / 3);
        EXPECT_NE(Verdict(tar), "whole");
        fs::remove_all(dir / "out");
    }
}

}  // namespace
