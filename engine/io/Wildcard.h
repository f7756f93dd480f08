#pragma once
// The wildcard matcher used to select entries and files.
//
//   ?        one character            *   any run of characters, "\" included
//   <abx-z>  one character of a set; "x-z" is an inclusive range (empty when the
//            first character has the higher code)
//   <!..>    or <^..>: one character not in the set
// Letters compare case-insensitively (A-Z only); everything else exactly. Characters
// are UTF-8 code points, so "?" takes a whole accented letter. The text must be used up
// when the pattern is; a pattern with an unterminated set matches nothing.

#include <string_view>

namespace quiba {

bool WildcardMatch(std::string_view pattern, std::string_view text);

}  // namespace quiba
