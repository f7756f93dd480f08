#pragma once
// TArchivePasswords: the passwords the user typed for the archive that is open, kept
// in memory only (never written anywhere) until the archive is closed. When an entry
// needs a password, the kept ones are tried before the user is asked again, so a
// password typed once serves the other entries of the same run and later commands on
// the same archive.

#include <QString>
#include <string>
#include <vector>

namespace quiba::app {

class TArchivePasswords {
public:
    TArchivePasswords() = default;
    ~TArchivePasswords() { Forget(); }
    TArchivePasswords(const TArchivePasswords&) = delete;
    TArchivePasswords& operator=(const TArchivePasswords&) = delete;

    // Keeps a password typed for archive (a path); typing for another archive first
    // forgets those of the earlier one. An empty password is not kept.
    void Remember(const QString& archive, const std::string& password);
    // A kept password of archive to try after failed did not fit: the latest typed when
    // failed is none of them, else the one typed before failed. Empty when failed was
    // the earliest (every kept one has been tried): then the user is to be asked. No
    // state between calls, so every run and every entry starts with the latest again.
    std::string Offer(const QString& archive, const std::string& failed) const;
    // The latest password typed for archive; empty when none is kept.
    std::string Latest(const QString& archive) const;
    // Drops every kept password, overwriting its characters first.
    void Forget();

private:
    QString archive_;
    std::vector<std::string> passwords_;  // latest last
};

}  // namespace quiba::app
