// Entries taken over from another tool's archive keep their local and central extra
// fields byte for byte when the archive is updated (timestamps and owners that Info-ZIP
// records must survive a removal of another entry).

#include <gtest/gtest.h>

#include "VUDEvuTestSupport.h"

using namespace quiba;
using namespace quiba::test;

namespace {

// "name local-extra-hex central-extra-hex" per entry, read by Python from the raw headers.
std::string ExtraFieldsByPython(const std::string& archive)
{
    const std::string script =
        "import sys, zipfile, struct\n"
        "z = zipfile.ZipFile(sys.argv[1])\n"
        "f = open(sys.argv[1], 'rb')\n"
        "for i in z.infolist():\n"
        "    f.seek(i.header_offset)\n"
        "    h = f.read(30)\n"
        "    n, e = struct.unpack('<HH', h[26:30])\n"
        "    f.seek(n, 1)\n"
        "    print(i.filename, f.read(e).hex(), i.extra.hex())\n";
    const auto result = RunCommand("python3 -c " + Quote(script) + " " + Quote(archive));
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

}  // namespace

TEST(KeptExtraFields, RemovingAnEntryKeepsTheOthersExtraFields)
{
    for (const char* tool : {"zip", "python3"})
        if (!HasTool(tool))
            GTEST_SKIP() << tool << " is not installed";
    TempDir dir;
    WriteFile(dir / "keep.txt", std::string("kept entry\n"));
    WriteFile(dir / "drop.txt", std::string("removed entry\n"));
    const std::string archive = dir / "peer.zip";
    ASSERT_EQ(RunCommand("cd " + Quote(dir.Path().string()) + " && zip -q -X- peer.zip keep.txt drop.txt").exitCode, 0);
    const std::string before = ExtraFieldsByPython(archive);
    ASSERT_NE(before.find("keep.txt 5554"), std::string::npos) << "zip wrote no timestamp field:\n" << before;

    TVUDEvu zip;
    zip.SetZipName(archive);
    zip.FilesList = {"drop.txt"};
    ASSERT_EQ(zip.RemoveEntries(), 1);

    const std::string after = ExtraFieldsByPython(archive);
    const std::string keptLine = before.substr(before.find("keep.txt"), before.find('\n', before.find("keep.txt")) -
                                                                            before.find("keep.txt") + 1);
    EXPECT_EQ(after, keptLine);
    EXPECT_EQ(RunCommand("unzip -tq " + Quote(archive)).exitCode, 0);
}
