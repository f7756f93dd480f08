// quiba-cli with the methods of today's tools: add --aes writes AES-256 entries that
// 7-Zip tests and extracts with the password (and refuses with another), that quiba-cli
// itself extracts bit for bit; list -v names the method of each entry of archives that
// 7-Zip writes with Deflate64, BZip2, LZMA, PPMd and AES.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <string>

#include "CliRun.h"
#include "TestSupport.h"

using namespace quiba::test;
namespace fs = std::filesystem;

namespace {

// Stored name -> contents: one entry under the 20 bytes below which AE-1 is written,
// an empty one, and two that compress.
const std::map<std::string, std::string>& Sources()
{
    static const std::map<std::string, std::string> files = {
        {"src/tiny.txt", "seven bytes"},
        {"src/empty.dat", ""},
        {"src/text.txt", MixedBytes(120000, 11)},
        {"src/sub/noise.bin", MixedBytes(40000, 12)},
    };
    return files;
}

class ModernMethodsCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!HasTool("7z"))
            GTEST_SKIP() << "7z is the outside check of these tests";
        for (const auto& [name, data] : Sources()) {
            fs::create_directories(fs::path(At(name)).parent_path());
            WriteFile(At(name), data);
        }
        WriteFile(At("pw"), std::string("Aes pass-word\n"));
        WriteFile(At("wrong"), std::string("Aes pass-worD\n"));
    }

    CliRun Cli(const std::string& args) { return RunCliIn(dir.Path(), args); }
    std::string At(const std::string& name) const { return dir / name; }

    // Every source below folder has its bytes.
    void ExpectSources(const std::string& folder)
    {
        for (const auto& [name, data] : Sources()) {
            const auto bytes = ReadFile(At(folder + "/" + name));
            EXPECT_EQ(std::string(bytes.begin(), bytes.end()), data) << folder << "/" << name;
        }
    }

    // The method column of list -v for the entry name.
    std::string ListedMethod(const std::string& listing, const std::string& name)
    {
        std::smatch match;
        const std::regex line("(?:^|\\n)[^\\n]* [c-][e-] (\\S+(?: \\S+)?) +" + std::regex_replace(name, std::regex("[.]"), "\\.") + "\\n");
        if (!std::regex_search(listing, match, line))
            return "(not listed)";
        return match[1];
    }

    TempDir dir;
};

}  // namespace

TEST_F(ModernMethodsCli, AesArchivesPassSevenZipAndExtractBitForBit)
{
    const auto add = Cli("add --aes --password-file pw -r --paths aes.zip src");
    ASSERT_EQ(add.exitCode, 0) << add.err;

    const std::string archive = Quote(At("aes.zip"));
    const auto tested = RunCommand("7z t '-pAes pass-word' " + archive);
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("Everything is Ok"), std::string::npos) << tested.output;
    EXPECT_NE(RunCommand("7z t '-pAes pass-worD' " + archive).exitCode, 0);
    ASSERT_EQ(RunCommand("7z x -y '-pAes pass-word' -o" + Quote(At("by7z")) + " " + archive).exitCode, 0);
    ExpectSources("by7z");

    const auto ours = Cli("extract --password-file pw aes.zip -d ours");
    EXPECT_EQ(ours.exitCode, 0) << ours.err;
    ExpectSources("ours");
    EXPECT_EQ(Cli("test --password-file pw aes.zip").exitCode, 0);

    // A wrong password: every file entry is refused and nothing is left behind.
    const auto wrong = Cli("extract --password-file wrong aes.zip -d bad");
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_NE(wrong.err.find("src/text.txt: wrong password"), std::string::npos) << wrong.err;
    for (const auto& [name, data] : Sources())
        EXPECT_FALSE(fs::exists(At("bad/" + name))) << name;

    // The listing names the strength and the method under the encryption.
    const auto list = Cli("list -v aes.zip");
    ASSERT_EQ(list.exitCode, 0) << list.err;
    EXPECT_EQ(ListedMethod(list.out, "src/text.txt"), "AES-256 Deflated") << list.out;
    EXPECT_EQ(ListedMethod(list.out, "src/tiny.txt"), "AES-256 Stored") << list.out;
}

TEST_F(ModernMethodsCli, AesIsDocumentedAndNeedsAPassword)
{
    for (const char* help : {"--help", "add --help"}) {
        const auto shown = Cli(help);
        EXPECT_EQ(shown.exitCode, 0) << help;
        EXPECT_NE(shown.out.find("--aes"), std::string::npos) << shown.out;
        EXPECT_NE(shown.out.find("AES-256"), std::string::npos) << shown.out;
    }
    const auto add = Cli("add --aes aes.zip src/tiny.txt");
    EXPECT_EQ(add.exitCode, 2);
    EXPECT_NE(add.err.find("--aes needs --password or --password-file"), std::string::npos) << add.err;
    EXPECT_FALSE(fs::exists(At("aes.zip")));
}

TEST_F(ModernMethodsCli, VerboseListingNamesTheMethodsOfSevenZipArchives)
{
    struct Row {
        const char* switches;
        const char* method;  // of src/text.txt, as list -v names it
        bool decoded;        // quiba-cli tests and extracts it too
    };
    const Row rows[] = {
        {"-mm=Deflate64", "Deflate64", true},
        {"-mm=BZip2", "BZip2", true},
        {"-mm=LZMA", "LZMA", true},
        {"-mm=PPMd", "PPMd", true},
        {"-mx=0", "Stored", true},
        {"-mm=Deflate", "Deflated", true},
        {"-mem=AES256 -pAes", "AES-256 Deflated", true},
        {"-mem=AES128 -mm=BZip2 -pAes", "AES-128 BZip2", true},
        {"-mem=AES192 -mm=LZMA -pAes", "AES-192 LZMA", true},
    };
    WriteFile(At("short-pw"), std::string("Aes\n"));
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.switches);
        const std::string name = "m" + std::to_string(++n) + ".zip";
        const auto made = RunCommand("cd " + Quote(dir.Path().string()) + " && 7z a -tzip " + row.switches + " " +
                                     name + " src/text.txt src/tiny.txt");
        ASSERT_EQ(made.exitCode, 0) << made.output;
        const auto list = Cli("list -v " + name);
        ASSERT_EQ(list.exitCode, 0) << list.err;
        EXPECT_EQ(ListedMethod(list.out, "src/text.txt"), row.method) << list.out;
        if (!row.decoded)
            continue;
        const auto extract = Cli("extract --password-file short-pw " + name + " -d out" + std::to_string(n) +
                                 " src/text.txt");
        EXPECT_EQ(extract.exitCode, 0) << extract.err;
        const auto bytes = ReadFile(At("out" + std::to_string(n) + "/src/text.txt"));
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), Sources().at("src/text.txt"));
    }
}
