/*
 * Keeps what reading an archive's directory found wrong, each finding once and in the order it was
 * made, and builds the sentences those findings carry. Add turns each finding into a text key in a
 * hash set, so a duplicate is refused with one lookup however many findings there are. Has walks
 * the list in order. The finding_text functions put numbers into fixed sentences, choosing
 * singular or plural through Count, and FindingLine puts a name the front has already formatted in
 * front of an entry's text.
 */
#include "read/DirectoryFindings.h"

#include <algorithm>


namespace quiba {

bool TDirectoryFindings::Add(TDirectoryFinding finding)
{
    // The key is the kind's number, a NUL, the entry name, a NUL and the text. With kind 3, entry
    // "a" and text "x" it is "3\0a\0x". The NULs keep entry "a" with text "bc" apart from entry
    // "ab" with text "c".
    std::string key = std::to_string(static_cast<int>(finding.Kind));
    key += '\0';
    key += finding.Entry;
    key += '\0';
    key += finding.Text;
    // A second finding with the same kind, entry and text returns false and leaves the list as it
    // was.
    if (!keys_.insert(std::move(key)).second)
        return false;
    items_.push_back(std::move(finding));
    return true;
}

bool TDirectoryFindings::Has(TFindingKind kind) const
{
    // A linear scan, so it costs the length of the list.
    return std::any_of(items_.begin(), items_.end(), [kind](const TDirectoryFinding& f) { return f.Kind == kind; });
}

namespace finding_text {

namespace {

std::string Count(uint64_t n, const char* one, const char* many)
{
    // The count is followed by the noun in the form that fits it: 1 gives "1 entry", while 0 and 2
    // give "0 entries" and "2 entries".
    return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string EntryCount(uint64_t declared, uint64_t found)
{
    // The found count takes only the verb, not a noun. Declared 3 and found 1 gives "the end
    // record declares 3 entries; 1 was found".
    return "the end record declares " + Count(declared, "entry", "entries") + "; " + std::to_string(found) +
           (found == 1 ? " was" : " were") + " found";
}

std::string DirectoryOffset(uint64_t actual, uint64_t declared)
{
    return "the directory starts at offset " + std::to_string(actual) + ", not at " + std::to_string(declared) +
           " as the end record says";
}

std::string DirectorySize(uint64_t declared, uint64_t actual)
{
    return "the end record says the directory takes " + Count(declared, "byte", "bytes") + "; its headers take " +
           std::to_string(actual);
}

std::string DirectoryLeftover(uint64_t bytes)
{
    return Count(bytes, "byte", "bytes") + " between the last central header and the end record belong to no header";
}

std::string FrontBytes(uint64_t bytes)
{
    return "the directory's offsets leave out the " + Count(bytes, "byte", "bytes") +
           " in front of the archive (a program or other data put before it)";
}

std::string Rebuilt(const std::string& why)
{
    return "the directory was rebuilt by scanning the local headers (" + why + ")";
}

std::string CentralSignature(uint64_t offset)
{
    return "no central header at offset " + std::to_string(offset) + ", where the directory says one is";
}

std::string LocalSignature(uint64_t offset)
{
    return "no local header at offset " + std::to_string(offset) + ", where the central header says it is";
}

std::string MissingEntry(uint64_t offset)
{
    return "its local header at offset " + std::to_string(offset) + " was not found; the entry is missing";
}

std::string CommentOverrun(uint64_t bytes)
{
    return "the entry comment runs " + Count(bytes, "byte", "bytes") + " past the end of the directory";
}

std::string ExtraOverrun(uint64_t length)
{
    return "a block of the extra field runs past the field's " + Count(length, "byte", "bytes");
}

std::string ExtraLeftover(uint64_t bytes)
{
    return "the extra field leaves " + Count(bytes, "byte", "bytes") + " over after its last block";
}

std::string ExtraNotThere(uint64_t length)
{
    return "the extra field of " + Count(length, "byte", "bytes") + " is not there: the next header follows the name";
}

std::string Zip64Disagrees(const char* what, uint64_t zip64, uint64_t classic)
{
    return std::string("the Zip64 end record gives ") + what + " as " + std::to_string(zip64) +
           "; the classic end record gives " + std::to_string(classic);
}

std::string Zip64Broken()
{
    return "the Zip64 locator points at no valid Zip64 end record";
}

std::string LocalDisagrees(const char* what, const std::string& local, const std::string& central)
{
    return std::string("the local header's ") + what + " (" + local + ") differs from the central header's (" +
           central + ")";
}

std::string MissingDescriptor()
{
    return "the central header says a data descriptor follows the data, but the next entry starts there";
}

std::string NamelessEntry(uint64_t offset)
{
    return "the entry at offset " + std::to_string(offset) + " has no name";
}

std::string ImpossibleSize(uint64_t packed, uint64_t room)
{
    // Room is made singular or plural here rather than through Count, because its noun comes after
    // it: a room of 1 reads "1 byte".
    return "its packed size of " + Count(packed, "byte", "bytes") + " cannot fit in the " + std::to_string(room) +
           (room == 1 ? " byte" : " bytes") + " from its header to the end of the file";
}

}  // namespace finding_text

std::string FindingLine(const TDirectoryFinding& finding, const std::string& shownName)
{
    // An empty Entry marks a finding about the whole directory, so it gets no name prefix.
    if (finding.Entry.empty())
        return finding.Text;
    return shownName + ": " + finding.Text;
}

}  // namespace quiba
