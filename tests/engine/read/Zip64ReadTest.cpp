// The reader takes sizes, offsets and counts from Zip64 records: a small archive whose
// classic fields are all saturated reads, tests and extracts like its classic twin, and
// the same archive with lying Zip64 records is refused as damaged, never trusted.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "Zip64Archives.h"
#include "base/ZipExceptions.h"
#include "format/Zip64End.h"
#include "read/VOZEvOvo.h"

using namespace quiba;
using namespace quiba::test;

TEST(Zip64Read, SaturatedClassicFieldsAreTakenFromTheZip64Records)
{
    TempDir dir;
    const std::string archive = dir / "z64.zip";
    WriteFile(archive, Zip64Archive());
    TVOZEvOvo zip;
    zip.SetZipName(archive);
    zip.ReadDirectory();
    ASSERT_EQ(zip.EntryCount(), 2);
    EXPECT_EQ(zip.EndCentral().Zip64, TZip64EndState::Applied);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(zip.EntrySize(i), Zip64ArchiveFiles()[static_cast<size_t>(i)].data.size());
        EXPECT_EQ(zip.EntryPackedSize(i), Zip64ArchiveFiles()[static_cast<size_t>(i)].data.size());
        EXPECT_TRUE(zip.TestEntry(i));
    }
    zip.DoAll = true;
    zip.RecreateDirs = true;
    zip.SetDestDir((dir.Path() / "out").string());
    zip.Extract();
    for (const TStoredFile& file : Zip64ArchiveFiles()) {
        const auto bytes = ReadFile((dir.Path() / "out" / file.name).string());
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), file.data) << file.name;
    }
    // Python reads the same archive the same way (it is not only our own idea of Zip64).
    if (HasTool("python3")) {
        const auto r = RunCommand("python3 -c " +
                                  Quote("import sys,zipfile\nz=zipfile.ZipFile(sys.argv[1])\nassert z.testzip() is None\n"
                                        "print(sorted((i.filename, i.file_size) for i in z.infolist()))") +
                                  " " + Quote(archive));
        EXPECT_EQ(r.output, "[('dir/second.bin', 11), ('first.txt', 24)]\n");
    }
}

// A lying Zip64 record cannot place the directory: the archive is reported as not
// readable from its end record, and nothing the size of the lie is allocated (the
// sanitizer build would stop at such an allocation).
TEST(Zip64Read, LyingRecordsAreReportedDamaged)
{
    TempDir dir;
    for (const auto& [name, lie] : Zip64Lies()) {
        SCOPED_TRACE(name);
        const std::string archive = dir / "lie.zip";
        WriteFile(archive, Zip64Archive(lie));
        TVOZEvOvo zip;
        zip.IncompleteZipMode = izAssumeNotAZip;
        zip.SetZipName(archive);
        EXPECT_THROW(zip.ReadDirectory(), ENotAZipFile);
        EXPECT_EQ(zip.EntryCount(), 0);
    }
}
