/*
 * Keeps the passwords of one archive in typing order, latest last. Offer walks back from a failed
 * password to the earlier ones, and Forget zeroes them when the archive changes or the object
 * ends.
 */
#include "app/glue/ArchivePasswords.h"

#include <algorithm>

namespace quiba::app {

namespace {

void Wipe(std::string& text)
{
    // volatile: the stores must happen although the string is dropped right after.
    volatile char* bytes = text.data();
    // Zeroes every character before clear, so the bytes no longer hold the password once it is
    // dropped.
    for (size_t i = 0; i < text.size(); ++i)
        bytes[i] = 0;
    text.clear();
}

}  // namespace

void TArchivePasswords::Remember(const QString& archive, const std::string& password)
{
    // An empty password is never stored, so Offer never hands one back.
    if (password.empty())
        return;
    // Passwords of one archive only: the previous archive's passwords are wiped first.
    if (archive != archive_) {
        Forget();
        archive_ = archive;
    }
    const auto known = std::find(passwords_.begin(), passwords_.end(), password);
    if (known != passwords_.end()) {
        // Typed again: it becomes the latest, the one offered first.
        std::rotate(known, known + 1, passwords_.end());
        return;
    }
    passwords_.push_back(password);
}

std::string TArchivePasswords::Offer(const QString& archive, const std::string& failed) const
{
    if (archive != archive_ || passwords_.empty())
        return {};
    // With [a,b,c]: failed x gives c, failed c gives b, failed a gives empty.
    const auto tried = std::find(passwords_.begin(), passwords_.end(), failed);
    if (tried == passwords_.end())
        return passwords_.back();
    if (tried == passwords_.begin())
        return {};
    return *(tried - 1);
}

std::string TArchivePasswords::Latest(const QString& archive) const
{
    if (archive != archive_ || passwords_.empty())
        return {};
    return passwords_.back();
}

void TArchivePasswords::Forget()
{
    for (std::string& password : passwords_)
        Wipe(password);
    passwords_.clear();
    archive_.clear();
}

}  // namespace quiba::app
