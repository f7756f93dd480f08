/*
 * Converts paths between native POSIX form and engine form in one pass each way, following the
 * table in NativePath.h; each direction only appends to a new string reserved at the input's size,
 * so neither call fails or changes its input.
 */
#include "platform/NativePath.h"

namespace quiba::platform {
namespace {

// U+F05C in UTF-8: the escape that stands in for a native backslash.
constexpr std::string_view kEscape = "\xEF\x81\x9C";

}  // namespace

std::string FromNativePath(std::string_view native)
{
    std::string out;
    out.reserve(native.size());
    for (size_t i = 0; i < native.size(); ++i) {
        const char c = native[i];
        if (c == '/') {
            out += '\\';
        } else if (c == '\\') {
            // A native backslash becomes two escapes: native "a\b" gives engine "a", U+F05C,
            // U+F05C, "b".
            out += kEscape;
            out += kEscape;
        } else if (native.substr(i, kEscape.size()) == kEscape) {
            out += kEscape;
            out += '_';
            i += kEscape.size() - 1;
        } else {
            out += c;
        }
    }
    return out;
}

std::string ToNativePath(std::string_view engine)
{
    std::string out;
    out.reserve(engine.size());
    for (size_t i = 0; i < engine.size(); ++i) {
        const char c = engine[i];
        if (c == '\\') {
            out += '/';
        } else if (engine.substr(i, kEscape.size()) == kEscape) {
            const std::string_view rest = engine.substr(i + kEscape.size());
            if (rest.substr(0, kEscape.size()) == kEscape) {
                out += '\\';
                i += 2 * kEscape.size() - 1;
            } else if (!rest.empty() && rest[0] == '_') {
                out += kEscape;
                // Advances by the escape's length so that, together with the loop's own step, all
                // four bytes of escape and "_" are consumed.
                i += kEscape.size();
            } else {
                out += kEscape;
                i += kEscape.size() - 1;
            }
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace quiba::platform
