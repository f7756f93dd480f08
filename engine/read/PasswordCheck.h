#pragma once
// The password flow of reading an encrypted entry: the check byte of the 12-byte
// encryption header (the 2-byte verifier after the salt for AES), OnBadPassword asked
// for another password while the check fails, and the same question after a CRC or
// authentication mismatch (a wrong password passes the one-byte check once in 256
// tries, the AES verifier once in 65536).

#include "base/Stream.h"
#include "codecs/AesCipher.h"
#include "codecs/TraditionalCipher.h"
#include "format/ZipHeaderInfo.h"

namespace quiba {

class TVOZEvOvo;

// Reads the encryption header at the stream position with the component's Password.
// While the check byte does not fit, asks OnBadPassword; a different answer becomes
// Password and the header is read again. True when a password fits: the cipher then
// holds the key state for the data and working.CompressedSize no longer counts the
// header. False when the handler is missing or gives the same password again (the
// entry is to be skipped). An archive that ends inside the header raises
// EFatalUnzipError.
bool AcceptEntryPassword(TVOZEvOvo& owner, int index, TStream& stream, TTraditionalCipher& cipher,
                         TZipHeaderInfo& working);

// The same flow for an AES entry of the given strength: reads the salt and the
// verifier at the stream position and, once a password fits, leaves the cipher
// ready for the data and takes salt, verifier and authentication code off
// working.CompressedSize. Data too short to hold them raises EFatalUnzipError.
bool AcceptAesPassword(TVOZEvOvo& owner, int index, TStream& stream, TAesCipher& cipher, TAesStrength strength,
                       TZipHeaderInfo& working);

// Asks OnBadPassword for another password. True when it gave a different one, which is
// now the component's Password.
bool AskForAnotherPassword(TVOZEvOvo& owner, int index);

}  // namespace quiba
