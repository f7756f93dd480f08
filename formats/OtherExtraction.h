#pragma once
// One extraction run of TOtherArchive: each selected entry is written below the
// destination by the rules the zip engine keeps (see OtherArchive.h), and what must
// wait for the end is done by Finish: folders get their modes and times only after
// their contents are written (a read-only folder would refuse them), and in the
// Staging mode the symbolic links are made last, so no entry is ever written
// through one.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Stream.h"

namespace quiba::formats {

class TArchiveReader;
class TOtherArchive;
struct TOtherEntry;

class TOtherExtraction {
public:
    // Makes the destination folder.
    explicit TOtherExtraction(TOtherArchive& owner);

    // Extracts entry index, whose header the reader has just read. True when it was
    // written; problems are reported through the owner's events.
    bool Extract(TArchiveReader& reader, int index);

    // Makes the deferred links and gives folders their modes and times. Returns how many
    // links it made.
    int Finish();

    // The native path an entry goes to below the destination (the destination itself
    // when the stored name names nothing below it).
    std::string Destination(const std::string& storedName) const;

private:
    bool ExtractFile(TArchiveReader& reader, int index, const std::string& target);
    bool ExtractFolder(int index, const std::string& target);
    bool ExtractSymLink(int index, const std::string& target);
    bool ExtractHardLink(int index, const std::string& target);
    // A writable stream at target under the overwrite rules; nothing when the entry is
    // skipped (reported).
    std::unique_ptr<TStream> OpenTarget(int index, const std::string& target);
    // Copies the file at source into out (a new file at target); false when it failed
    // (reported, target removed).
    bool CopyFile(int index, const std::string& source, std::unique_ptr<TStream> out, const std::string& target);
    void FillEarlierLinks(int index, const std::string& target);
    bool OverwriteAllowed(int index, const std::string& target);
    bool MakeParentFolders(int index, const std::string& target);
    void ApplyMetadata(const TOtherEntry& entry, const std::string& target) const;
    void Fail(int index, const std::string& text);
    void Skip(int index, int reason);

    TOtherArchive& owner_;
    std::string destDir_;
    // The files this run wrote (native paths).
    std::set<std::string> written_;
    struct TDeferred {
        int index;
        std::string target;
    };
    std::vector<TDeferred> folders_;
    std::vector<TDeferred> links_;
};

}  // namespace quiba::formats
