#include "codecs/Unreduce.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"
#include "codecs/LegacyWindow.h"
#include "codecs/MemoryDecode.h"

namespace quiba {
namespace {

// The work area inside the frame's window: a circular 16 KiB window in the first
// half, the follower sets in the second, one 64-byte slot per byte value holding the
// set's size and then its (at most 63) followers.
constexpr size_t kReduceWindow = 16384;
constexpr size_t kSetSlot = 64;
constexpr size_t kSetsOffset = kReduceWindow;
static_assert(kSetsOffset + 256 * kSetSlot <= TDecompressFrame::kWindowSize + TDecompressFrame::kWindowSlack);

constexpr uint8_t kEscape = 144;   // the byte that starts a copy (144, 0 stands for itself)
constexpr unsigned kMinCopy = 3;
// Bytes that may be read past the end of the data before it counts as damaged: a
// complete stream never needs more than the bits of its last symbol.
constexpr uint64_t kPastEndSlack = 8;

// Per factor 1 to 4 (index 0 unused).
constexpr std::array<unsigned, 5> kLengthMask = {0, 127, 63, 31, 15};
constexpr std::array<unsigned, 5> kDistanceShift = {0, 7, 6, 5, 4};
constexpr std::array<unsigned, 5> kDistanceMask = {0, 1, 3, 7, 15};

// Bits of a follower index for a set of n followers: the larger of 1 and the base-2
// logarithm of n rounded up.
constexpr unsigned FollowerBits(unsigned n)
{
    unsigned bits = 1;
    while ((1u << bits) < n)
        ++bits;
    return bits;
}
constexpr std::array<uint8_t, 64> MakeFollowerBits()
{
    std::array<uint8_t, 64> t{};
    for (unsigned n = 1; n < 64; ++n)
        t[n] = static_cast<uint8_t>(FollowerBits(n));
    return t;
}
constexpr std::array<uint8_t, 64> kFollowerBits = MakeFollowerBits();
static_assert(kFollowerBits[1] == 1 && kFollowerBits[2] == 1 && kFollowerBits[3] == 2 && kFollowerBits[4] == 2 &&
              kFollowerBits[5] == 3 && kFollowerBits[9] == 4 && kFollowerBits[32] == 5 && kFollowerBits[33] == 6 &&
              kFollowerBits[63] == 6);

// Contract of Run: on entry the frame is at the start of the entry's data; the
// window is cleared first, so copies reaching before the start of the data read zeros.
// Each symbol consumes at least one bit, output stops at the uncompressed size and
// reading far past the end of the data stops decoding, so every loop is bounded.
class TUnreducer {
public:
    TUnreducer(TDecompressFrame& frame, int factor)
        : frame_(frame), sets_(frame.Window() + kSetsOffset), factor_(factor)
    {
    }

    int Run()
    {
        TLegacyWindow<kReduceWindow> out(frame_);
        LoadFollowerSets();

        const unsigned lengthMask = kLengthMask[factor_];
        unsigned state = 0;
        unsigned v = 0;
        unsigned length = 0;
        uint8_t previous = 0;
        while (out.Left() > 0) {
            if (frame_.PastEndBytes() > kPastEndSlack)
                return irBadData;
            uint8_t b;
            if (!NextByte(previous, b))
                return irBadData;
            previous = b;
            switch (state) {
            case 0:
                if (b == kEscape)
                    state = 1;
                else
                    out.Put(b);
                break;
            case 1:
                if (b == 0) {
                    out.Put(kEscape);
                    state = 0;
                } else {
                    v = b;
                    length = v & lengthMask;
                    state = length == lengthMask ? 2 : 3;
                }
                break;
            case 2:
                length += b;
                state = 3;
                break;
            default: {
                size_t distance = (((v >> kDistanceShift[factor_]) & kDistanceMask[factor_]) << 8) + b + 1;
                out.Copy(distance, length + kMinCopy);
                state = 0;
                break;
            }
            }
        }
        out.Finish();
        return irComplete;
    }

private:
    // For every byte value from 255 down to 0: 6 bits of set size, then the followers.
    void LoadFollowerSets()
    {
        for (int value = 255; value >= 0; --value) {
            uint8_t* set = sets_ + value * kSetSlot;
            unsigned n = frame_.GetBits(6);
            set[0] = static_cast<uint8_t>(n);
            for (unsigned i = 0; i < n; ++i)
                set[1 + i] = static_cast<uint8_t>(frame_.GetBits(8));
        }
    }

    // The next byte before expansion, predicted from the previous one. False for an
    // index past the set's size, which no reducer writes (damaged data).
    bool NextByte(uint8_t previous, uint8_t& next)
    {
        const uint8_t* set = sets_ + previous * kSetSlot;
        unsigned n = set[0];
        if (n == 0 || frame_.GetBits(1) != 0) {
            next = static_cast<uint8_t>(frame_.GetBits(8));
            return true;
        }
        const unsigned index = frame_.GetBits(kFollowerBits[n]);
        if (index >= n)
            return false;
        next = set[1 + index];
        return true;
    }

    TDecompressFrame& frame_;
    uint8_t* sets_;
    int factor_;
};

}  // namespace

int Unreduce(TDecompressFrame& frame, int factor)
{
    if (factor < 1 || factor > 4)
        return irBadData;
    return TUnreducer(frame, factor).Run();
}

int UnreduceBuffer(const uint8_t* in, size_t inSize, int factor, std::vector<uint8_t>& out, size_t uncompressedSize)
{
    if (factor < 1 || factor > 4)
        return irBadData;
    return DecodeInMemory(in, inSize, out, uncompressedSize,
                          [factor](TDecompressFrame& frame) { return Unreduce(frame, factor); });
}

}  // namespace quiba
