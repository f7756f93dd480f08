// The real self-extractor program: what it needs from the machine (only the C
// library), a package run in a bare root that holds nothing else, its command line,
// the folder it extracts into, and its window module loaded where Qt and a display are.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "StubTestSupport.h"
#include "TextModeOptions.h"
#include "TextModeRun.h"

using namespace quiba::stub;
using namespace quiba::stub::test;
using namespace quiba::sfx;
using quiba::test::Quote;
using quiba::test::RunCommand;
namespace fs = std::filesystem;

namespace {

// The C library's own objects: nothing else may be needed.
const std::set<std::string> kGlibcLibraries = {"libc.so.6",    "libm.so.6",   "libpthread.so.0",
                                               "libdl.so.2",   "librt.so.1",  "ld-linux-x86-64.so.2",
                                               "libresolv.so.2"};

// Without display or Qt platform, so that the package works in text mode.
const std::string kNoDisplay = "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM ";

class StubProgramTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sources_.files.erase("secret.txt");
        archive_ = dir_ / "source.zip";
        if (!MakeSourceArchive(dir_.Path(), archive_, sources_))
            GTEST_SKIP() << "Info-ZIP zip is needed to make the packages";
    }

    std::string Package(const std::map<int, std::string>& lines = {})
    {
        const std::string package = dir_ / "setup.EXE";
        fs::remove(package);
        BuildPackage(archive_, package, SettingsLines(lines));
        return package;
    }

    quiba::test::TempDir dir_;
    PackageSources sources_;
    std::string archive_;
};

TEST_F(StubProgramTest, NeedsOnlyTheCLibrary)
{
#ifdef QUIBA_STUB_SANITIZED
    GTEST_SKIP() << "a sanitizer build links the sanitizer's runtime into the program";
#endif
    if (!quiba::test::HasTool("readelf"))
        GTEST_SKIP() << "readelf (binutils) reads the program's dependencies";
    const auto dynamic = RunCommand("readelf -d " + Quote(StubProgram()));
    ASSERT_EQ(dynamic.exitCode, 0) << dynamic.output;
    const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])");
    std::set<std::string> libraries;
    for (std::sregex_iterator it(dynamic.output.begin(), dynamic.output.end(), needed), end; it != end; ++it)
        libraries.insert((*it)[1]);
    ASSERT_FALSE(libraries.empty()) << dynamic.output;
    for (const std::string& library : libraries)
        EXPECT_TRUE(kGlibcLibraries.count(library)) << "needs " << library;
    // The program's static C++ runtime stays its own: it exports no C++ symbol the
    // window module could bind to in place of the system's runtime.
    const auto exported = RunCommand("nm -D --defined-only " + Quote(StubProgram()));
    ASSERT_EQ(exported.exitCode, 0) << exported.output;
    EXPECT_EQ(exported.output.find(" _Z"), std::string::npos) << exported.output;
}

// Copies the files the program needs at run time (the C library's, as the dynamic
// loader finds them) into root at the same paths.
bool CopyCLibraryInto(const fs::path& root)
{
    const auto listed = RunCommand("ldd " + Quote(StubProgram()));
    if (listed.exitCode != 0)
        return false;
    const std::regex path(R"((/[^\s]+\.so[^\s]*))");
    bool copied = false;
    for (std::sregex_iterator it(listed.output.begin(), listed.output.end(), path), end; it != end; ++it) {
        const fs::path library = (*it)[1].str();
        const fs::path target = root / library.relative_path();
        fs::create_directories(target.parent_path());
        fs::copy_file(fs::canonical(library), target, fs::copy_options::overwrite_existing);
        copied = true;
    }
    return copied;
}

// A root holding the C library and the package, and nothing else (no Qt, no libstdc++,
// no libcrypto, no shell): the package extracts into the folder it is run from there,
// bit for bit, also when a display is named (the window cannot load without Qt, and no
// loader message reaches the user).
TEST_F(StubProgramTest, RunsInABareRootWithOnlyTheCLibrary)
{
    if (::geteuid() != 0 || !quiba::test::HasTool("chroot"))
        GTEST_SKIP() << "a bare root needs chroot and the root user";
    const fs::path root = dir_.Path() / "root";
    ASSERT_TRUE(CopyCLibraryInto(root));
    fs::copy_file(Package({{slDirectory, ""}}), root / "setup.EXE");
    // By its full name: "env -i" leaves no PATH to find it by.
    std::string chrootProgram = RunCommand("command -v chroot").output;
    chrootProgram.erase(chrootProgram.find_last_not_of("\n") + 1);
    const std::string chroot = Quote(chrootProgram) + " " + Quote(root.string()) + " ";
    const auto probe = RunCommand(chroot + "/setup.EXE --help");
    if (probe.exitCode != 0 && probe.output.find("Operation not permitted") != std::string::npos)
        GTEST_SKIP() << "chroot is not permitted here: " << probe.output;
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find("Usage: /setup.EXE"), std::string::npos) << probe.output;

    // With /proc mounted in a mount namespace of its own where unshare allows it, so
    // that the window module is really looked for (and found lacking Qt).
    const fs::path proc = root / "proc";
    fs::create_directories(proc);
    const bool withProc =
        quiba::test::HasTool("unshare") &&
        RunCommand("unshare -m sh -c " + Quote("mount -t proc proc " + Quote(proc.string()))).exitCode == 0;
    auto runInRoot = [&](const std::string& environment, bool mountProc) {
        const std::string command = chroot + "/setup.EXE </dev/null";
        if (!withProc || !mountProc)
            return RunCommand("env -i " + environment + " " + command);
        return RunCommand("env -i " + environment + " unshare -m /bin/sh -c " +
                          Quote("mount -t proc proc " + Quote(proc.string()) + " && exec " + command));
    };

    // Without /proc the package finds itself by the name it was started by.
    struct Row {
        std::string environment;
        bool mountProc;
        std::string notice;
    };
    for (const Row& row : {Row{"", false, kNoDisplayNotice}, Row{"QT_QPA_PLATFORM=offscreen", true, kNoWindowNotice}}) {
        // chroot starts in the root's "/": the package is run from there.
        const auto result = runInRoot(row.environment, row.mountProc);
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_NE(result.output.find(row.notice), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("All files (6) were extracted"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("shared object"), std::string::npos) << result.output;
        EXPECT_EQ(result.output.find("error while loading"), std::string::npos) << result.output;
        const auto files = FilesBelow(root);
        for (const auto& [name, bytes] : sources_.files) {
            ASSERT_TRUE(files.count(name)) << name << " missing; " << result.output;
            EXPECT_EQ(files.at(name), bytes) << name;
            fs::remove(root / name);
        }
    }
    if (withProc) {
        // Asked for, the reason is the missing Qt itself.
        const auto diagnosed = runInRoot("QT_QPA_PLATFORM=offscreen QUIBA_SFX_DEBUG=1", true);
        EXPECT_NE(diagnosed.output.find("libQt6"), std::string::npos) << diagnosed.output;
    }
}

// Text mode extracts into the current folder, not beside the package.
TEST_F(StubProgramTest, ExtractsIntoTheCurrentFolder)
{
    const std::string package = Package({{slDirectory, ""}});
    const fs::path here = dir_.Path() / "here";
    fs::create_directories(here);
    const auto result = RunCommand("cd " + Quote(here.string()) + " && " + kNoDisplay + Quote(package) + " </dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Extract To: " + here.string() + "/"), std::string::npos) << result.output;
    // Its output is no terminal: plain lines, no progress drawn over them.
    EXPECT_EQ(result.output.find("\033[K"), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("%]"), std::string::npos) << result.output;
    EXPECT_EQ(FilesBelow(here), sources_.files);
    EXPECT_FALSE(fs::exists(dir_.Path() / "stored.raw"));
}

// A display that is named but does not answer (an ssh session whose forwarding is
// gone) leaves the package in text mode instead of ending it.
TEST_F(StubProgramTest, UnreachableDisplayMeansTextMode)
{
    const std::string package = Package({{slDirectory, ""}});
    const fs::path here = dir_.Path() / "here";
    fs::create_directories(here);
    int number = 4000;
    while (fs::exists("/tmp/.X11-unix/X" + std::to_string(number)))
        ++number;
    const auto result = RunCommand("cd " + Quote(here.string()) + " && env -u QT_QPA_PLATFORM -u WAYLAND_DISPLAY DISPLAY=:" +
                                   std::to_string(number) + " " + Quote(package) + " </dev/null");
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find(kNoDisplayNotice), std::string::npos) << result.output;
    EXPECT_EQ(FilesBelow(here), sources_.files);
}

// The command line: help instead of extracting, each option once, and refusals.
TEST_F(StubProgramTest, CommandLineOptions)
{
    const std::string package = Package({{slDirectory, ""}});
    const fs::path here = dir_.Path() / "here";
    fs::create_directories(here);
    const std::string run = "cd " + Quote(here.string()) + " && " + kNoDisplay + Quote(package) + " ";

    // Help: the usage with every option, whatever the display, and nothing extracted.
    for (const char* help : {"--help", "-h"}) {
        const auto shown = RunCommand("cd " + Quote(here.string()) + " && DISPLAY=:0 " + Quote(package) + " " + std::string(help));
        EXPECT_EQ(shown.exitCode, 0) << shown.output;
        EXPECT_EQ(shown.output, TextModeUsage(package)) << shown.output;
        for (const char* option : {"--directory=FOLDER", "--overwrite=CHOICE", "--list", "--test", "--help"})
            EXPECT_NE(shown.output.find(option), std::string::npos) << option;
        EXPECT_TRUE(fs::is_empty(here));
    }

    const auto listed = RunCommand(run + "--list");
    EXPECT_EQ(listed.exitCode, 0) << listed.output;
    EXPECT_NE(listed.output.find("docs/deep/data.bin"), std::string::npos) << listed.output;
    EXPECT_TRUE(fs::is_empty(here));

    const auto tested = RunCommand(run + "-t");
    EXPECT_EQ(tested.exitCode, 0) << tested.output;
    EXPECT_NE(tested.output.find("All files (6) passed the test"), std::string::npos) << tested.output;
    EXPECT_TRUE(fs::is_empty(here));

    const fs::path chosen = dir_.Path() / "chosen folder";
    const auto extracted = RunCommand(run + "-d " + Quote(chosen.string()) + " </dev/null");
    EXPECT_EQ(extracted.exitCode, 0) << extracted.output;
    EXPECT_EQ(FilesBelow(chosen), sources_.files);
    EXPECT_TRUE(fs::is_empty(here));

    quiba::test::WriteFile((chosen / "stored.raw").string(), std::string("mine"));
    const auto kept = RunCommand(run + "--directory=" + Quote(chosen.string()) + " --overwrite=never </dev/null");
    EXPECT_EQ(kept.exitCode, 1) << kept.output;
    EXPECT_EQ(FilesBelow(chosen).at("stored.raw"), "mine");
    const auto replaced = RunCommand(run + "-d " + Quote(chosen.string()) + " -o always </dev/null");
    EXPECT_EQ(replaced.exitCode, 0) << replaced.output;
    EXPECT_EQ(FilesBelow(chosen).at("stored.raw"), sources_.files.at("stored.raw"));

    struct Refusal {
        std::string arguments;
        std::string message;
    };
    for (const Refusal& refusal : {Refusal{"--frobnicate", "unknown option: --frobnicate"},
                                   Refusal{"-o sometimes", "unknown overwrite choice: sometimes"},
                                   Refusal{"-d", "option -d needs a value"},
                                   Refusal{"--list=yes", "option --list takes no value"},
                                   Refusal{"stray", "unexpected argument: stray"}}) {
        const auto refused = RunCommand(run + refusal.arguments);
        EXPECT_EQ(refused.exitCode, 2) << refusal.arguments;
        EXPECT_NE(refused.output.find(refusal.message), std::string::npos) << refused.output;
        EXPECT_NE(refused.output.find("--help"), std::string::npos) << refused.output;
    }
    EXPECT_TRUE(fs::is_empty(here));
}

// Runs a package on a pseudo-terminal and answers its questions as they appear: each
// prompt ending the output so far gets its answer typed (only then, as a user would,
// so that what the terminal echoes is what the program lets it echo).
const char* const kTerminalScript = R"(import os, pty, select, sys
package, folder = sys.argv[1], sys.argv[2]
answers = dict(zip(sys.argv[3::2], sys.argv[4::2]))
pid, fd = pty.fork()
if pid == 0:
    os.chdir(folder)
    env = {k: v for k, v in os.environ.items() if k not in ('DISPLAY', 'WAYLAND_DISPLAY', 'QT_QPA_PLATFORM')}
    os.execve(package, [package], env)
out, answered = b'', 0
while True:
    ready, _, _ = select.select([fd], [], [], 30)
    if not ready:
        break
    try:
        chunk = os.read(fd, 4096)
    except OSError:
        break
    if not chunk:
        break
    out += chunk
    for prompt, answer in answers.items():
        if out[answered:].rstrip(b' ').endswith(prompt.encode().rstrip(b' ')):
            os.write(fd, (answer + chr(10)).encode())
            answered = len(out)
_, status = os.waitpid(pid, 0)
sys.stdout.buffer.write(out)
sys.exit(os.waitstatus_to_exitcode(status))
)";

// At a terminal the package asks before replacing a file (although its own rule is
// "Always"), asks for the password without echoing it, and draws its progress.
TEST_F(StubProgramTest, AtATerminalAsksHidesThePasswordAndShowsProgress)
{
    if (!quiba::test::HasTool("python3"))
        GTEST_SKIP() << "python3 plays the user at the terminal";
    sources_.files["secret.txt"] = quiba::test::MixedBytes(9000, 3);
    sources_.password = "hunter2";
    fs::remove(archive_);
    fs::remove_all(dir_.Path() / "src");
    ASSERT_TRUE(MakeSourceArchive(dir_.Path(), archive_, sources_));
    const std::string package = Package({{slDirectory, ""}, {slOverwriteMode, "1"}});
    const fs::path here = dir_.Path() / "here";
    fs::create_directories(here / "docs");
    quiba::test::WriteFile((here / "stored.raw").string(), std::string("mine"));
    quiba::test::WriteFile((here / "docs/readme.txt").string(), std::string("mine too"));
    const std::string script = dir_ / "terminal.py";
    quiba::test::WriteFile(script, std::string(kTerminalScript));

    const std::string storedQuestion = "Replace existing copy of: stored.raw? [y]es, [n]o, [A]ll, [N]one: ";
    const std::string readmeQuestion = "Replace existing copy of: readme.txt? [y]es, [n]o, [A]ll, [N]one: ";
    const std::string passwordQuestion =
        "secret.txt is encrypted with a password. Please enter the password (empty: Skip File): ";
    const auto result = RunCommand("python3 " + Quote(script) + " " + Quote(package) + " " + Quote(here.string()) +
                                   " " + Quote(storedQuestion) + " y " + Quote(readmeQuestion) + " n " +
                                   Quote(passwordQuestion) + " hunter2");
    EXPECT_EQ(result.exitCode, 1) << result.output;  // readme.txt was kept
    EXPECT_NE(result.output.find(storedQuestion), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(readmeQuestion), std::string::npos) << result.output;
    EXPECT_NE(result.output.find(passwordQuestion), std::string::npos) << result.output;
    EXPECT_EQ(result.output.find("hunter2"), std::string::npos) << "the password was echoed: " << result.output;
    EXPECT_NE(result.output.find("%]"), std::string::npos) << "no progress drawn: " << result.output;
    EXPECT_NE(result.output.find("Some files were not extracted (All Files: 7; Extracted: 6)"), std::string::npos)
        << result.output;
    auto files = FilesBelow(here);
    EXPECT_EQ(files["docs/readme.txt"], "mine too");
    files["docs/readme.txt"] = sources_.files.at("docs/readme.txt");
    EXPECT_TRUE(files == sources_.files) << "not every file came out bit for bit";
}

// Waits until text appears in the memory map of process pid (or it ends or time runs out).
bool MapsShow(pid_t pid, const std::string& text)
{
    for (int tries = 0; tries < 300; ++tries) {
        std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
        const std::string content((std::istreambuf_iterator<char>(maps)), std::istreambuf_iterator<char>());
        if (content.find(text) != std::string::npos)
            return true;
        if (::waitpid(pid, nullptr, WNOHANG) == pid)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// With a display (offscreen here) and the system's Qt, the package loads its window
// module from memory and shows its window rather than working in text mode.
TEST_F(StubProgramTest, WindowModuleLoadsWhereQtAndADisplayAre)
{
    const std::string package = Package();
    const std::string log = dir_ / "log.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> environment = {"QT_QPA_PLATFORM=offscreen", "HOME=" + dir_.Path().string(),
                                            "XDG_CONFIG_HOME=" + (dir_.Path() / "config").string(),
                                            "XDG_RUNTIME_DIR=" + dir_.Path().string()};
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string program = package;
    char* argv[] = {program.data(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, package.c_str(), &actions, nullptr, argv, envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    const bool moduleMapped = MapsShow(pid, "quiba-stub-window");
    const bool qtMapped = MapsShow(pid, "libQt6Widgets");
    const bool stillRunning = ::waitpid(pid, nullptr, WNOHANG) == 0;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    const auto bytes = quiba::test::ReadFile(log);
    const std::string output(bytes.begin(), bytes.end());
    EXPECT_TRUE(moduleMapped) << output;
    EXPECT_TRUE(qtMapped) << output;
    EXPECT_TRUE(stillRunning) << "the window should wait for the user: " << output;
    EXPECT_EQ(output.find("text mode"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(dir_.Path() / "stored.raw"));
}

}  // namespace
