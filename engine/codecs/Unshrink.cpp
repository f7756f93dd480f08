#include "codecs/Unshrink.h"

#include <array>
#include <memory>
#include <new>

#include "codecs/DecompressFrame.h"
#include "codecs/Inflate.h"
#include "codecs/MemoryDecode.h"

namespace quiba {
namespace {

constexpr unsigned kFirstCodeBits = 9;
constexpr unsigned kControlCode = 256;
constexpr unsigned kFirstFreeCode = 257;
constexpr unsigned kCodeLimit = 1u << kShrinkMaxCodeBits;  // 8192: codes are below it
constexpr uint16_t kFreeCode = 0xFFFF;                     // prefix of an unused code
// The longest string the table can describe: every code chained once, plus the
// repeated first character of the code being defined. Anything longer is a loop in
// damaged data.
constexpr size_t kStackSize = kCodeLimit;

// Sub-codes that follow the control code.
constexpr unsigned kGrowCodeSize = 1;
constexpr unsigned kPartialClear = 2;

// The string table and the stack on which a code's string is assembled backwards.
//
// Contract of Run: on entry the frame is at the start of the entry's data; on exit
// every decoded byte has been handed to FlushBytes (and the output buffer emptied
// when the result is irComplete). Every loop is bounded: each code read consumes
// input, and expanding a code pushes one byte per step onto a stack of fixed size, so
// a chain that loops (only damaged data makes one) ends at the stack's bottom.
class TUnshrinker {
public:
    explicit TUnshrinker(TDecompressFrame& frame) : frame_(frame) {}

    int Run()
    {
        for (unsigned c = 0; c < 256; ++c) {
            prefix_[c] = 0;
            suffix_[c] = static_cast<uint8_t>(c);
        }
        prefix_[kControlCode] = 0;
        suffix_[kControlCode] = 0;
        for (unsigned c = kFirstFreeCode; c < kCodeLimit; ++c)
            prefix_[c] = kFreeCode;
        nextFree_ = kFirstFreeCode;
        codeBits_ = kFirstCodeBits;

        unsigned code;
        if (!ReadCode(code)) {
            frame_.EmptyOutput();
            return irComplete;
        }
        if (code >= kControlCode)
            return irBadData;
        lastChar_ = static_cast<uint8_t>(code);
        frame_.FlushBytes(&lastChar_, 1);
        unsigned previous = code;

        for (;;) {
            if (!ReadCode(code))
                break;
            while (code == kControlCode) {
                unsigned sub;
                if (!ReadCode(sub))
                    return Finish();
                if (sub == kGrowCodeSize) {
                    if (++codeBits_ > kShrinkMaxCodeBits)
                        return irBadData;
                } else if (sub == kPartialClear) {
                    PartialClear();
                } else {
                    return irBadData;  // no other control exists
                }
                if (!ReadCode(code))
                    return Finish();
            }
            // The only free code a stream may send is the one being defined now
            // (a string followed by its own first character).
            if (prefix_[code] == kFreeCode && code != nextFree_)
                return irBadData;
            size_t top;
            if (!Expand(code, previous, top))
                return irBadData;
            frame_.FlushBytes(stack_.data() + top, kStackSize - top);
            AddCode(previous);
            previous = code;
        }
        return Finish();
    }

private:
    int Finish()
    {
        frame_.EmptyOutput();
        return irComplete;
    }

    // Reads one code of the current width. The buffer is topped up to at least 25
    // bits at a time; the stream ends when fewer bits than a code are left and the
    // input is used up (the final byte's unused bits are padding).
    bool ReadCode(unsigned& code)
    {
        if (bitCount_ < codeBits_) {
            uint8_t byte;
            while (bitCount_ <= 24 && frame_.FetchByte(byte)) {
                bitBuf_ |= static_cast<uint64_t>(byte) << bitCount_;
                bitCount_ += 8;
            }
            if (bitCount_ < codeBits_)
                return false;
        }
        code = static_cast<unsigned>(bitBuf_ & ((1u << codeBits_) - 1));
        bitBuf_ >>= codeBits_;
        bitCount_ -= codeBits_;
        return true;
    }

    // Writes the string of code onto the stack's end; top is where it begins. A free
    // code met on the way stands for the code being defined (the previous string
    // followed by its own first character), so the last character is pushed and the
    // walk goes on with the previous code. False when the string would not fit, which
    // only a loop in damaged data causes.
    bool Expand(unsigned code, unsigned previous, size_t& top)
    {
        top = kStackSize;
        while (code > kControlCode) {
            if (top == 0)
                return false;
            if (prefix_[code] == kFreeCode) {
                stack_[--top] = lastChar_;
                code = previous;
            } else {
                stack_[--top] = suffix_[code];
                code = prefix_[code];
            }
        }
        if (top == 0)
            return false;
        stack_[--top] = suffix_[code];
        lastChar_ = stack_[top];
        return true;
    }

    // Defines the next free code as the previous string plus the first character of
    // the string just decoded, then moves on to the lowest free code above it.
    void AddCode(unsigned previous)
    {
        if (nextFree_ >= kCodeLimit)
            return;
        prefix_[nextFree_] = static_cast<uint16_t>(previous);
        suffix_[nextFree_] = lastChar_;
        do
            ++nextFree_;
        while (nextFree_ < kCodeLimit && prefix_[nextFree_] != kFreeCode);
    }

    // Frees the leaves among the codes below the next free code (which are all in
    // use): each one that is not the prefix of another of them. Codes above the next
    // free code, still in use after an earlier partial clear, are neither freed nor
    // counted as children; a prefix of theirs that is freed reads as a free code when
    // met (see Expand). Info-ZIP's unzip clears the same way. The next code defined is
    // the lowest one free.
    void PartialClear()
    {
        std::array<bool, kCodeLimit> isPrefix{};
        for (unsigned code = kFirstFreeCode; code < nextFree_; ++code)
            isPrefix[prefix_[code]] = true;
        for (unsigned code = kFirstFreeCode; code < nextFree_; ++code)
            if (!isPrefix[code])
                prefix_[code] = kFreeCode;
        nextFree_ = kFirstFreeCode;
        while (nextFree_ < kCodeLimit && prefix_[nextFree_] != kFreeCode)
            ++nextFree_;
    }

    TDecompressFrame& frame_;
    std::array<uint16_t, kCodeLimit> prefix_;  // codes are below kCodeLimit; 256 unused
    std::array<uint8_t, kCodeLimit> suffix_;
    std::array<uint8_t, kStackSize> stack_;
    unsigned nextFree_ = kFirstFreeCode;
    unsigned codeBits_ = kFirstCodeBits;
    uint8_t lastChar_ = 0;
    uint64_t bitBuf_ = 0;
    unsigned bitCount_ = 0;
};

}  // namespace

int Unshrink(TDecompressFrame& frame)
{
    std::unique_ptr<TUnshrinker> unshrinker;
    try {
        unshrinker = std::make_unique<TUnshrinker>(frame);
    } catch (const std::bad_alloc&) {
        return irNoMemory;
    }
    return unshrinker->Run();
}

int UnshrinkBuffer(const uint8_t* in, size_t inSize, std::vector<uint8_t>& out, size_t maxOut)
{
    return DecodeInMemory(in, inSize, out, maxOut, [](TDecompressFrame& frame) { return Unshrink(frame); });
}

}  // namespace quiba
