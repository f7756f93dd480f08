#pragma once
// Names and comments from an archive, made safe to show on a terminal or in a log.
// Archive text is whatever its writer put there: an escape sequence would recolour or
// move the terminal's cursor, a line break would split one listing line into two, and
// a right-to-left override would show "gnp.exe" as "exe.png". Such characters are
// shown as escapes instead ("\x1b", "\n", "\u202e"), so what the user reads is what is
// stored, character for character.

#include <string>
#include <string_view>

namespace quiba {

enum class TDisplayKind {
    // A name: everything that is not a visible character is escaped, so one name
    // always takes one line.
    Name,
    // A comment: text of lines, so line feeds (and the carriage return of a CR LF
    // pair) and tabs stay; every other control is escaped.
    Comment,
};

// The text with C0 controls, DEL, C1 controls (U+0080-U+009F) and the invisible
// direction controls (U+061C, U+200E, U+200F, U+202A-U+202E, U+2066-U+2069) escaped:
// "\a \b \t \n \v \f \r" for their own controls, "\xNN" for the other C0 bytes, DEL
// and bytes that are not UTF-8, "\uNNNN" for the others. Plain text comes back as it
// was.
std::string EscapeForDisplay(std::string_view text, TDisplayKind kind = TDisplayKind::Name);

// True when EscapeForDisplay would change the text.
bool NeedsEscape(std::string_view text, TDisplayKind kind = TDisplayKind::Name);

}  // namespace quiba
