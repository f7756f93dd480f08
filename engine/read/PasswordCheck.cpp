#include "read/PasswordCheck.h"

#include "base/Exception.h"
#include "read/VOZEvOvo.h"
#include "base/ZipExceptions.h"

namespace quiba {

bool AskForAnotherPassword(TVOZEvOvo& owner, int index)
{
    if (!owner.OnBadPassword)
        return false;
    std::string offered = owner.Password;
    owner.OnBadPassword(owner, index, offered);
    // A handler that cancelled the operation (the user gave up on the password) ends
    // the run here, before this entry is retried or the next one asked about.
    if (owner.TakeCancelRequest())
        throw EUserCanceled(kUserAbortedOperation);
    // The same answer means the user gave up; only a new one is worth a try.
    if (offered == owner.Password)
        return false;
    owner.Password = offered;
    return true;
}

bool AcceptEntryPassword(TVOZEvOvo& owner, int index, TStream& stream, TTraditionalCipher& cipher,
                         TZipHeaderInfo& working)
{
    const uint8_t expected = TTraditionalCipher::ExpectedCheckByte(working.Flags, working.DosDateTime, working.Crc32);
    for (;;) {
        uint64_t size = working.CompressedSize;
        uint8_t check = 0;
        try {
            check = cipher.ReadHeader(owner.Password, stream, size);
        } catch (const EReadError&) {
            throw EFatalUnzipError("Premature end of file reached");
        }
        if (check == expected) {
            working.CompressedSize = size;
            return true;
        }
        if (!AskForAnotherPassword(owner, index))
            return false;
        // The header is read again with the new password.
        stream.Seek(-static_cast<int64_t>(TTraditionalCipher::kHeaderSize), soCurrent);
    }
}

}  // namespace quiba
