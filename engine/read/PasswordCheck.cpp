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

bool AcceptAesPassword(TVOZEvOvo& owner, int index, TStream& stream, TAesCipher& cipher, TAesStrength strength,
                       TZipHeaderInfo& working)
{
    constexpr const char* kPrematureEnd = "Premature end of file reached";
    if (working.CompressedSize < AesOverhead(strength))
        throw EFatalUnzipError(kPrematureEnd);
    const size_t saltSize = AesSaltSize(strength);
    uint8_t header[kAesMaxSaltSize + kAesVerifierSize];
    const int64_t headerSize = static_cast<int64_t>(saltSize + kAesVerifierSize);
    for (int64_t got = 0; got < headerSize;) {
        const int64_t n = stream.Read(header + got, headerSize - got);
        if (n <= 0)
            throw EFatalUnzipError(kPrematureEnd);
        got += n;
    }
    const std::span<const uint8_t> salt(header, saltSize);
    for (;;) {
        const TAesCipher::TVerifier verifier = cipher.Begin(owner.Password, salt, strength);
        if (verifier[0] == header[saltSize] && verifier[1] == header[saltSize + 1]) {
            working.CompressedSize -= AesOverhead(strength);
            return true;
        }
        if (!AskForAnotherPassword(owner, index))
            return false;
    }
}

}  // namespace quiba
