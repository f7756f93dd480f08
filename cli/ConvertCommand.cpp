// convert: the entries of an archive of another format written into a new zip by the
// engine. They are extracted into a private folder beside the zip first (the engine
// adds files from disk, with their modes, times and links), which is removed after.

#include <stdlib.h>

#include <filesystem>

#include "OtherFormatCommands.h"

namespace quiba::cli {

namespace {

namespace fs = std::filesystem;
using formats::TOtherArchive;

const char* const kConvertHelp =
    "Usage: quiba-cli convert [OPTIONS] ARCHIVE -o OUTPUT.zip\n"
    "Write the entries of ARCHIVE (tar, 7z, rar, iso, cpio, ar, cab, lha, xar, or a\n"
    "lone compressed file) into the new zip archive OUTPUT. Names, folders, modes,\n"
    "times and symbolic links are kept (links as link entries); hard links become\n"
    "files; device nodes, FIFOs and sockets are left out with a warning.\n"
    "\n"
    "  -o, --output FILE       the zip archive to write (required)\n"
    "      --force             replace OUTPUT when it exists\n"
    "  -l, --level N           compression level 0 (store) to 9 (default 6)\n"
    "      --aes               encrypt with AES-256 (needs a password)\n"
    "  -p, --password          encrypt; ask for the password on the terminal (echo off)\n"
    "      --password-file F   encrypt; the password is the first line of file F\n"
    "  -q, --quiet             only errors\n"
    "  -h, --help              this help\n"
    "\n"
    "The entries are first extracted into a private folder beside OUTPUT, which is\n"
    "removed afterwards.\n"
    "Exit codes: 0 converted, 1 some entries were left out or the zip was not written,\n"
    "2 usage error, 3 ARCHIVE cannot be read (missing, not an archive, damaged).\n";

// Filled by ParseConvertOptions; level starts at 6, the default the help text names.
struct ConvertOptions {
    std::string output;
    bool force = false;
    int level = 6;
    bool aes = false;
    // Set by --password: ask on the terminal, with confirmation, rather than read a file.
    bool prompt = false;
    std::string passwordFile;
    bool quiet = false;
};

// A private folder (mode 0700) beside the zip, removed with everything in it when the
// run ends, whatever the modes the archive gave its contents.
class StagingFolder {
public:
    explicit StagingFolder(const std::string& beside)
    {
        // mkdtemp rewrites the trailing XXXXXX in place and makes the folder with mode 0700; on
        // failure path_ stays empty, which CommandConvert checks before using it.
        std::string pattern = (fs::absolute(beside).parent_path() / "QVZXXXXXX").string();
        if (mkdtemp(pattern.data()))
            path_ = pattern;
    }
    ~StagingFolder()
    {
        // Nothing was made, so there is nothing to remove.
        if (path_.empty())
            return;
        std::error_code ec;
        // Modes kept from the archive can leave folders without owner write or search bits, which
        // would stop remove_all; each real folder gets owner_all before the iterator descends into
        // it, and links are not followed.
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (it->is_directory(ec) && !it->is_symlink(ec))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        // Errors go to ec so the destructor never throws; whatever cannot be removed stays.
        fs::remove_all(path_, ec);
    }
    // Not copyable, so the folder is removed exactly once.
    StagingFolder(const StagingFolder&) = delete;
    StagingFolder& operator=(const StagingFolder&) = delete;
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

ConvertOptions ParseConvertOptions(int argc, char** argv, std::vector<std::string>& args)
{
    ConvertOptions options;
    args = ParseOptions(argc, argv,
                        {{"output", true, 'o'},
                         {"force", false, 0},
                         {"level", true, 'l'},
                         {"aes", false, 0},
                         {"password", false, 'p'},
                         {"password-file", true, 0},
                         {"quiet", false, 'q'}},
                        kConvertHelp, [&](const std::string& name, const std::string& value) {
                            if (name == "output")
                                options.output = value;
                            else if (name == "force")
                                options.force = true;
                            else if (name == "level") {
                                // Exactly one digit: "10", "" and "-1" are all usage errors.
                                if (value.size() != 1 || value[0] < '0' || value[0] > '9')
                                    throw UsageError{"the level must be a digit 0 to 9, not '" + value + "'"};
                                options.level = value[0] - '0';
                            } else if (name == "aes")
                                options.aes = true;
                            else if (name == "password")
                                options.prompt = true;
                            else if (name == "password-file")
                                options.passwordFile = value;
                            else
                                options.quiet = true;
                        });
    // Exactly one positional argument, the source archive; the output comes only from -o.
    if (args.size() != 1)
        throw UsageError{args.empty() ? "no archive given" : "one archive at a time"};
    if (options.output.empty())
        throw UsageError{"no output given (-o OUTPUT.zip)"};
    if (options.prompt && !options.passwordFile.empty())
        throw UsageError{"--password and --password-file exclude each other"};
    // AES needs a password source; a password alone, without --aes, gives the traditional cipher
    // in WriteZip.
    if (options.aes && !options.prompt && options.passwordFile.empty())
        throw UsageError{"--aes needs --password or --password-file"};
    return options;
}

// The staged entries added to a new zip: every file and folder below the staging
// folder, stored by its path below it, links as link entries.
int WriteZip(Session& session, const std::string& staging, const ConvertOptions& options)
{
    TVUDEvu& zip = session.Engine;
    // With the root at the staging folder and relative paths on, stored names start below it, so
    // the folder's own name never reaches the zip.
    zip.SetRootDir(staging);
    zip.SetRelativePaths(true);
    zip.PackLevel = options.level;
    zip.Encryption = options.aes ? TEncryption::Aes256 : TEncryption::Traditional;
    zip.StoreSymLinks = true;
    zip.AddDirEntriesOnRecurse = true;
    zip.FilesList = {">" + staging + "/*"};
    // A staged file that cannot be added counts as a failure, so the run ends with exit code 1.
    zip.OnSkippingFile = [&](TVOZEvOvo&, TSkipReason, const std::string& name, int, bool&) {
        session.Failed(ToSlashes(name), "cannot be read from the staging folder, not added");
    };
    // ZipFiles' result is reported by the caller as the number of entries written.
    return zip.ZipFiles();
}

}  // namespace

int CommandConvert(int argc, char** argv)
{
    std::vector<std::string> args;
    const ConvertOptions options = ParseConvertOptions(argc, argv, args);
    Session session(options.quiet);
    // mustExist ends the run with exit code 3 when the source is missing, a folder or empty; it
    // also points Engine.ZipName at the source, which RunOther opens.
    session.OpenArchive(args[0], true);
    // Zip archives are refused, since only the other formats are read here.
    if (!IsOtherFormat(args[0])) {
        session.Error(args[0], "not an archive of another format (a zip archive needs no converting)");
        return kExitUnreadable;
    }
    std::error_code ec;
    // Output problems are checked before anything is extracted, so a bad -o costs no work.
    if (fs::is_directory(options.output, ec)) {
        session.Error(options.output, "is a folder");
        return kExitSomeFailed;
    }
    if (fs::exists(options.output, ec) && !options.force) {
        session.Error(options.output, "exists (--force replaces it)");
        return kExitSomeFailed;
    }
    // The password is read now, before extracting, so a prompt comes first.
    if (!options.passwordFile.empty())
        session.ReadPasswordFile(options.passwordFile);
    else if (options.prompt)
        session.PromptPassword(true);
    // The zip's password is not the source's: the formats read here bring none.
    const std::string password = session.Engine.Password;
    // RunOther copies Engine.Password into the source archive, so it is cleared for the extraction
    // and restored before writing the zip.
    session.Engine.Password.clear();

    // Declared before archive, so the archive is destroyed first and the folder removed last, on
    // every return below.
    StagingFolder staging(options.output);
    if (staging.Path().empty()) {
        session.Error(options.output, "cannot make a private folder beside it");
        return kExitSomeFailed;
    }
    platform::TRealVolumeProvider volumes;
    TOtherArchive archive(volumes);
    std::string current;
    const int read = RunOther(session, archive, [&] {
        archive.Settings.DestDir = staging.Path();
        // The staging folder is new and empty, so overwriting never asks.
        archive.Settings.OverwriteMode = Always;
        archive.Settings.KeepSpecialBits = true;
        archive.Settings.Staging = true;
        ConnectExtractEvents(session, archive, current);
        // Cleared after ConnectExtractEvents so staging prints no " extracting:" line per entry.
        archive.OnEndEntry = nullptr;
        archive.Extract();
        session.ClearProgress();
        return int(kExitOk);
    });
    // An unreadable source ends the run here, before the output is touched.
    if (read != kExitOk)
        return read;
    // Damage found while extracting means no zip is written, with exit code 3.
    if (!archive.Damage().empty()) {
        session.Error(session.ArchiveArg(), "damaged: " + archive.Damage());
        return kExitUnreadable;
    }

    const std::string source = args[0];
    // Any old output, allowed by --force above, is removed so the engine makes a new zip rather
    // than adding to it.
    fs::remove(options.output, ec);
    // mustExist is false because the output is new; the engine now points at it.
    session.OpenArchive(options.output, false);
    session.Engine.Password = password;
    // reading is false, so a file that cannot be opened is reported as an engine error with exit
    // code 1, not as an unreadable archive.
    return RunGuarded(session, false, [&] {
        session.Engine.OnTotalPercentDone = [&](TVOZEvOvo&, int percent) { session.Progress(percent, "zip"); };
        const int added = WriteZip(session, staging.Path(), options);
        session.ClearProgress();
        session.Info("Converted " + source + " (" + archive.FormatLabel() + ", " +
                     std::to_string(archive.Entries().size()) + " entries) into " + options.output + ": " +
                     std::to_string(added) + " entries written.");
        // Any failure, skipped staged files included, makes the exit code 1.
        return session.Failures() == 0 ? int(kExitOk) : int(kExitSomeFailed);
    });
}

}  // namespace quiba::cli
