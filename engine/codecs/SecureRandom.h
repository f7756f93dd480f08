#pragma once
// Bytes from the operating system's cryptographic random source. The ten random bytes
// of an encryption header must not be guessable from the time the archive was made,
// so they never come from a clock-seeded generator.

#include <cstddef>
#include <cstdint>

namespace quiba {

// Fills buffer with n random bytes (getrandom, falling back to /dev/urandom). Raises
// Exception when neither source answers: an archive must not be encrypted with
// predictable header bytes.
void FillSecureRandom(uint8_t* buffer, size_t n);

}  // namespace quiba
