// The commands that read an archive: list, test and extract.

#include <algorithm>
#include <cinttypes>
#include <filesystem>

#include "CliSession.h"
#include "OtherFormatCommands.h"
#include "OverwriteQuestion.h"
#include "ListColumns.h"
#include "base/DosDateTime.h"
#include "base/Exception.h"
#include "io/Wildcard.h"
#include "base/ZipExceptions.h"
#include "platform/FileAttributes.h"
#include "read/OverlapCheck.h"
#include "platform/NameEncoding.h"

namespace quiba::cli {

namespace {

// The exit code 1 promised here for overlapping entries comes from the final return of
// CommandList, which treats overlap like a directory finding even though the entries are still
// printed.
const char* const kListHelp =
    "Usage: quiba-cli list [OPTIONS] ARCHIVE [PATTERN...]\n"
    "List the entries of ARCHIVE (those matching a PATTERN when given), one a line:\n"
    "  size  packed-size  ratio  date time  attributes  flags  name\n"
    "Attributes are d (folder), a (archive), r (read-only), h (hidden), s (system);\n"
    "flags are c (the entry has a comment) and e (encrypted). The stored name, with\n"
    "\"/\" separators, is always the last field.\n"
    "\n"
    "  -s, --sort ORDER   name, filename, folder (alphabetical, case ignored), date\n"
    "                     (newest first), size, packed (largest first), ratio (least\n"
    "                     compressed first) or none (the default: the archive's order)\n"
    "  -v, --verbose      a header line, the compression method before each name\n"
    "                     (\"Deflated\", \"AES-256 BZip2\" ...),\n"
    "                     a totals line with the overall compression\n"
    "                     ratio, and the archive comment\n"
    "      --name-encoding CP  read names that are not marked UTF-8 in code page CP\n"
    "                     (see extract --help)\n"
    "      --raw-names    print names and comments as stored (by default control and\n"
    "                     direction characters in them are shown escaped: \\n, \\x1b,\n"
    "                     \\u202e ...), one entry a line\n"
    "  -h, --help         this help\n"
    "\n"
    "Patterns use * (any run of characters, \"/\" included), ? and <set>; case is\n"
    "ignored. An archive whose entries overlap (a zip bomb) is listed with a warning\n"
    "(exit 1); test and extract refuse it. Damage found in the archive's directory (entries\n"
    "missing, a directory rebuilt from the local headers, records that disagree) is\n"
    "reported as warnings on standard error; what could be read is listed.\n"
    "Exit codes: 0 done, 1 the directory is damaged or its entries overlap, 2 usage\n"
    "error, 3 the archive cannot be read (also an empty file, or a directory that is\n"
    "encrypted).\n";

// The promise that a damaged directory is never reported as "No errors detected" rests on
// CommandTest requiring both zero failures and zero findings before it prints that line.
const char* const kTestHelp =
    "Usage: quiba-cli test [OPTIONS] ARCHIVE [PATTERN...]\n"
    "Test the entries of ARCHIVE (those matching a PATTERN when given): each is\n"
    "decompressed and its CRC checked; nothing is written.\n"
    "\n"
    "      --threads N         decode on N threads (default: one per core)\n"
    "  -p, --password          ask for the password on the terminal (echo off)\n"
    "      --password-file F   the password is the first line of file F (\"-\": standard input)\n"
    "      --name-encoding CP  read names that are not marked UTF-8 in code page CP:\n"
    "                          cp437 (default), cp850, cp852, cp866, windows-1250,\n"
    "                          windows-1251, windows-1252, shift-jis, gbk, big5, euc-kr\n"
    "      --raw-names         print names as stored (see list --help)\n"
    "  -q, --quiet             only errors\n"
    "  -h, --help              this help\n"
    "\n"
    "Without a password, encrypted entries ask for one when run on a terminal.\n"
    "The old spelling --jobs N of --threads N is still accepted in this release.\n"
    "Damage found in the archive's directory is reported as warnings, one a line;\n"
    "such an archive is never \"No errors detected\", even when every entry passes.\n"
    "Exit codes: 0 all entries good and the directory sound, 1 some entries failed\n"
    "or the directory is damaged, 2 usage error, 3 the archive cannot be read (also\n"
    "when its entries overlap: a zip bomb; an empty file; an encrypted directory).\n";

// The two-stage behaviour described here, refusing before writing, is split: CommandExtract
// rejects an existing non-folder destination up front, and the engine's run makes the folder and
// checks the free room.
const char* const kExtractHelp =
    "Usage: quiba-cli extract [OPTIONS] ARCHIVE [-d DIR] [PATTERN...]\n"
    "Extract the entries of ARCHIVE (those matching a PATTERN when given) below DIR.\n"
    "Entries never land outside DIR.\n"
    "\n"
    "  -d, --dest DIR          destination folder (made when missing; default: the current folder)\n"
    "  -o, --overwrite MODE    when a file exists: ask (default; on a terminal, otherwise no),\n"
    "                          always, never, newer (only when the entry is newer than\n"
    "                          the file), older (only when the entry is older)\n"
    "  -j, --junk-paths        put every file in DIR itself, without the stored folders\n"
    "      --root FOLDER       strip the stored folder FOLDER from the entries' paths\n"
    "  -p, --password          ask for the password on the terminal (echo off)\n"
    "      --password-file F   the password is the first line of file F (\"-\": standard input)\n"
    "      --name-encoding CP  read names that are not marked UTF-8 in code page CP:\n"
    "                          cp437 (default), cp850, cp852, cp866, windows-1250,\n"
    "                          windows-1251, windows-1252, shift-jis, gbk, big5, euc-kr\n"
    "      --keep-special-bits give files the set-user-ID, set-group-ID and sticky bits\n"
    "                          they were stored with (dropped otherwise)\n"
    "      --no-space-check    extract even when the entries need more room than the\n"
    "                          destination's volume has free\n"
    "      --raw-names         print names as stored (see list --help)\n"
    "      --threads N         decode on N threads (default: one per core); files are\n"
    "                          still written, and questions asked, in entry order\n"
    "  -q, --quiet             only errors\n"
    "  -h, --help              this help\n"
    "\n"
    "The old spelling --jobs N of --threads N is still accepted in this release.\n"
    "Symbolic links are made only when their target stays inside DIR; any other is\n"
    "extracted as a file holding the target, with a warning.\n"
    "Nothing is written when the entries need more room than the destination's volume\n"
    "has free (exit code 1, with both figures), unless --no-space-check is given.\n"
    "Damage found in the archive's directory is reported as warnings.\n"
    "Exit codes: 0 all extracted, 1 some entries failed or were skipped (for example\n"
    "existing files not overwritten, a wrong password), the entries do not fit, or\n"
    "the directory is damaged,\n"
    "2 usage error, 3 the archive cannot be read (also when its entries overlap: a\n"
    "zip bomb).\n";

// Pairs the word given to --sort with the engine's sort mode.
struct SortName {
    const char* name;
    TZipSortMode mode;
};

// Looked up by exact, case-sensitive comparison, so "Name" is rejected. "folder" and "path" are
// two spellings of the same mode, ByDirectoryName.
constexpr SortName kSortNames[] = {
    {"name", ByName},         {"filename", ByFileName},         {"folder", ByDirectoryName},
    {"path", ByDirectoryName}, {"date", ByDate},                 {"packed", ByCompressedSize},
    {"size", ByUnCompressedSize}, {"ratio", ByRate},            {"none", ByNone},
};

// With no patterns every entry matches. Patterns are put in backslash form by ToBackslashes before
// being compared with the stored name, the same form test and extract put in FilesList.
bool MatchesAny(const std::vector<std::string>& patterns, const std::string& storedName)
{
    if (patterns.empty())
        return true;
    // Returns on the first pattern that matches, so the order of the patterns does not matter.
    for (const std::string& p : patterns)
        if (WildcardMatch(ToBackslashes(p), storedName))
            return true;
    return false;
}

// Reports every pattern that matches no entry; true when all match something.
bool AllPatternsMatch(Session& session, const std::vector<std::string>& patterns)
{
    // Does not stop at the first pattern that matches nothing, so a single run reports every bad
    // pattern. The cost is patterns times entries calls to WildcardMatch.
    bool all = true;
    for (const std::string& p : patterns) {
        bool found = false;
        // The search over entries ends as soon as one entry matches this pattern.
        for (int i = 0; i < session.Engine.EntryCount() && !found; ++i)
            found = WildcardMatch(ToBackslashes(p), session.Engine.EntryFullName(i));
        if (!found) {
            session.Failed(p, "no entry matches");
            all = false;
        }
    }
    return all;
}

// The overall compression ratio as "N to 1" (uncompressed to packed), one decimal.
std::string ExpansionText(uint64_t size, uint64_t packed)
{
    // Example: 1000 bytes packed into 250 gives "4.0 to 1". The caller skips this line when packed
    // is 0, so the division never sees a zero divisor. 64 bytes hold any uint64 quotient printed
    // with one decimal.
    char text[64];
    std::snprintf(text, sizeof text, "%.1f to 1", static_cast<double>(size) / static_cast<double>(packed));
    return text;
}

// The closing line of a run on an archive whose directory is damaged.
std::string DamagedDirectoryLine(int findings)
{
    // One finding gives "(1 finding)", three give "(3 findings)". Test and extract print this
    // after their other errors.
    return "the archive's directory is damaged (" + std::to_string(findings) +
           (findings == 1 ? " finding" : " findings") + "); 'quiba-cli repair' can write a repaired copy";
}

// Options every reading command shares.
struct ReadOptions {
    bool quiet = false;
    // Asks for the password on the terminal. It cannot be combined with passwordFile:
    // ApplyPassword rejects the pair.
    bool prompt = false;
    std::string passwordFile;
    std::string nameEncoding;
    // Copied into the engine's Workers before the archive is opened.
    unsigned threads = 0;  // 0: one per core
    // Applied to the session with SetRawNames, which decides how names pass through Shown.
    bool rawNames = false;
};

// Sets the code page names without the UTF-8 flag are read in (before the directory
// is read).
void ApplyNameEncoding(Session& session, const std::string& label)
{
    // An empty label leaves the engine's own code page unchanged.
    if (label.empty())
        return;
    const auto encoding = platform::NameEncodingByLabel(label);
    // A label the platform does not know is a usage error, not a silent fall back to the default.
    if (!encoding)
        throw UsageError{"unknown name encoding '" + label + "'"};
    // Every caller runs this before OpenArchive and ReadDirectory, so names are decoded in this
    // code page from the first read.
    session.Engine.SetNameEncoding(*encoding);
}

void ApplyPassword(Session& session, const ReadOptions& options)
{
    // Checked before either source is used, so giving both options reads nothing.
    if (!options.passwordFile.empty() && options.prompt)
        throw UsageError{"--password and --password-file exclude each other"};
    if (!options.passwordFile.empty())
        session.ReadPasswordFile(options.passwordFile);
    else if (options.prompt)
        session.PromptPassword(false);
}

}  // namespace

int CommandList(int argc, char** argv)
{
    // Without --sort the entries keep the archive's own order (ByNone).
    TZipSortMode sort = ByNone;
    bool verbose = false;
    bool rawNames = false;
    std::string nameEncoding;
    // Each option entry gives the long name, whether it takes a value, and the short letter (0
    // when there is none). The callback receives the long name and the value for each option
    // found.
    auto args = ParseOptions(argc, argv,
                             {{"sort", true, 's'}, {"verbose", false, 'v'}, {"name-encoding", true, 0},
                              {"raw-names", false, 0}},
                             kListHelp, [&](const std::string& name, const std::string& value) {
                                 if (name == "verbose") {
                                     verbose = true;
                                     return;
                                 }
                                 if (name == "raw-names") {
                                     rawNames = true;
                                     return;
                                 }
                                 if (name == "name-encoding") {
                                     nameEncoding = value;
                                     return;
                                 }
                                 // Only --sort is left at this point, so its value is searched in
                                 // kSortNames. The first exact match sets the mode, and anything
                                 // else is a usage error.
                                 for (const SortName& s : kSortNames)
                                     if (value == s.name) {
                                         sort = s.mode;
                                         return;
                                     }
                                 throw UsageError{"unknown sort order '" + value + "'"};
                             });
    // The first remaining argument is the archive; the rest are patterns.
    if (args.empty())
        throw UsageError{"no archive given"};
    // List has no --quiet option, so the session is never quiet.
    Session session(false);
    // Raw names and the name encoding are set before the archive is opened so that the first names
    // read already follow them.
    session.SetRawNames(rawNames);
    ApplyNameEncoding(session, nameEncoding);
    session.OpenArchive(args[0], true);
    const std::vector<std::string> patterns(args.begin() + 1, args.end());
    // Archives of other formats leave the engine path here, with the same patterns, sort and
    // verbose flag.
    if (IsOtherFormat(args[0]))
        return ListOther(session, patterns, sort, verbose);
    return RunGuarded(session, true, [&] {
        TVUDEvu& zip = session.Engine;
        // The sort mode and ListOverlapping are set before ReadDirectory runs.
        zip.SortMode = sort;
        // Listing reads nothing but the directory: an archive whose entries overlap is
        // listed, with the warning, as the window lists it.
        zip.ListOverlapping = true;
        session.ConnectFindings();
        session.ReadDirectory();
        // Overlap is reported here and again through the exit code, but the loop below still
        // prints every entry.
        if (zip.EntriesOverlap())
            session.Error(session.ArchiveArg(), std::string(kOverlappingEntries) + "; listed only");
        if (verbose)
            std::printf("%10s %10s %5s %-19s %-5s %-2s %-16s %s\n", "Size", "Packed", "Ratio", "Date", "Attr", "Fl",
                        "Method", "Name");
        uint64_t totalSize = 0;
        uint64_t totalPacked = 0;
        int shown = 0;
        for (int i = 0; i < zip.EntryCount(); ++i) {
            // Polled once per entry, between printed lines.
            session.CheckInterrupted();
            const std::string stored = zip.EntryFullName(i);
            // Filtered entries add nothing to the totals or to the count shown in the verbose
            // totals line.
            if (!MatchesAny(patterns, stored))
                continue;
            const uint64_t size = zip.EntrySize(i);
            const uint64_t packed = zip.EntryPackedSize(i);
            const DateParts d = DecodeDateTime(zip.EntryDateTime(i));
            // The first flag is c for a comment and the second is e for encryption. An encrypted
            // entry without a comment shows "-e"; a plain one shows "--".
            const std::string flags =
                std::string(zip.EntryComment(i).empty() ? "-" : "c") + (zip.EntryEncrypted(i) ? "e" : "-");
            std::string method;
            // Outside verbose mode method stays empty, so "%s%s" puts the name directly after the
            // flags and their space.
            if (verbose) {
                method = zip.EntryMethod(i);
                // The method is padded to at least 16 characters plus a space so names line up
                // under the header. A longer method is kept whole and pushes its name right.
                method.resize(std::max<size_t>(method.size(), 16), ' ');
                method += ' ';
            }
            // The name is printed last and passes through Shown, which escapes control and
            // direction characters unless raw names were asked for.
            std::printf("%10" PRIu64 " %10" PRIu64 " %4d%% %04d-%02d-%02d %02d:%02d:%02d %s %s %s%s\n", size, packed,
                        Ratio(size, packed), d.year, d.month, d.day, d.hour, d.minute, d.second,
                        AttributeText(zip.EntryAttributes(i)).c_str(), flags.c_str(), method.c_str(),
                        session.Shown(stored).c_str());
            // The totals add only the entries printed above.
            totalSize += size;
            totalPacked += packed;
            ++shown;
        }
        if (verbose) {
            // "entr%s" gives "1 entry" and "2 entries". Ratio receives the totals the same way it
            // receives a single entry's sizes.
            std::printf("%10" PRIu64 " %10" PRIu64 " %4d%% %d entr%s\n", totalSize, totalPacked,
                        Ratio(totalSize, totalPacked), shown, shown == 1 ? "y" : "ies");
            // When nothing was printed, or every printed entry packs to zero bytes, the expansion
            // line is left out rather than dividing by zero.
            if (totalPacked != 0)
                std::printf("Overall compression ratio: %s\n", ExpansionText(totalSize, totalPacked).c_str());
            const std::string comment = zip.ArchiveComment();
            if (!comment.empty())
                std::printf("Archive comment:\n%s\n", session.ShownComment(comment).c_str());
        }
        std::fflush(stdout);
        // Entries that overlap are damage as much as any finding.
        return session.Findings() == 0 && !zip.EntriesOverlap() ? kExitOk : kExitSomeFailed;
    });
}

// Test reads the directory and then has the engine decode every selected entry; each verdict is
// printed as it arrives.
int CommandTest(int argc, char** argv)
{
    ReadOptions options;
    auto args = ParseOptions(argc, argv,
                             {{"quiet", false, 'q'},
                              kThreadsOption,
                              kOldJobsOption,
                              {"password", false, 'p'},
                              {"password-file", true, 0},
                              {"name-encoding", true, 0},
                              {"raw-names", false, 0}},
                             kTestHelp, [&](const std::string& name, const std::string& value) {
                                 // Every name except password-file is tested first, so the last
                                 // else handles --password-file.
                                 if (IsThreadsOption(name))
                                     options.threads = ParseThreads(value);
                                 else if (name == "raw-names")
                                     options.rawNames = true;
                                 else if (name == "quiet")
                                     options.quiet = true;
                                 else if (name == "name-encoding")
                                     options.nameEncoding = value;
                                 else if (name == "password")
                                     options.prompt = true;
                                 else
                                     options.passwordFile = value;
                             });
    if (args.empty())
        throw UsageError{"no archive given"};
    // Quiet is fixed when the session is made; Info lines are the ones quiet mode can suppress.
    Session session(options.quiet);
    // The password, the name encoding and the thread count are all set before OpenArchive.
    ApplyPassword(session, options);
    ApplyNameEncoding(session, options.nameEncoding);
    session.Engine.Workers = options.threads;
    session.OpenArchive(args[0], true);
    const std::vector<std::string> patterns(args.begin() + 1, args.end());
    session.SetRawNames(options.rawNames);
    // Other formats branch off after the session is fully set up, so TestOther sees the same
    // password, quiet flag and raw-names setting.
    if (IsOtherFormat(args[0]))
        return TestOther(session, patterns);
    return RunGuarded(session, true, [&] {
        TVUDEvu& zip = session.Engine;
        // The event handlers are connected before ReadDirectory, so reading the directory already
        // reports to the session.
        session.ConnectReadEvents();
        session.ConnectFindings();
        session.ReadDirectory();
        // Patterns that match nothing are reported, but the test still runs on the patterns that
        // do match.
        AllPatternsMatch(session, patterns);
        // With no patterns DoAll selects everything. Otherwise FilesList is cleared and refilled
        // with the patterns in backslash form.
        zip.DoAll = patterns.empty();
        zip.FilesList.clear();
        for (const std::string& p : patterns)
            zip.FilesList.push_back(ToBackslashes(p));
        const int count = zip.EntryCount();
        // The percentage is index times 100 divided by count, computed in 64 bits. Index 5 of 20
        // gives 25. An empty archive shows 0 instead of dividing by zero.
        zip.OnStartUnZip = [&](TVOZEvOvo&, int index, std::string&, bool&) {
            session.Progress(count ? static_cast<int>(int64_t(index) * 100 / count) : 0,
                             session.Shown(zip.EntryFullName(index)));
        };
        int tested = 0;
        int failed = 0;
        // The events of an entry's test come before its verdict: failures reported
        // since the previous verdict are this entry's.
        int failuresBefore = session.Failures();
        // One run tests every entry; each verdict is reported as it comes.
        zip.TestEntries([&](int index, bool good, const std::string& failure) {
            const std::string stored = zip.EntryFullName(index);
            // An entry whose stored name is empty is given a placeholder, so its message still
            // names something.
            const std::string name = stored.empty() ? "(an entry without a name)" : session.Shown(stored);
            ++tested;
            if (!failure.empty())
                session.Failed(name, failure);
            if (good) {
                session.Info("    testing: " + name + "  OK");
            } else {
                ++failed;
                if (session.Failures() == failuresBefore)
                    session.Failed(name, "damaged");
            }
            // Moved past this entry's messages, so whatever is reported next belongs to the next
            // entry.
            failuresBefore = session.Failures();
        });
        // The progress line is removed before the summary so the two do not share a line.
        session.ClearProgress();
        // Success needs both zero failures and zero directory findings; a damaged directory whose
        // entries all pass still ends with 1.
        if (session.Failures() == 0 && session.Findings() == 0) {
            session.Info("No errors detected in " + session.ArchiveArg() + " (" + std::to_string(tested) +
                         (tested == 1 ? " entry" : " entries") + " tested).");
            return kExitOk;
        }
        // failed counts bad verdicts only, while tested counts every verdict. Three bad entries
        // out of ten print "3 of 10 entries failed the test".
        if (session.Failures() != 0)
            session.Error(session.ArchiveArg(), std::to_string(failed) + " of " + std::to_string(tested) +
                                                    (tested == 1 ? " entry" : " entries") + " failed the test");
        // The directory's damage is said last: what the user can do about it.
        if (session.Findings() != 0)
            session.Error(session.ArchiveArg(), DamagedDirectoryLine(session.Findings()));
        return kExitSomeFailed;
    });
}

// Extract checks the options and the destination, then hands the archive to the engine or to
// ExtractOther, and reports damage and the exit code afterwards.
int CommandExtract(int argc, char** argv)
{
    ReadOptions options;
    // The default destination is the current folder, and the default overwrite mode is to ask.
    std::string dest = ".";
    std::string overwrite = "ask";
    bool junk = false;
    bool keepSpecialBits = false;
    bool spaceCheck = true;
    std::string root;
    auto args = ParseOptions(argc, argv,
                             {{"dest", true, 'd'},
                              {"overwrite", true, 'o'},
                              {"junk-paths", false, 'j'},
                              {"root", true, 0},
                              {"quiet", false, 'q'},
                              {"password", false, 'p'},
                              {"password-file", true, 0},
                              {"name-encoding", true, 0},
                              {"keep-special-bits", false, 0},
                              {"no-space-check", false, 0},
                              {"raw-names", false, 0},
                              kThreadsOption,
                              kOldJobsOption},
                             kExtractHelp, [&](const std::string& name, const std::string& value) {
                                 // As in test, --password-file is the only option left for the
                                 // final else.
                                 if (IsThreadsOption(name))
                                     options.threads = ParseThreads(value);
                                 else if (name == "raw-names")
                                     options.rawNames = true;
                                 else if (name == "name-encoding")
                                     options.nameEncoding = value;
                                 else if (name == "keep-special-bits")
                                     keepSpecialBits = true;
                                 else if (name == "dest")
                                     dest = value;
                                 else if (name == "overwrite")
                                     overwrite = value;
                                 else if (name == "junk-paths")
                                     junk = true;
                                 else if (name == "no-space-check")
                                     spaceCheck = false;
                                 else if (name == "root")
                                     root = value;
                                 else if (name == "quiet")
                                     options.quiet = true;
                                 else if (name == "password")
                                     options.prompt = true;
                                 else
                                     options.passwordFile = value;
                             });
    if (args.empty())
        throw UsageError{"no archive given"};
    // The words are matched exactly and case-sensitively. "ask" maps to Prompt, and any other
    // unlisted word is a usage error.
    TUZOverwriteMode mode = Prompt;
    if (overwrite == "always")
        mode = Always;
    else if (overwrite == "never")
        mode = Never;
    else if (overwrite == "newer")
        mode = ifNewer;
    else if (overwrite == "older")
        mode = ifOlder;
    else if (overwrite != "ask")
        throw UsageError{"unknown overwrite mode '" + overwrite + "'"};
    // An empty destination is rejected before any session is made.
    if (dest.empty())
        throw UsageError{"empty destination folder"};

    Session session(options.quiet);
    ApplyPassword(session, options);
    ApplyNameEncoding(session, options.nameEncoding);
    session.Engine.Workers = options.threads;
    session.OpenArchive(args[0], true);
    const std::vector<std::string> patterns(args.begin() + 1, args.end());

    // The folder is made by the run once the entries are known to be sound and to fit:
    // a refused extraction writes nothing.
    std::error_code ec;
    // Only a path that exists and is not a folder is refused here. A missing folder passes and is
    // made later. The error_code overloads keep filesystem errors from throwing.
    if (std::filesystem::exists(dest, ec) && !std::filesystem::is_directory(dest, ec)) {
        session.Error(dest, "cannot make the destination folder");
        return kExitSomeFailed;
    }
    // The request is built in the order of the struct's fields: dest, overwrite, junkPaths, root,
    // keepSpecialBits, spaceCheck. Reordering the fields would silently swap values.
    if (IsOtherFormat(args[0]))
        return ExtractOther(session, patterns, {dest, mode, junk, root, keepSpecialBits, spaceCheck});

    session.SetRawNames(options.rawNames);
    return RunGuarded(session, true, [&] {
        TVUDEvu& zip = session.Engine;
        session.ConnectReadEvents();
        session.ConnectFindings();
        session.ReadDirectory();
        AllPatternsMatch(session, patterns);
        // The engine gets an absolute, normalised path, so "out/../x" becomes the current folder
        // joined with "x".
        zip.SetDestDir(std::filesystem::absolute(dest).lexically_normal().string());
        // The root folder is put in the same backslash form as the patterns before it is stripped
        // from stored paths.
        zip.SetRootDir(ToBackslashes(root));
        // --junk-paths turns off RecreateDirs, so stored folders are not recreated below the
        // destination.
        zip.RecreateDirs = !junk;
        zip.OverwriteMode = mode;
        zip.KeepSpecialBits = keepSpecialBits;
        // A link whose target leaves the destination is reported as an error, and the run goes on.
        zip.OnUnsafeLink = [&](TVOZEvOvo&, int index, const std::string&, const std::string& target) {
            session.Error(session.Shown(zip.EntryFullName(index)),
                          "the link's target " + target +
                              " leads outside the destination: extracted as a file holding it");
        };
        zip.DoAll = patterns.empty();
        zip.FilesList.clear();
        for (const std::string& p : patterns)
            zip.FilesList.push_back(ToBackslashes(p));
        // Without a handler a run that does not fit ends with both figures (exit code 1).
        if (!spaceCheck)
            zip.OnNotEnoughRoom = [](TVOZEvOvo&, uint64_t, uint64_t, const std::string&, bool& anyway) {
                anyway = true;
            };

        // One question object lasts the whole run, so an All or None answer covers every later
        // entry.
        OverwriteQuestion question;
        zip.OnPromptForOverwrite = [&](TVOZEvOvo&, bool& overwriteIt, int index, std::string&) {
            overwriteIt = question.Ask(session, session.Shown(zip.EntryFullName(index)));
        };
        // Set when each entry starts and read by the overall progress handler, so the progress
        // line names the entry being written.
        std::string current;
        zip.OnStartUnZip = [&](TVOZEvOvo&, int index, std::string&, bool&) {
            current = session.Shown(zip.EntryFullName(index));
        };
        zip.OnTotalPercentDone = [&](TVOZEvOvo&, int percent) { session.Progress(percent, current); };
        // The extracting line is printed only after an entry has finished.
        zip.OnEndUnZip = [&](TVOZEvOvo&, int index, const std::string&) {
            session.Info(" extracting: " + session.Shown(zip.EntryFullName(index)));
        };
        // The run itself makes the destination folder. If the path is still not a folder
        // afterwards, the command reports it and returns 1 without the damaged-directory line.
        zip.Extract();
        session.ClearProgress();
        if (!std::filesystem::is_directory(dest, ec)) {
            session.Error(dest, "cannot make the destination folder");
            return kExitSomeFailed;
        }
        // As in test, the damaged-directory line comes after the run's own errors.
        if (session.Findings() != 0)
            session.Error(session.ArchiveArg(), DamagedDirectoryLine(session.Findings()));
        // Any failure or finding gives 1. This includes files skipped because they exist, and a
        // wrong password.
        return session.Failures() == 0 && session.Findings() == 0 ? kExitOk : kExitSomeFailed;
    });
}

}  // namespace quiba::cli
