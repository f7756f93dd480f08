#pragma once
// TFormFileLexer: colouring of form files in their text form (.dfm, .xfm): the
// keywords that open and close objects, property names, strings and character codes,
// numbers, and binary property data between braces, which may run over many lines.

#include <Qsci/qscilexercustom.h>

#include <QByteArray>
#include <vector>

namespace quiba::app {

class TFormFileLexer : public QsciLexerCustom {
    Q_OBJECT
public:
    enum Style { Default, Keyword, Property, String, Number, BinaryData, Symbol, Identifier };

    explicit TFormFileLexer(QObject* parent = nullptr);

    const char* language() const override { return "Borland Forms"; }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    void styleText(int start, int end) override;
};

// The styles of the bytes of one stretch of form text; insideBraces says whether the
// stretch starts inside binary data, and is left saying whether it ends there.
std::vector<int> FormFileStyles(const QByteArray& text, bool& insideBraces);

}  // namespace quiba::app
