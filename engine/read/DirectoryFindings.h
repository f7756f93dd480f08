#pragma once
// What reading an archive found wrong with its directory and made up for. The reader
// recovers what it can (it scans for local headers, skips an extra field that is not
// there, takes the headers where they really are), and keeps a finding for each thing
// it compensated, so that no front calls such an archive sound: a listing that is
// complete only by luck is never "No errors detected".

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/ZipExceptions.h"

namespace quiba {

inline constexpr const char* kEncryptedDirectory =
    "The archive's directory is encrypted (strong encryption): its entries cannot be listed or read";

// Raised when an archive's central directory is encrypted: what its local headers hold
// then is masked (names "1", "2" ..., sizes 0), so nothing can be listed in its place.
class EEncryptedDirectory : public EBadZipFile {
public:
    EEncryptedDirectory() : EBadZipFile(kEncryptedDirectory) {}
};

enum class TFindingKind {
    EntryCount,          // the end record's count against the entries found
    DirectoryOffset,     // the directory is not where the end record puts it
    DirectorySize,       // the headers take another size than the end record says
    DirectoryLeftover,   // bytes between the last central header and the end record
    Rebuilt,             // the entries were rebuilt by scanning the local headers
    HeaderSignature,     // no header signature where a header must be
    MissingEntry,        // a central header names a local header that is not there
    CommentOverrun,      // an entry comment runs past the directory
    ExtraField,          // an extra field runs past its record or leaves bytes over
    Zip64Disagrees,      // the Zip64 end record against the classic end record
    LocalDisagrees,      // a local header against its central header
    MissingDescriptor,   // the descriptor flag is set, but no descriptor follows
    NamelessEntry,       // an entry without a name
    ImpossibleSize,      // an entry whose packed size cannot fit in the file
};

struct TDirectoryFinding {
    TFindingKind Kind = TFindingKind::Rebuilt;
    // The entry's stored name ("\" separated) when the finding is about one entry.
    std::string Entry;
    // What the finding says, without the entry's name (a front shows the name in its
    // own safe form in front of it).
    std::string Text;

    bool operator==(const TDirectoryFinding& other) const
    {
        return Kind == other.Kind && Entry == other.Entry && Text == other.Text;
    }
};

// The findings of the directory in memory, in the order they were made, each once.
class TDirectoryFindings {
public:
    // False when the same finding was made already. A cut directory of many entries
    // makes a finding for each: the check costs the same for every one.
    bool Add(TDirectoryFinding finding);
    void Clear()
    {
        items_.clear();
        keys_.clear();
    }
    bool Empty() const { return items_.empty(); }
    bool Has(TFindingKind kind) const;
    const std::vector<TDirectoryFinding>& Items() const { return items_; }

private:
    std::vector<TDirectoryFinding> items_;
    std::unordered_set<std::string> keys_;  // kind, entry and text of each item
};

// The sentences of the findings, shared by the reader and the run.
namespace finding_text {
std::string EntryCount(uint64_t declared, uint64_t found);
std::string DirectoryOffset(uint64_t actual, uint64_t declared);
std::string DirectorySize(uint64_t declared, uint64_t actual);
std::string DirectoryLeftover(uint64_t bytes);
std::string FrontBytes(uint64_t bytes);
std::string Rebuilt(const std::string& why);
std::string CentralSignature(uint64_t offset);
std::string LocalSignature(uint64_t offset);
std::string MissingEntry(uint64_t offset);
std::string CommentOverrun(uint64_t bytes);
std::string ExtraOverrun(uint64_t length);
std::string ExtraLeftover(uint64_t bytes);
std::string ExtraNotThere(uint64_t length);
std::string Zip64Disagrees(const char* what, uint64_t zip64, uint64_t classic);
std::string Zip64Broken();
std::string LocalDisagrees(const char* what, const std::string& local, const std::string& central);
std::string MissingDescriptor();
std::string NamelessEntry(uint64_t offset);
std::string ImpossibleSize(uint64_t packed, uint64_t room);
}  // namespace finding_text

// The line a front shows for a finding: "NAME: text" for an entry (the name as given,
// already in the front's display form), the text alone otherwise.
std::string FindingLine(const TDirectoryFinding& finding, const std::string& shownName);

}  // namespace quiba
