#include "io/Wildcard.h"

#include <cstdint>
#include <vector>

namespace quiba {
namespace {

uint32_t LowerAscii(uint32_t c)
{
    return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c;
}

// Decodes one UTF-8 code point at i (advancing i); a byte that does not start a
// well-formed sequence is one character by itself, so any byte string can be matched.
uint32_t NextChar(std::string_view s, size_t& i)
{
    const auto b0 = static_cast<uint8_t>(s[i]);
    const size_t extra = b0 >= 0xC2 && b0 < 0xE0 ? 1 : b0 >= 0xE0 && b0 < 0xF0 ? 2 : b0 >= 0xF0 && b0 < 0xF5 ? 3 : 0;
    if (extra > 0 && i + extra < s.size()) {
        uint32_t c = b0 & (0x3Fu >> extra);
        bool ok = true;
        for (size_t k = 1; k <= extra; ++k) {
            const auto b = static_cast<uint8_t>(s[i + k]);
            ok = ok && (b & 0xC0) == 0x80;
            c = (c << 6) | (b & 0x3Fu);
        }
        if (ok) {
            i += extra + 1;
            return c;
        }
    }
    ++i;
    // Stray bytes get codes of their own (as surrogate escapes) so that they never
    // equal a real character.
    return b0 < 0x80 ? b0 : 0xDC00u + b0;
}

std::vector<uint32_t> Decode(std::string_view s)
{
    std::vector<uint32_t> out;
    out.reserve(s.size());
    for (size_t i = 0; i < s.size();)
        out.push_back(LowerAscii(NextChar(s, i)));
    return out;
}

enum class Kind : uint8_t { Literal, Any, Star, Set };

struct Token {
    explicit Token(Kind k, uint32_t c = 0) : kind(k), ch(c) {}

    Kind kind;
    uint32_t ch = 0;     // Literal
    bool negate = false; // Set
    std::vector<std::pair<uint32_t, uint32_t>> ranges;  // Set: inclusive ranges

    bool Matches(uint32_t c) const
    {
        switch (kind) {
        case Kind::Literal: return c == ch;
        case Kind::Any: return true;
        case Kind::Star: return false;
        case Kind::Set: break;
        }
        bool in = false;
        for (const auto& [lo, hi] : ranges)
            if (c >= lo && c <= hi)
                in = true;
        return in != negate;
    }
};

// False when a set is not closed by ">".
bool Tokenize(const std::vector<uint32_t>& p, std::vector<Token>& tokens)
{
    for (size_t i = 0; i < p.size(); ++i) {
        const uint32_t c = p[i];
        if (c == '*') {
            if (tokens.empty() || tokens.back().kind != Kind::Star)
                tokens.emplace_back(Kind::Star);
        } else if (c == '?') {
            tokens.emplace_back(Kind::Any);
        } else if (c == '<') {
            Token set(Kind::Set);
            size_t j = i + 1;
            if (j < p.size() && (p[j] == '!' || p[j] == '^')) {
                set.negate = true;
                ++j;
            }
            while (j < p.size() && p[j] != '>') {
                if (j + 2 < p.size() && p[j + 1] == '-' && p[j + 2] != '>') {
                    set.ranges.emplace_back(p[j], p[j + 2]);
                    j += 3;
                } else {
                    set.ranges.emplace_back(p[j], p[j]);
                    ++j;
                }
            }
            if (j >= p.size())
                return false;
            tokens.push_back(std::move(set));
            i = j;
        } else {
            tokens.emplace_back(Kind::Literal, c);
        }
    }
    return true;
}

}  // namespace

// Greedy matching with one backtrack point: on a mismatch the last "*" takes one more
// character. A later "*" supersedes an earlier one, which keeps the worst case at
// O(pattern x text) instead of the exponential cost of plain recursion.
bool WildcardMatch(std::string_view pattern, std::string_view text)
{
    std::vector<Token> tokens;
    if (!Tokenize(Decode(pattern), tokens))
        return false;
    const std::vector<uint32_t> t = Decode(text);

    size_t p = 0, s = 0;
    size_t starP = SIZE_MAX, starS = 0;
    while (s < t.size()) {
        if (p < tokens.size() && tokens[p].kind == Kind::Star) {
            starP = p++;
            starS = s;
        } else if (p < tokens.size() && tokens[p].Matches(t[s])) {
            ++p;
            ++s;
        } else if (starP != SIZE_MAX) {
            p = starP + 1;
            s = ++starS;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p].kind == Kind::Star)
        ++p;
    return p == tokens.size();
}

}  // namespace quiba
