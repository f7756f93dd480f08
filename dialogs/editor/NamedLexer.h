#pragma once
// TNamedLexer: colouring by one of the lexers built into the editing component that
// have no class of their own (Visual Basic, VBScript, PHP script), reached by its name
// with the keyword lists and style colours given here.

#include <Qsci/qscilexer.h>

#include <QColor>
#include <QFont>
#include <QString>
#include <vector>

namespace quiba::app {

struct TNamedLexerStyle {
    int style;
    const char* description;
    QColor color;
    bool bold = false;
    bool italic = false;
};

class TNamedLexer : public QsciLexer {
    Q_OBJECT
public:
    // keywordSets[i] is the component's keyword list i (space-separated, lower case
    // for the case-insensitive languages).
    TNamedLexer(const char* language, const char* lexerName, std::vector<QByteArray> keywordSets,
                std::vector<TNamedLexerStyle> styles, QObject* parent = nullptr);

    const char* language() const override { return language_.constData(); }
    const char* lexer() const override { return lexerName_.constData(); }
    QString description(int style) const override;
    QColor defaultColor(int style) const override;
    QFont defaultFont(int style) const override;
    const char* keywords(int set) const override;

    static TNamedLexer* VisualBasic(QObject* parent);
    static TNamedLexer* VBScript(QObject* parent);
    static TNamedLexer* PhpScript(QObject* parent);

private:
    const TNamedLexerStyle* Find(int style) const;

    QByteArray language_;
    QByteArray lexerName_;
    std::vector<QByteArray> keywordSets_;
    std::vector<TNamedLexerStyle> styles_;
};

}  // namespace quiba::app
