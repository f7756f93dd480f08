#pragma once
// The editor's case conversions of a selected text.

#include <QLocale>
#include <QString>

namespace quiba::app {

enum class TTextCase { Upper, Lower, Title };

// Upper and lower case follow the locale, so accented letters change too. Title case
// touches only the letters A to Z and a to z: such a letter becomes upper case when it
// starts the text or follows a character with a code of 47 or less (controls, the
// space, and "!" to "/", the apostrophe and hyphen among them), lower case otherwise;
// every other character stays as it is.
QString ConvertCase(const QString& text, TTextCase to, const QLocale& locale = QLocale());

}  // namespace quiba::app
