// Archive text shown safely: controls and direction characters escaped, everything
// else as it was.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/DisplayText.h"

using namespace quiba;

namespace {

struct Row {
    std::string text;
    TDisplayKind kind;
    std::string shown;
};

TEST(DisplayText, ControlAndDirectionCharactersAreEscaped)
{
    const std::vector<Row> rows = {
        {"plain/name.txt", TDisplayKind::Name, "plain/name.txt"},
        {"caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97", TDisplayKind::Name, "caf\xc3\xa9 \xe6\xbc\xa2\xe5\xad\x97"},
        {"red\x1b[31m", TDisplayKind::Name, "red\\x1b[31m"},
        {"a\nb\tc\rd\ae\bf\vg\fh", TDisplayKind::Name, "a\\nb\\tc\\rd\\ae\\bf\\vg\\fh"},
        {std::string("nul\0x", 5), TDisplayKind::Name, "nul\\x00x"},
        {"\x01\x1f\x7f", TDisplayKind::Name, "\\x01\\x1f\\x7f"},
        // C1 controls, here NEL and CSI.
        {"x\xc2\x85y\xc2\x9b", TDisplayKind::Name, "x\\u0085y\\u009b"},
        // Right-to-left override: "gnp<RLO>exe.png" would read as "gnpgnp.exe".
        {"gnp\xe2\x80\xae" "exe.png", TDisplayKind::Name, "gnp\\u202eexe.png"},
        {"\xe2\x80\xaa\xe2\x81\xa6\xe2\x81\xa9\xe2\x80\x8f\xd8\x9c", TDisplayKind::Name,
         "\\u202a\\u2066\\u2069\\u200f\\u061c"},
        // Bytes that are not UTF-8: a lone continuation byte, a cut sequence, an
        // overlong form, a surrogate.
        {"\x80z\xe2\x80", TDisplayKind::Name, "\\x80z\\xe2\\x80"},
        {"\xc0\xaf", TDisplayKind::Name, "\\xc0\\xaf"},
        {"\xed\xa0\x80", TDisplayKind::Name, "\\xed\\xa0\\x80"},
        // A comment keeps its lines and tabs; a lone carriage return would overwrite a
        // line, so it is escaped.
        {"line one\r\nline\ttwo\n", TDisplayKind::Comment, "line one\r\nline\ttwo\n"},
        {"over\rwrite\x1b]0;t\x07", TDisplayKind::Comment, "over\\rwrite\\x1b]0;t\\a"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.shown);
        EXPECT_EQ(EscapeForDisplay(row.text, row.kind), row.shown);
        EXPECT_EQ(NeedsEscape(row.text, row.kind), row.text != row.shown);
        // Showing a shown text again changes nothing.
        EXPECT_EQ(EscapeForDisplay(row.shown, row.kind), row.shown);
    }
}

}  // namespace
