/*
 * Maps a case choice to a conversion of a whole string. Upper and lower case go through the given
 * locale. Title case ignores the locale and runs an ASCII-only pass that looks at the character
 * before each letter.
 */
#include "dialogs/editor/TextCase.h"

namespace quiba::app {

namespace {

bool IsAsciiLetter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z');
}

QString TitleCase(QString text)
{
    // For "it's x-ray" the loop gives "It'S X-Ray": the s follows an apostrophe (code 39) and the
    // r follows a hyphen (code 45).
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (!IsAsciiLetter(text[i]))
            continue;
        // The character before is already converted; letters keep codes above 47 either way.
        const bool startsWord = i == 0 || text[i - 1].unicode() <= 47;
        text[i] = startsWord ? text[i].toUpper() : text[i].toLower();
    }
    return text;
}

}  // namespace

QString ConvertCase(const QString& text, TTextCase to, const QLocale& locale)
{
    switch (to) {
    case TTextCase::Upper: return locale.toUpper(text);
    case TTextCase::Lower: return locale.toLower(text);
    case TTextCase::Title: break;
    }
    return TitleCase(text);
}

}  // namespace quiba::app
