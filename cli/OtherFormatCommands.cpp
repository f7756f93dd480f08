/*
 * Lists, tests and extracts archives of formats other than zip through TOtherArchive while reusing
 * the zip session's messages and exit codes. RunOther wraps every such command: it hands the
 * archive the session's password and interrupt check, opens the file the engine's ZipName names,
 * and turns unreadable or damaged archives into exit code 3. Patterns select entries by wildcard
 * on the backslash form of their names, and damage met during a run is reported after what was
 * read before it. Extraction sends the archive's events to the same progress line, failure lines,
 * skip texts and overwrite question the zip commands use.
 */
#include "OtherFormatCommands.h"

#include <sys/stat.h>

#include <algorithm>
#include <cinttypes>
#include <filesystem>
#include <numeric>

#include "FormatErrors.h"
#include "ListColumns.h"
#include "OtherArchive.h"
#include "OverwriteQuestion.h"
#include "base/DosDateTime.h"
#include "base/ZipExceptions.h"
#include "io/Wildcard.h"
#include "platform/FileAttributes.h"
#include "read/RoomCheck.h"

namespace quiba::cli {

namespace {

namespace fs = std::filesystem;
using formats::TOtherArchive;
using formats::TOtherEntry;
using formats::TOtherEntryType;

// The attributes the list shows for an entry, by the rules files on disk follow.
uint32_t EntryAttributes(const TOtherEntry& entry)
{
    // Folders get the folder flag, everything else the archive flag, as files on disk would.
    uint32_t attributes = entry.IsDirectory() ? platform::faDirectory : platform::faArchive;
    // Read-only only when some mode bits are recorded and none of the three write bits is set:
    // 0444 shows r, while 0 is not counted as read-only.
    if (entry.Permissions != 0 && (entry.Permissions & 0222) == 0)
        attributes |= platform::faReadOnly;
    // A leading dot marks hidden, but a one-character name such as "." does not.
    if (entry.FileName().size() > 1 && entry.FileName()[0] == '.')
        attributes |= platform::faHidden;
    return attributes;
}

std::string StoredForm(const std::string& name)
{
    return ToBackslashes(name);
}

bool Matches(const std::vector<std::string>& patterns, const TOtherEntry& entry)
{
    return std::any_of(patterns.begin(), patterns.end(), [&](const std::string& p) {
        // Both sides are compared in backslash form, so a pattern typed with "/" matches the
        // stored "\".
        return WildcardMatch(ToBackslashes(p), StoredForm(entry.Name));
    });
}

// One flag per entry (empty: every entry); each pattern that matches nothing is a
// failure of the run.
std::vector<bool> Selection(Session& session, const TOtherArchive& archive, const std::vector<std::string>& patterns)
{
    // No patterns means every entry, and no failures can be reported.
    if (patterns.empty())
        return {};
    std::vector<bool> selected;
    for (const TOtherEntry& entry : archive.Entries())
        selected.push_back(Matches(patterns, entry));
    // Each pattern is checked alone, so one that matches nothing is reported even when the others
    // match.
    for (const std::string& p : patterns) {
        const bool found = std::any_of(archive.Entries().begin(), archive.Entries().end(),
                                       [&](const TOtherEntry& e) { return Matches({p}, e); });
        if (!found)
            session.Failed(p, "no entry matches");
    }
    return selected;
}

// The order of the list's --sort for what other formats record (packed sizes are not
// recorded: those orders keep the archive's).
std::vector<size_t> SortedOrder(const std::vector<TOtherEntry>& entries, TZipSortMode sort)
{
    // Indices are sorted, not entries; stable_sort keeps archive order among equal keys.
    std::vector<size_t> order(entries.size());
    std::iota(order.begin(), order.end(), size_t{0});
    // ASCII-only lowercasing, so sorting by name ignores the case of A to Z only.
    auto lower = [](std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    };
    auto folderOf = [](const std::string& name) {
        const size_t slash = name.find_last_of('/');
        return slash == std::string::npos ? std::string() : name.substr(0, slash);
    };
    auto by = [&](auto key) {
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return key(entries[a]) < key(entries[b]); });
    };
    switch (sort) {
    case ByName:
        by([&](const TOtherEntry& e) { return lower(e.Name); });
        break;
    case ByFileName:
        by([&](const TOtherEntry& e) { return lower(e.FileName()); });
        break;
    case ByDirectoryName:
        by([&](const TOtherEntry& e) { return std::make_pair(lower(folderOf(e.Name)), lower(e.FileName())); });
        break;
    case ByDate:
        by([](const TOtherEntry& e) { return -e.Modified.value_or(0); });
        break;
    case ByUnCompressedSize:
        by([](const TOtherEntry& e) { return ~e.Size; });
        break;
    // Orders by packed size or anything else not recorded keep the archive's order.
    default:
        break;
    }
    return order;
}

std::string DateText(const TOtherEntry& entry)
{
    // An entry with no time shows the date of time 0.
    const DateParts d = DecodeDateTime(UnixTimeToDateTime(entry.Modified.value_or(0)));
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", d.year, d.month, d.day, d.hour, d.minute,
                  d.second);
    return text;
}

std::string MethodText(const TOtherArchive& archive, const TOtherEntry& entry)
{
    std::string method = archive.FormatLabel();
    if (entry.Type == TOtherEntryType::SymLink)
        method = "link";
    else if (entry.Type == TOtherEntryType::HardLink)
        method = "hard link";
    // Padded to 16 characters plus a space to line up under the "Method" header of ListOther.
    method.resize(std::max<size_t>(method.size(), 16), ' ');
    return method + ' ';
}

void PrintEntry(const Session& session, const TOtherArchive& archive, const TOtherEntry& entry, bool verbose)
{
    std::string packed = "-";
    std::string ratio = "-";
    // Packed size and ratio appear only when the format records a packed size; otherwise both
    // columns show "-".
    if (entry.PackedSize) {
        packed = std::to_string(*entry.PackedSize);
        ratio = std::to_string(Ratio(entry.Size, *entry.PackedSize)) + "%";
    }
    std::string name = session.Shown(entry.Name);
    // A link's target is shown only in the verbose list, escaped like the name.
    if (entry.Type == TOtherEntryType::SymLink && verbose)
        name += " -> " + session.Shown(entry.LinkTarget);
    // The columns match ListOther's header; the flag column is "-" followed by "e" for an
    // encrypted entry or "-".
    std::printf("%10" PRIu64 " %10s %5s %s %s -%s %s%s\n", entry.Size, packed.c_str(), ratio.c_str(),
                DateText(entry).c_str(), AttributeText(EntryAttributes(entry)).c_str(), entry.Encrypted ? "e" : "-",
                verbose ? MethodText(archive, entry).c_str() : "", name.c_str());
}

}  // namespace

int RunOther(Session& session, TOtherArchive& archive, const std::function<int()>& body)
{
    // reading is true, so a file that cannot be opened counts as the archive being unreadable,
    // exit code 3.
    return RunGuarded(session, true, [&] {
        try {
            archive.Password = session.Engine.Password;
            // The archive calls this in its loops, so SIGINT or SIGTERM cancels through the
            // session.
            archive.ProcessMessages = [&session] { session.CheckInterrupted(); };
            // The password and cancel check are set before Open, so both opening and the body see
            // them.
            archive.Open(session.Engine.ZipName());
            return body();
        } catch (const formats::EArchiveUnreadable& e) {
            session.Error(session.ArchiveArg(), e.Message());
            return int(kExitUnreadable);
        } catch (const formats::EArchiveDamaged& e) {
            // The progress line is cleared so the damage message starts on its own line.
            session.ClearProgress();
            session.Error(session.ArchiveArg(), "damaged: " + e.Message());
            return int(kExitUnreadable);
        }
    });
}

namespace {

// The damage the listing met, reported after what was read before it.
int ReportDamage(Session& session, const TOtherArchive& archive, int code)
{
    // Without damage the given code passes through unchanged.
    if (archive.Damage().empty())
        return code;
    session.Error(session.ArchiveArg(), "damaged: " + archive.Damage());
    return kExitUnreadable;
}

void ReportSkip(Session& session, const TOtherArchive& archive, TSkipReason reason, int index)
{
    // The zip extraction's texts, through its own handler.
    bool skip = true;
    // Calls the zip engine's OnSkippingFile, which ConnectExtractEvents installs through
    // ConnectReadEvents before it sets this path up, so both formats print the same skip texts;
    // the index -1 and skip flag are not used afterwards.
    session.Engine.OnSkippingFile(session.Engine, reason, StoredForm(archive.Entries()[size_t(index)].Name), -1, skip);
}

}  // namespace

bool IsOtherFormat(const std::string& path)
{
    std::error_code ec;
    // The error_code form turns a missing path into false instead of throwing, and only regular
    // files are probed for their content.
    return fs::is_regular_file(path, ec) && TOtherArchive::Recognises(path);
}

int ListOther(Session& session, const std::vector<std::string>& patterns, TZipSortMode sort, bool verbose)
{
    platform::TRealVolumeProvider volumes;
    TOtherArchive archive(volumes);
    return RunOther(session, archive, [&] {
        if (verbose)
            std::printf("%10s %10s %5s %-19s %-5s %-2s %-16s %s\n", "Size", "Packed", "Ratio", "Date", "Attr", "Fl",
                        "Method", "Name");
        uint64_t totalSize = 0;
        int shown = 0;
        // Sorting comes before filtering, so matched entries appear in the sorted order.
        for (size_t i : SortedOrder(archive.Entries(), sort)) {
            // Printing is the program's own loop, which the archive's cancel checks do not cover.
            session.CheckInterrupted();
            const TOtherEntry& entry = archive.Entries()[i];
            if (!patterns.empty() && !Matches(patterns, entry))
                continue;
            PrintEntry(session, archive, entry, verbose);
            totalSize += entry.Size;
            ++shown;
        }
        if (verbose)
            std::printf("%10" PRIu64 " %10s %5s %d entr%s (%s, read-only)\n", totalSize, "-", "-", shown,
                        shown == 1 ? "y" : "ies", archive.FormatLabel().c_str());
        std::fflush(stdout);
        return ReportDamage(session, archive, kExitOk);
    });
}

int TestOther(Session& session, const std::vector<std::string>& patterns)
{
    platform::TRealVolumeProvider volumes;
    TOtherArchive archive(volumes);
    return RunOther(session, archive, [&] {
        // Selection runs first, so patterns that match nothing already count as failures before
        // any entry is tested.
        const std::vector<bool> selected = Selection(session, archive, patterns);
        std::string current;
        archive.OnStartEntry = [&](TOtherArchive&, int index) { current = archive.Entries()[size_t(index)].Name; };
        archive.OnTotalPercentDone = [&](TOtherArchive&, int percent) { session.Progress(percent, current); };
        int tested = 0;
        int failed = 0;
        archive.OnTestVerdict = [&](TOtherArchive&, int index, bool good, const std::string& failure) {
            const std::string name = session.Shown(archive.Entries()[size_t(index)].Name);
            ++tested;
            if (good) {
                session.Info("    testing: " + name + "  OK");
                return;
            }
            ++failed;
            session.Failed(name, failure.empty() ? "damaged" : failure);
        };
        archive.Test(selected);
        session.ClearProgress();
        // Damage wins over the verdicts and gives exit code 3.
        if (!archive.Damage().empty())
            return ReportDamage(session, archive, kExitSomeFailed);
        // Failures() includes unmatched patterns: with all 3 entries good and one pattern matching
        // nothing, the message reads "0 of 3 entries failed the test" and the exit code is 1.
        if (session.Failures() == 0) {
            session.Info("No errors detected in " + session.ArchiveArg() + " (" + std::to_string(tested) +
                         (tested == 1 ? " entry" : " entries") + " tested).");
            return int(kExitOk);
        }
        session.Error(session.ArchiveArg(), std::to_string(failed) + " of " + std::to_string(tested) +
                                                (tested == 1 ? " entry" : " entries") + " failed the test");
        return int(kExitSomeFailed);
    });
}

void ConnectExtractEvents(Session& session, TOtherArchive& archive, std::string& current)
{
    // Installs the engine's read events first; ReportSkip goes through the OnSkippingFile handler
    // set there.
    session.ConnectReadEvents();
    // current is held by reference, so the caller's string must outlive the archive's calls.
    archive.OnStartEntry = [&](TOtherArchive&, int index) { current = archive.Entries()[size_t(index)].Name; };
    archive.OnTotalPercentDone = [&](TOtherArchive&, int percent) { session.Progress(percent, current); };
    archive.OnEndEntry = [&](TOtherArchive&, int index) {
        session.Info(" extracting: " + session.Shown(archive.Entries()[size_t(index)].Name));
    };
    archive.OnEntryFailed = [&](TOtherArchive&, int index, const std::string& text) {
        session.Failed(session.Shown(archive.Entries()[size_t(index)].Name), text);
    };
    archive.OnWarning = [&](TOtherArchive&, int index, const std::string& text) {
        session.Error(session.Shown(archive.Entries()[size_t(index)].Name), text);
    };
    archive.OnSkippingFile = [&](TOtherArchive&, TSkipReason reason, int index) {
        ReportSkip(session, archive, reason, index);
    };
    // Only a warning: the bool is left as the archive set it, so extraction goes on.
    archive.OnHighExpansion = [&](TOtherArchive&, uint64_t size, uint64_t packed, bool&) {
        session.Error(session.ArchiveArg(), "expands " + ByteCountText(packed) + " into " + ByteCountText(size) +
                                                ": it may be built to fill the disk");
    };
}

int ExtractOther(Session& session, const std::vector<std::string>& patterns, const OtherExtractRequest& request)
{
    platform::TRealVolumeProvider volumes;
    TOtherArchive archive(volumes);
    return RunOther(session, archive, [&] {
        const std::vector<bool> selected = Selection(session, archive, patterns);
        // An absolute, normalised destination, so relative -d values and ".." parts are resolved
        // once.
        archive.Settings.DestDir = fs::absolute(request.dest).lexically_normal().string();
        archive.Settings.RootDir = request.root;
        archive.Settings.RecreateDirs = !request.junkPaths;
        archive.Settings.OverwriteMode = request.overwrite;
        archive.Settings.KeepSpecialBits = request.keepSpecialBits;
        std::string current;
        ConnectExtractEvents(session, archive, current);
        archive.OnUnsafeLink = [&](TOtherArchive&, int index, const std::string& target) {
            session.Error(session.Shown(archive.Entries()[size_t(index)].Name),
                          "the link's target " + target +
                              " leads outside the destination: extracted as a file holding it");
        };
        // With the space check off, a shortage is answered by going on anyway.
        if (!request.spaceCheck)
            archive.OnNotEnoughRoom = [](TOtherArchive&, uint64_t, uint64_t, const std::string&, bool& anyway) {
                anyway = true;
            };
        // One question for the whole run, so its state carries from entry to entry.
        OverwriteQuestion question;
        archive.OnPromptForOverwrite = [&](TOtherArchive&, bool& overwrite, int index) {
            overwrite = question.Ask(session, session.Shown(archive.Entries()[size_t(index)].Name));
        };
        archive.Extract(selected);
        session.ClearProgress();
        // Damage overrides the code; otherwise any failure, unmatched patterns included, gives
        // exit code 1.
        return ReportDamage(session, archive, session.Failures() == 0 ? kExitOk : kExitSomeFailed);
    });
}

}  // namespace quiba::cli
