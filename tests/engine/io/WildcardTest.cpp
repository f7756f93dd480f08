/*
 * Table-driven tests of WildcardMatch, each case giving a pattern, a text and the expected result.
 * The failure message prints both strings, so a failing row identifies itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "io/Wildcard.h"

using namespace quiba;

// One row of the table: matches is the expected result of matching pattern against text.
struct WildcardCase {
    const char* pattern;
    const char* text;
    bool matches;
};

class WildcardMatchTest : public ::testing::TestWithParam<WildcardCase> {};

TEST_P(WildcardMatchTest, Matches)
{
    const WildcardCase& c = GetParam();
    // The pattern comes first and the text second.
    EXPECT_EQ(WildcardMatch(c.pattern, c.text), c.matches) << "pattern \"" << c.pattern << "\" text \"" << c.text << "\"";
}

// The rows show that only ASCII letters fold case, that ? consumes a whole UTF-8 character, that *
// may match nothing or span backslashes, and that a <...> set takes ranges and single members,
// with ! or ^ negating it. A reversed range such as c-a matches nothing, an empty or unterminated
// set never matches, and the long *ab* row must end in a plain false.
INSTANTIATE_TEST_SUITE_P(Cases, WildcardMatchTest, ::testing::Values(
    // case and plain characters
    WildcardCase{"*.txt", "README.TXT", true},
    WildcardCase{"readme.txt", "ReadMe.Txt", true},
    WildcardCase{"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89", false},  // only A-Z fold
    WildcardCase{"abc", "abcd", false},
    WildcardCase{"abcd", "abc", false},
    WildcardCase{"", "", true},
    WildcardCase{"", "a", false},
    // ? and *
    WildcardCase{"?", "", false},
    WildcardCase{"?", "x", true},
    WildcardCase{"??", "x", false},
    WildcardCase{"a?c", "abc", true},
    WildcardCase{"?", "\xC3\xA9", true},  // one character, two bytes
    WildcardCase{"*", "", true},
    WildcardCase{"*", "any\\thing at all", true},
    WildcardCase{"a*", "a", true},
    WildcardCase{"*a", "bba", true},
    WildcardCase{"*a", "bab", false},
    WildcardCase{"a*b*c", "a-x-b-y-c", true},
    WildcardCase{"a*b*c", "a-x-c-y-b", false},
    WildcardCase{"*.*", "noext.", true},
    WildcardCase{"*\\*.log", "dir\\sub\\x.log", true},  // * spans separators
    WildcardCase{"dir\\*", "dir\\a\\b", true},
    WildcardCase{"*ab*ab*ab*ab*ab*x", "abababababababababababababababababababab", false},
    // sets and ranges
    WildcardCase{"<a-c>*", "b.dat", true},
    WildcardCase{"<a-c>*", "B.dat", true},
    WildcardCase{"<!a-c>*", "b.dat", false},
    WildcardCase{"<^a-c>*", "b.dat", false},
    WildcardCase{"<!a-c>*", "d.dat", true},
    WildcardCase{"<c-a>", "b", false},
    WildcardCase{"<c-a>", "a", false},
    WildcardCase{"<c-a>", "c", false},
    WildcardCase{"<!c-a>", "b", true},
    WildcardCase{"<xyz>.txt", "y.txt", true},
    WildcardCase{"<xyz>.txt", "w.txt", false},
    WildcardCase{"<a-cx>", "x", true},
    WildcardCase{"<0-9><0-9>", "42", true},
    WildcardCase{"<0-9><0-9>", "4a", false},
    WildcardCase{"<a->", "-", true},  // a "-" before ">" is an ordinary member
    WildcardCase{"<>", "", false},
    WildcardCase{"<>", "a", false},
    WildcardCase{"file<1-3", "file2", false},  // unterminated set matches nothing
    WildcardCase{"*<", "x<", false},
    WildcardCase{"part.<0-9><0-9><0-9>", "PART.007", true}));
