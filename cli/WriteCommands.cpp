// The commands that change an archive or write a new one: add, remove, comment,
// repair and sfx. Each rebuilds the archive in a work file through the engine, so a
// failure (or Ctrl-C) leaves the old archive as it was.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>

#include "CliSession.h"
#include "write/AesEntryEncryption.h"
#include "base/Exception.h"
#include "platform/NativePath.h"

namespace quiba::cli {

namespace {

namespace fs = std::filesystem;

const char* const kAddHelp =
    "Usage: quiba-cli add [OPTIONS] ARCHIVE PATH...\n"
    "Add files and folders to ARCHIVE, which is made when missing. Each file is stored\n"
    "with its path as given, relative to the current folder, as zip stores it. A PATH\n"
    "may hold the wildcards * and ? (quote it so the shell leaves it alone).\n"
    "\n"
    "  -l, --level N           compression level 0 (store) to 9 (best); default 6\n"
    "  -r, --recurse           add folders with their contents, each folder stored as an\n"
    "                          entry too (so empty folders are kept), and search the\n"
    "                          folders below a wildcard's folder\n"
    "  -j, --junk-paths        store file names only, without their folders\n"
    "      --root DIR          store the paths relative to DIR instead of the current folder\n"
    "      --full-paths        store each file's whole folder path (without the leading /)\n"
    "  -u, --update            add new files, replace entries whose file is newer (default)\n"
    "      --replace           add new files, always replace existing entries\n"
    "  -f, --freshen           only replace existing entries whose file is newer\n"
    "  -x, --exclude PATTERN   never add files matching PATTERN (may be repeated); a\n"
    "                          pattern with \"/\" is matched against the file's path\n"
    "                          (from the current folder unless it starts with / or *),\n"
    "                          otherwise against the file name\n"
    "  -n, --no-compress PATTERN  store files whose name matches PATTERN (may be repeated)\n"
    "  -p, --password          encrypt with a password asked for on the terminal (echo off)\n"
    "      --password-file F   encrypt with the first line of file F (\"-\": standard input)\n"
    "      --aes               encrypt with AES-256 (read by 7-Zip, WinZip and Quiba, not\n"
    "                          by old tools) instead of the traditional zip cipher\n"
    "      --split SIZE        write a new archive as numbered blocks of SIZE bytes\n"
    "                          (suffix k, m or g; at least 64k): ARCHIVE.001, .002 ...; the\n"
    "                          last block holds the directory and is the one to open\n"
    "      --dos-names         write names for old DOS tools: CP437 where it can hold the\n"
    "                          name, MS-DOS attributes (without it, names that are not\n"
    "                          plain ASCII are UTF-8, and Unix modes and times are kept)\n"
    "      --symlinks          store symbolic links as links (the default)\n"
    "      --no-symlinks       store what symbolic links point to instead\n"
    "      --threads N         compress on N threads (default: one per core); the\n"
    "                          archive's bytes are the same for any N\n"
    "  -q, --quiet             only errors\n"
    "  -h, --help              this help\n"
    "\n"
    "\"quiba-cli add -r out.zip docs\" stores docs/, docs/a.txt, docs/img/ ... as\n"
    "\"zip -r out.zip docs\" does. An absolute PATH is stored from / on, without the\n"
    "leading /, as zip stores it. A PATH above the current folder (\"../docs\") is\n"
    "stored without its leading \"../\" (zip keeps it; unzip drops it). When the\n"
    "PATHs of one run start from different folders (absolute and relative, or\n"
    "climbing unequally), all are named from the current folder, and those outside it\n"
    "from / on. No stored name holds \"..\". --root DIR names every path from DIR.\n"
    "Old spellings still accepted in this release: --jobs N for --threads N, and\n"
    "--paths, which is now the default.\n"
    "\n"
    "Exit codes: 0 done, 1 some files were missing or skipped, or the archive could not\n"
    "be written (it is then left as it was), 2 usage error, 3 the existing archive\n"
    "cannot be read.\n";

const char* const kRemoveHelp =
    "Usage: quiba-cli remove [OPTIONS] ARCHIVE PATTERN...\n"
    "Remove the entries matching a PATTERN. A pattern without \"/\" is matched against\n"
    "the entries' file names in every folder, one with \"/\" against the whole stored\n"
    "name; a pattern without wildcards must name an entry exactly (case is ignored).\n"
    "\n"
    "  -q, --quiet   only errors\n"
    "  -h, --help    this help\n"
    "\n"
    "Exit codes: 0 done, 1 no entry matched or the archive could not be written,\n"
    "2 usage error, 3 the archive cannot be read.\n";

const char* const kCommentHelp =
    "Usage: quiba-cli comment [OPTIONS] ARCHIVE [TEXT]\n"
    "Set the archive comment to TEXT (an empty TEXT removes it). Without TEXT (and\n"
    "without --file) the comment is printed.\n"
    "\n"
    "  -e, --entry NAME   the comment of the entry stored as NAME instead\n"
    "  -F, --file FILE    take the text from FILE (\"-\": standard input)\n"
    "      --raw-names    print the comment as stored (by default control and\n"
    "                     direction characters other than line breaks and tabs are\n"
    "                     shown escaped: \\x1b, \\u202e ...)\n"
    "  -h, --help         this help\n"
    "\n"
    "Exit codes: 0 done, 1 no such entry or the archive could not be written,\n"
    "2 usage error, 3 the archive cannot be read.\n";

const char* const kRepairHelp =
    "Usage: quiba-cli repair [OPTIONS] ARCHIVE -o OUTPUT\n"
    "Copy the sound entries of a damaged ARCHIVE into the new archive OUTPUT. A\n"
    "missing or broken directory is rebuilt from the entries' own headers; every\n"
    "entry is tested and those that fail are left out. ARCHIVE is not changed.\n"
    "\n"
    "  -o, --output FILE       the repaired archive (required)\n"
    "      --force             replace OUTPUT when it exists\n"
    "  -p, --password          ask for the password of encrypted entries (echo off)\n"
    "      --password-file F   the password is the first line of file F\n"
    "  -q, --quiet             only errors\n"
    "  -h, --help              this help\n"
    "\n"
    "Encrypted entries can only be tested with their password: without it they\n"
    "count as failed and are left out.\n"
    "Exit codes: 0 every entry kept, 1 some entries were left out or nothing could be\n"
    "written, 2 usage error, 3 the archive cannot be read at all.\n";

const char* const kSfxHelp =
    "Usage: quiba-cli sfx [OPTIONS] ARCHIVE --stub STUB [-o OUTPUT]\n"
    "Write a self-extracting program: the program STUB followed by the archive.\n"
    "\n"
    "  -s, --stub STUB     the self-extractor program to put in front (required)\n"
    "  -o, --output FILE   the program to write (default: ARCHIVE with the extension .EXE)\n"
    "  -h, --help          this help\n"
    "\n"
    "Exit codes: 0 done, 1 the program could not be written, 2 usage error, 3 the\n"
    "archive cannot be read.\n";

// The smallest --split block, 64 KiB; CommandAdd rejects a smaller size only after ParseSize has
// accepted it, so "32k" (32768 bytes) parses but is refused there.
constexpr int64_t kSmallestBlock = 65536;

// "1440000", "700k", "650m", "4g" (k, m, g: 1024, 1024^2, 1024^3).
int64_t ParseSize(const std::string& text)
{
    // Receives how many characters std::stoll consumed; everything after them is taken as the unit
    // suffix.
    size_t used = 0;
    long long value = 0;
    // std::stoll throws when there are no leading digits or the number overflows long long; both
    // cases become a UsageError with the text quoted. It also skips leading spaces and takes a
    // sign, so "-5" parses and is then rejected by the range check.
    try {
        value = std::stoll(text, &used);
    } catch (const std::exception&) {
        throw UsageError{"not a size: '" + text + "'"};
    }
    int64_t unit = 1;
    // The suffix must be exactly one of the six letters or empty; "10kb" or "10 k" leaves a longer
    // suffix and is refused.
    const std::string suffix = text.substr(used);
    if (suffix == "k" || suffix == "K")
        unit = 1024;
    else if (suffix == "m" || suffix == "M")
        unit = 1024 * 1024;
    else if (suffix == "g" || suffix == "G")
        unit = 1024 * 1024 * 1024;
    else if (!suffix.empty())
        throw UsageError{"not a size: '" + text + "'"};
    // Dividing the 4 GiB bound by the unit keeps value * unit within 2^32 without overflowing. For
    // "4g", 2^32 / 2^30 = 4, so 4 passes and gives 2^32; "5g" fails. "700k" gives 700 * 1024 =
    // 716800. Zero and negative values fail too.
    if (value <= 0 || value > (int64_t(1) << 32) / unit)
        throw UsageError{"size out of range: '" + text + "'"};
    return value * unit;
}

// Resolves against the current folder, then drops "." and ".." lexically, without touching the
// disk, so symbolic links stay unresolved. A trailing separator survives ("docs/" becomes
// ".../docs/"), which is why callers strip a final '/'.
std::string Absolute(const std::string& path)
{
    return fs::absolute(path).lexically_normal().string();
}

// The folder a PATH's stored name starts below, as zip names it: the current folder
// for a relative PATH, "/" for an absolute one. zip keeps a leading "../" in the name,
// which extractors then drop (or refuse); here it climbs the folder instead, so the
// name is what an extraction of zip's archive gives and never leads upwards.
std::string NamingRootOf(const std::string& path)
{
    // The normalized path keeps every unresolved ".." at its front ("a/../../b" becomes "../b"),
    // so counting the leading ".." parts counts how far the PATH climbs.
    const fs::path given(path);
    if (given.is_absolute())
        return "/";
    fs::path folder = fs::current_path();
    // With the current folder at /home/u/w, "../../docs" climbs twice and gives /home/u; "docs" or
    // "." stops at the first part and gives /home/u/w.
    for (const fs::path& part : given.lexically_normal()) {
        if (part != "..")
            break;
        folder = folder.parent_path();
    }
    return folder.string();
}

// The one folder the stored names of a run start below: that of every PATH when they
// agree; otherwise the current folder, and the PATHs outside it are stored whole
// (without the leading "/").
std::string NamingRoot(const std::vector<std::string>& paths)
{
    // Needs at least one PATH: paths.front() on an empty vector is undefined, and CommandAdd only
    // calls this after checking that a PATH follows the archive. For "../a" and "../b" both roots
    // are the parent folder, and that folder is returned. For "docs" and "/etc/x" the roots are
    // the current folder and "/", so the current folder is returned.
    const std::string first = NamingRootOf(paths.front());
    for (const std::string& path : paths)
        if (NamingRootOf(path) != first)
            return fs::current_path().string();
    return first;
}

// An archive name of one to three digits after -j: most likely a script written when
// "-j N" set the thread count, which would now make an archive named N.
bool LooksLikeOldThreadCount(const std::string& archive)
{
    // True only for one to three characters that are all digits, such as "4" or "16".
    const bool digits = !archive.empty() && archive.size() <= 3 &&
                        archive.find_first_not_of("0123456789") == std::string::npos;
    std::error_code ec;
    // An existing file with such a name is taken as a real archive, so the check only fires for a
    // name that is not there yet. A stat error through ec counts as not existing.
    return digits && !fs::exists(archive, ec);
}

// With the error_code overload, a path that does not exist gives false rather than an exception.
// The !ec test also turns any other error into "not the same file". Because of this, a check
// against an output that is not there yet always says "different".
bool SameFile(const std::string& a, const std::string& b)
{
    std::error_code ec;
    return fs::equivalent(a, b, ec) && !ec;
}

}  // namespace

// Parses and cross-checks the options, then sets up session.Engine: the naming root, the level,
// the threads, the encryption, splitting, the exclude patterns and the items. It then hooks the
// engine's events and runs ZipFiles inside RunGuarded. The events report each file, skip and
// progress, and the result decides exit code 0 or 1. Usage errors throw UsageError before any
// archive is touched.
int CommandAdd(int argc, char** argv)
{
    int level = 6;
    bool recurse = false;
    // Set only by the old --paths spelling, which is now the default. It is used only in the
    // conflict checks below.
    bool paths = false;
    bool junkPaths = false;
    bool fullPaths = false;
    std::string root;
    // Each of -u, --replace and -f overwrites this, so the last one given wins.
    TZipAction action = zaUpdate;
    std::vector<std::string> exclude;
    std::vector<std::string> noCompress;
    bool quiet = false;
    bool prompt = false;
    std::string passwordFile;
    // 0 means the archive is not split. Any other value is a block size of at least
    // kSmallestBlock.
    int64_t split = 0;
    bool aes = false;
    bool dosNames = false;
    bool symlinks = true;
    // 0 unless --threads or --jobs is given; it is passed unchanged to zip.Workers.
    unsigned threads = 0;
    // ParseOptions returns the positional arguments (the archive, then the PATHs). It calls the
    // handler once for each option given, with its value when the table marks it as taking one.
    // The final else handles "quiet" only because every other name is tested before it. A new
    // option needs its own branch, or it would silently switch on quiet mode.
    auto args = ParseOptions(argc, argv,
                             {{"level", true, 'l'},
                              kThreadsOption,
                              kOldJobsOption,
                              {"recurse", false, 'r'},
                              {"junk-paths", false, 'j'},
                              {"paths", false, 0},
                              {"root", true, 0},
                              {"full-paths", false, 0},
                              {"update", false, 'u'},
                              {"replace", false, 0},
                              {"freshen", false, 'f'},
                              {"exclude", true, 'x'},
                              {"no-compress", true, 'n'},
                              {"password", false, 'p'},
                              {"password-file", true, 0},
                              {"aes", false, 0},
                              {"quiet", false, 'q'},
                              {"split", true, 0},
                              {"dos-names", false, 0},
                              {"symlinks", false, 0},
                              {"no-symlinks", false, 0}},
                             kAddHelp, [&](const std::string& name, const std::string& value) {
                                 if (name == "dos-names") {
                                     dosNames = true;
                                 } else if (IsThreadsOption(name)) {
                                     threads = ParseThreads(value);
                                 } else if (name == "symlinks" || name == "no-symlinks") {
                                     symlinks = name == "symlinks";
                                 } else if (name == "split") {
                                     split = ParseSize(value);
                                     if (split < kSmallestBlock)
                                         throw UsageError{"--split: a block holds at least 64k bytes"};
                                 } else if (name == "level") {
                                     // Exactly one character from '0' to '9': "10", "" and "x" are
                                     // refused.
                                     if (value.size() != 1 || value[0] < '0' || value[0] > '9')
                                         throw UsageError{"the level must be a digit 0 to 9, not '" + value + "'"};
                                     level = value[0] - '0';
                                 } else if (name == "recurse") {
                                     recurse = true;
                                 } else if (name == "paths") {
                                     paths = true;
                                 } else if (name == "junk-paths") {
                                     junkPaths = true;
                                 } else if (name == "root") {
                                     root = value;
                                 } else if (name == "full-paths") {
                                     fullPaths = true;
                                 } else if (name == "update") {
                                     action = zaUpdate;
                                 } else if (name == "replace") {
                                     action = zaReplace;
                                 } else if (name == "freshen") {
                                     action = zaFreshen;
                                 } else if (name == "exclude") {
                                     exclude.push_back(value);
                                 } else if (name == "no-compress") {
                                     noCompress.push_back(value);
                                 } else if (name == "password") {
                                     prompt = true;
                                 } else if (name == "password-file") {
                                     passwordFile = value;
                                 } else if (name == "aes") {
                                     aes = true;
                                 } else {
                                     quiet = true;
                                 }
                             });
    if (args.empty())
        throw UsageError{"no archive given"};
    if (args.size() < 2)
        throw UsageError{"no files given"};
    // --full-paths, --root and -j choose how names are stored, so each excludes the others. The
    // old --paths is refused alongside them.
    if (fullPaths && (paths || !root.empty()))
        throw UsageError{"--full-paths excludes --paths and --root"};
    if (junkPaths && (paths || fullPaths || !root.empty()))
        throw UsageError{"--junk-paths excludes --paths, --root and --full-paths"};
    // Catches "-j 4 out.zip a" from the time "-j N" meant threads. Here "4" would now be the
    // archive, and it is refused only when no file "4" exists.
    if (junkPaths && LooksLikeOldThreadCount(args[0]))
        throw UsageError{"'-j' stores file names only and no longer takes a thread count (use --threads " +
                         args[0] + "); '" + args[0] + "' would be the archive"};
    if (prompt && !passwordFile.empty())
        throw UsageError{"--password and --password-file exclude each other"};
    // --aes only picks the cipher, so a password source must be given with it.
    if (aes && !prompt && passwordFile.empty())
        throw UsageError{"--aes needs --password or --password-file"};
    if (!root.empty() && !fs::is_directory(root))
        throw UsageError{"--root: '" + root + "' is not a folder"};

    // Checked before the session opens anything. A split run only writes a new archive, never one
    // that already exists.
    if (split && fs::exists(args[0]))
        throw UsageError{"--split writes a new archive, and '" + args[0] + "' exists"};

    Session session(quiet);
    // The password is set up before the archive is opened. --password-file is checked first, and
    // the two were already refused together above.
    if (!passwordFile.empty())
        session.ReadPasswordFile(passwordFile);
    else if (prompt)
        session.PromptPassword(true);
    // add alone passes false here; it is the only one of these commands whose archive may be
    // missing.
    session.OpenArchive(args[0], false);
    TVUDEvu& zip = session.Engine;
    // Paths are stored unless junked: relative to the current folder, as zip stores
    // them, or to --root, or whole with --full-paths.
    const bool storePaths = !junkPaths;
    // Stays empty for --full-paths and -j. The folder-entry test below then never matches it.
    std::string rootFolder;
    if (fullPaths) {
        zip.SetStorePaths(true);
    } else if (storePaths) {
        // For example, with --root out/ Absolute gives ".../out/". The next lines strip the final
        // '/' but keep a lone "/", so the root compares equal to the folder bases built below.
        rootFolder = root.empty() ? NamingRoot({args.begin() + 1, args.end()}) : Absolute(root);
        if (rootFolder.size() > 1 && rootFolder.back() == '/')
            rootFolder.pop_back();
        zip.SetRootDir(rootFolder);
        zip.SetRelativePaths(true);  // also turns StorePaths and Recurse on
    }
    zip.Recurse = recurse;
    zip.PackLevel = level;
    zip.Workers = threads;
    zip.Encryption = aes ? TEncryption::Aes256 : TEncryption::Traditional;
    zip.DosNames = dosNames;
    zip.StoreSymLinks = symlinks;
    if (split) {
        // Every block, the first included, is split bytes long. Only the last block, which holds
        // the directory, may be shorter.
        zip.MultiZipInfo.MultiMode = mmBlocks;
        zip.MultiZipInfo.BlockSize = split;
        zip.MultiZipInfo.FirstBlockSize = split;
    }
    zip.ZipAction = action;
    // The engine matches a pattern with a folder part against the whole path of a
    // file; a relative one is meant from the current folder.
    for (const std::string& x : exclude) {
        const bool relative = x.find('/') != std::string::npos && x[0] != '/' && x[0] != '*';
        zip.ExcludeList.push_back(platform::FromNativePath(relative ? fs::current_path().string() + "/" + x : x));
    }
    // Unlike the exclude patterns, these are converted with ToBackslashes only, not through
    // FromNativePath.
    for (const std::string& n : noCompress)
        zip.NoCompressList.push_back(ToBackslashes(n));

    // Items as the engine takes them: absolute files, folders ending in "/" (a folder
    // entry), and wildcards (">" in front: this one always searches subfolders).
    const bool archiveExists = fs::exists(args[0]);
    std::vector<std::string> items;
    // The paths as given, by the absolute form the engine reports them in.
    std::map<std::string, std::string> givenAs;
    bool folderGiven = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& path = args[i];
        std::error_code ec;
        // The error_code overload means a missing PATH gives a non-directory status instead of
        // throwing. It then goes to the file branch, and the engine reports it through
        // OnNoSuchFile.
        const auto status = fs::status(path, ec);
        if (fs::is_directory(status)) {
            // Reported through session.Failed, so a folder given without -r makes the exit code 1.
            if (!recurse) {
                session.Failed(path, "is a folder, not added (-r adds folders with their contents)");
                continue;
            }
            const std::string folder = Absolute(path);
            // Strips a trailing '/' from Absolute's result but keeps "/" itself, so the
            // comparisons with "/" and rootFolder below work.
            const std::string base = folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1)
                                                                                 : folder;
            folderGiven = true;
            // A folder entry is named by its path below the root: the root itself (say
            // ".") would get an empty name, so it has none.
            if (storePaths && base != "/" && base != rootFolder)
                items.push_back(base + "/");
            givenAs[base] = path;
            items.push_back(">" + (base == "/" ? std::string() : base) + "/*");
            continue;
        }
        // Only checked when the archive already exists, since SameFile is false for a missing path
        // anyway.
        if (archiveExists && SameFile(path, args[0])) {
            session.Error(path, "is the archive itself, not added");
            continue;
        }
        items.push_back(Absolute(path));
        givenAs[items.back()] = path;
    }
    // Replaces the engine's list wholesale with the items built above.
    zip.FilesList = items;
    // Folders given to -r are stored as entries, with every folder below them, so that
    // empty folders survive; a wildcard alone adds only files.
    zip.AddDirEntriesOnRecurse = folderGiven && storePaths;
    // Turns a path reported by the engine back into the argument the user typed, when the engine
    // reports a given file or folder exactly. Files found inside a folder or by a wildcard are
    // shown as native absolute paths.
    auto shown = [&](const std::string& enginePath) {
        const std::string native = platform::ToNativePath(enginePath);
        const auto it = givenAs.find(native);
        return it != givenAs.end() ? it->second : native;
    };

    // The hooks are set inside the lambda and capture these locals by reference. The lambda's
    // return value is the command's exit code.
    return RunGuarded(session, false, [&] {
        session.ConnectReadEvents();
        zip.OnNoSuchFile = [&](TVUDEvu&, const std::string& name) {
            session.Failed(shown(name), "no such file or folder");
        };
        // Files already added, so that one file reached twice (a folder and a wildcard
        // over it) is not taken for two files clashing on one stored name.
        std::set<std::string> added;
        // skipNoOverwrite for a name already started means the same file was reached twice, for
        // example by a folder and a wildcard over it, so it is ignored. The same reason for a new
        // name is a stored-name clash. Every other reason is reported as a file that cannot be
        // opened.
        zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason reason, const std::string& name, int, bool&) {
            if (reason == skipNoOverwrite && added.count(name))
                return;
            if (reason == skipNoOverwrite)
                session.Failed(shown(name), "not added: another file of the same stored name is in this run");
            else
                session.Failed(shown(name), "cannot be opened, not added");
        };
        std::string current;
        // Records the file in added for the skip check above, and keeps its stored name, in
        // slashes, for the progress line and the OnEndZip message.
        zip.OnStartZip = [&](TVUDEvu&, const std::string& name, TZipHeaderInfo& header, bool&) {
            added.insert(name);
            current = ToSlashes(header.StoredName());
        };
        zip.OnEndZip = [&](TVUDEvu&, const std::string&, uint64_t size, uint64_t packed, uint64_t) {
            // Folder entries end in '/' and carry no data, so they get no ratio.
            if (current.empty() || current.back() == '/') {
                session.Info("     adding: " + current);
                return;
            }
            // What the encryption adds before and after the data is not compression.
            const uint64_t overhead = zip.Password.empty() ? 0 : aes ? AesOverhead(TAesEntryEncryption::kStrength) : 12;
            // Keeps the unsigned subtraction from wrapping when packed is smaller than the
            // overhead.
            const uint64_t data = packed < overhead ? packed : packed - overhead;
            // Rounds the packed share to the nearest percent before subtracting. For size 1000 and
            // data 333, (33300 + 500) / 1000 = 33, so saved is 67. An empty file gives 0. Data
            // larger than the file gives a negative figure.
            const int saved = size == 0 ? 0 : static_cast<int>(100 - static_cast<int64_t>((data * 100 + size / 2) / size));
            session.Info("     adding: " + current + (data == size && saved == 0 ? " (stored)" : " (deflated " +
                                                                                          std::to_string(saved) + "%)"));
        };
        zip.OnTotalPercentDone = [&](TVOZEvOvo&, int percent) { session.Progress(percent, current); };
        // The directory is read first so that the archive comment is carried over.
        if (archiveExists)
            session.ReadDirectory();
        const int count = zip.ZipFiles();
        session.ClearProgress();
        // Nothing to add to a new archive: leave no empty archive behind.
        if (count == 0 && !archiveExists && !split) {
            std::error_code ec;
            fs::remove(zip.ZipName(), ec);
            session.Failed(args[0], "nothing added; no archive written");
            return kExitSomeFailed;
        }
        // One block means the output is an ordinary archive, so nothing extra is said.
        if (split && zip.DiskCount() > 1)
            session.Info("Wrote " + std::to_string(zip.DiskCount()) + " blocks; the last, " +
                         fs::path(zip.ZipName()).filename().string() + ", is the one to open.");
        // Any problem counted by session.Failures(), such as the skips and missing files above,
        // gives exit 1 even though the archive was written.
        return session.Failures() == 0 ? kExitOk : kExitSomeFailed;
    });
}

// Reads the directory, hands the PATTERNs to the engine as its file list and removes the matching
// entries. Each removal is printed. If no entry matches, the result is exit 1.
int CommandRemove(int argc, char** argv)
{
    bool quiet = false;
    // quiet is the only option, so the handler ignores the name it is given.
    auto args = ParseOptions(argc, argv, {{"quiet", false, 'q'}}, kRemoveHelp,
                             [&](const std::string&, const std::string&) { quiet = true; });
    if (args.empty())
        throw UsageError{"no archive given"};
    if (args.size() < 2)
        throw UsageError{"no patterns given"};
    Session session(quiet);
    session.OpenArchive(args[0], true);
    return RunGuarded(session, false, [&] {
        TVUDEvu& zip = session.Engine;
        // Read before RemoveEntries, so the patterns are matched against the archive's entries.
        session.ReadDirectory();
        // Clears the list, then adds the patterns in backslash form, in the order given.
        zip.FilesList.clear();
        for (size_t i = 1; i < args.size(); ++i)
            zip.FilesList.push_back(ToBackslashes(args[i]));
        zip.OnDeleteEntry = [&](TVUDEvu&, const std::string& name, bool&) {
            session.Info("   removing: " + ToSlashes(name));
        };
        const int removed = zip.RemoveEntries();
        if (removed == 0) {
            session.Failed(session.ArchiveArg(), "no entry matches; nothing removed");
            return kExitSomeFailed;
        }
        return kExitOk;
    });
}

// Prints or sets a comment, for the archive or, with -e, for one entry. The new text comes from
// the argument or from --file, and its size is checked before the archive is opened. Without text
// the comment is printed through ShownComment; with text it is set and saved through SaveChanges.
int CommandComment(int argc, char** argv)
{
    std::string entry;
    // Kept apart from entry so that "-e ''" still means an entry lookup, with an empty name, and
    // not the archive comment.
    bool entryGiven = false;
    std::string file;
    bool rawNames = false;
    auto args = ParseOptions(argc, argv, {{"entry", true, 'e'}, {"file", true, 'F'}, {"raw-names", false, 0}},
                             kCommentHelp, [&](const std::string& name, const std::string& value) {
                                 if (name == "raw-names") {
                                     rawNames = true;
                                 } else if (name == "entry") {
                                     entry = value;
                                     entryGiven = true;
                                 } else {
                                     file = value;
                                 }
                             });
    if (args.empty())
        throw UsageError{"no archive given"};
    // The text must be a single argument; only the archive and the text are accepted.
    if (args.size() > 2)
        throw UsageError{"the comment must be one argument (quote it)"};
    if (args.size() == 2 && !file.empty())
        throw UsageError{"give the text or --file, not both"};
    // Empty means "print"; a set but empty string means "remove the comment". For example,
    // "comment a.zip ''" sets text to "" and clears the comment.
    std::optional<std::string> text;
    if (args.size() == 2)
        text = args[1];
    // Never quiet: in print mode the output is the whole point.
    Session session(false);
    session.SetRawNames(rawNames);
    if (!file.empty()) {
        std::string read;
        // "-" reads standard input to its end, final line break included.
        if (file == "-") {
            read.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
        } else {
            std::ifstream in(file, std::ios::binary);
            if (!in) {
                session.Error(file, "cannot read the comment file");
                // An unreadable comment file ends the command with exit 2 before the archive is
                // opened.
                return kExitUsage;
            }
            read.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
        text = read;
    }
    // Checked before the archive is opened. A zip comment length is a 16-bit field, so 65536 bytes
    // are refused.
    if (text && text->size() > 0xFFFF)
        throw UsageError{"a comment holds at most 65535 bytes"};
    session.OpenArchive(args[0], true);
    return RunGuarded(session, false, [&] {
        TVUDEvu& zip = session.Engine;
        session.ReadDirectory();
        int index = -1;
        if (entryGiven) {
            // The name is compared exactly, in backslash form, with each EntryFullName: there is
            // no pattern matching and no case folding here, unlike remove. The first match wins.
            const std::string wanted = ToBackslashes(entry);
            for (int i = 0; i < zip.EntryCount() && index < 0; ++i)
                if (zip.EntryFullName(i) == wanted)
                    index = i;
            if (index < 0) {
                session.Failed(entry, "no such entry in " + session.ArchiveArg());
                return kExitSomeFailed;
            }
        }
        if (!text) {
            const std::string shown =
                session.ShownComment(index >= 0 ? zip.EntryComment(index) : zip.ArchiveComment());
            std::fwrite(shown.data(), 1, shown.size(), stdout);
            // A line break is added only when the comment does not already end in one. An empty
            // comment prints nothing at all.
            if (!shown.empty() && shown.back() != '\n')
                std::fputc('\n', stdout);
            return kExitOk;
        }
        if (index >= 0)
            zip.SetEntryComment(index, *text);
        else
            zip.SetArchiveComment(*text);
        zip.SaveChanges();
        return kExitOk;
    });
}

// Checks that the output is a new file, sets up the password, then runs the engine's
// RepairArchive. The engine's file-dialog requests are answered with the damaged archive and the
// target. Entries reported as failed during the run count as left out and give exit 1. A missing
// output after the run also gives exit 1.
int CommandRepair(int argc, char** argv)
{
    std::string output;
    bool force = false;
    bool quiet = false;
    bool prompt = false;
    std::string passwordFile;
    auto args = ParseOptions(argc, argv,
                             {{"output", true, 'o'},
                              {"force", false, 0},
                              {"password", false, 'p'},
                              {"password-file", true, 0},
                              {"quiet", false, 'q'}},
                             kRepairHelp, [&](const std::string& name, const std::string& value) {
                                 if (name == "output")
                                     output = value;
                                 else if (name == "force")
                                     force = true;
                                 else if (name == "password")
                                     prompt = true;
                                 else if (name == "password-file")
                                     passwordFile = value;
                                 else
                                     quiet = true;
                             });
    // Exactly one positional argument, the damaged archive.
    if (args.size() != 1)
        throw UsageError{args.empty() ? "no archive given" : "one archive only"};
    if (output.empty())
        throw UsageError{"no output file given (-o)"};
    if (prompt && !passwordFile.empty())
        throw UsageError{"--password and --password-file exclude each other"};
    Session session(quiet);
    session.OpenArchive(args[0], true);
    // SameFile catches an existing output that is the archive under another name or link. The
    // comparison of absolute forms covers a path that SameFile cannot check, since SameFile is
    // false for a missing file.
    if (SameFile(args[0], output) || Absolute(args[0]) == Absolute(output))
        throw UsageError{"the output must be a new file, not the damaged archive"};
    // An existing output without --force ends with exit 2. A folder is refused even with --force.
    if (fs::exists(output) && !force) {
        session.Error(output, "exists (--force replaces it)");
        return kExitUsage;
    }
    if (fs::is_directory(output)) {
        session.Error(output, "is a folder");
        return kExitUsage;
    }
    if (!passwordFile.empty())
        session.ReadPasswordFile(passwordFile);
    else if (prompt)
        session.PromptPassword(false);
    // The archive path is taken from the engine after OpenArchive, and the target is made
    // absolute, before the dialog handler below captures both.
    const std::string archive = session.Engine.ZipName();
    const std::string target = Absolute(output);
    return RunGuarded(session, true, [&] {
        TVUDEvu& zip = session.Engine;
        session.ConnectReadEvents();
        // The engine asks for the damaged archive and then for the new name with its
        // file dialog; the answers are the command's arguments.
        zip.UserInterface.OpenFile = [&](const TOpenFileRequest& request) -> std::optional<std::string> {
            // Matched against this exact title. Any other request, and this one if the engine's
            // wording differs, is answered with the damaged archive.
            if (request.Title == "Select a new name for the fixed file.")
                return target;
            return archive;
        };
        const int written = zip.RepairArchive();
        // Only counts what was reported through the session during the run. An entry left out
        // without such a report would not show up here.
        const int dropped = session.Failures();
        session.Info("Repaired " + session.ArchiveArg() + " into " + output + ": " + std::to_string(written) +
                     (written == 1 ? " entry" : " entries") + " kept" +
                     (dropped ? ", " + std::to_string(dropped) + " left out" : std::string()) + ".");
        // The repair can return without writing the target, so its existence is checked rather
        // than assumed.
        if (!fs::exists(target)) {
            session.Error(output, "not written");
            return kExitSomeFailed;
        }
        return dropped == 0 ? kExitOk : kExitSomeFailed;
    });
}

// Builds a self-extracting program with the engine's MakeSelfExtractor, which writes the archive's
// name with the .EXE extension. The result is then moved to --output when one is given, and
// execute permissions are added.
int CommandSfx(int argc, char** argv)
{
    std::string stub;
    std::string output;
    auto args = ParseOptions(argc, argv, {{"stub", true, 's'}, {"output", true, 'o'}}, kSfxHelp,
                             [&](const std::string& name, const std::string& value) {
                                 if (name == "stub")
                                     stub = value;
                                 else
                                     output = value;
                             });
    if (args.size() != 1)
        throw UsageError{args.empty() ? "no archive given" : "one archive only"};
    if (stub.empty())
        throw UsageError{"no stub given (--stub)"};
    Session session(false);
    // A missing stub, or one that is not a regular file, ends with exit 2 before the archive is
    // opened.
    if (!fs::is_regular_file(stub)) {
        session.Error(stub, "no such stub program");
        return kExitUsage;
    }
    session.OpenArchive(args[0], true);
    TVUDEvu& zip = session.Engine;
    // The engine writes the archive's name with the extension ".EXE".
    fs::path written = zip.ZipName();
    // For "/d/a.zip" this gives "/d/a.EXE", the path MakeSelfExtractor writes to.
    written.replace_extension(".EXE");
    // SameFile only catches an output that already exists. A new output name is always accepted
    // here.
    if (!output.empty() && SameFile(output, args[0]))
        throw UsageError{"the output must differ from the archive"};
    return RunGuarded(session, false, [&] {
        // The directory is read first so that the archive comment is carried over.
        session.ReadDirectory();
        // The directory was read first, so MakeSelfExtractor works on the archive as read.
        zip.MakeSelfExtractor(Absolute(stub));
        // The comparison is on the strings, so "a.exe" and "a.EXE" count as different and lead to
        // a rename.
        if (!output.empty() && Absolute(output) != written.string()) {
            std::error_code ec;
            // A rename fails, for example across filesystems, so it falls back to copying over any
            // existing output and then deleting the written program.
            fs::rename(written, output, ec);
            if (ec) {
                fs::copy_file(written, output, fs::copy_options::overwrite_existing, ec);
                if (!ec)
                    fs::remove(written, ec);
            }
            // ec holds the last failure of the steps above. The message names where the program
            // was written so it can still be found.
            if (ec) {
                session.Error(output, "cannot be written: " + ec.message() + " (the program is " +
                                          written.string() + ")");
                return kExitSomeFailed;
            }
        }
        // A program: executable by whoever may read it.
        const fs::path result = output.empty() ? written : fs::path(output);
        std::error_code ec;
        // perm_options::add keeps the existing bits and only adds the execute bits for owner,
        // group and others. An error is ignored, so the command still exits 0.
        fs::permissions(result, fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec,
                        fs::perm_options::add, ec);
        session.Info("Wrote " + result.string() + ".");
        return kExitOk;
    });
}

}  // namespace quiba::cli
