#pragma once
// TFileStyleList: per-extension display styles of the archive list (font style and
// colours), kept in the settings group "FontStyles".

#include <QSettings>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace quiba::app {

// In-memory font style set.
enum TFontStyle : uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// Colours as 32-bit values with red in the low byte.
inline constexpr uint32_t RgbColor(uint8_t red, uint8_t green, uint8_t blue)
{
    return static_cast<uint32_t>(red) | (static_cast<uint32_t>(green) << 8) | (static_cast<uint32_t>(blue) << 16);
}

class TFileStyle {
public:
    QString Name;
    uint8_t Style = 0;  // TFontStyle bits
    uint32_t TextColor = 0;
    uint32_t BackColor = RgbColor(255, 255, 255);

    const QString& Extensions() const { return extensions_; }
    // Kept in lower case whatever is given.
    void SetExtensions(const QString& text) { extensions_ = text.toLower(); }
    // True when the extension occurs anywhere in Extensions (case-sensitive); an
    // empty extension never matches.
    bool Matches(const QString& extension) const;

private:
    QString extensions_;
};

// The stored style bits order bold 1, underline 2, italic 4, strike-out 8.
int StoredStyleBits(uint8_t style);
uint8_t StyleFromStoredBits(int bits);

class TFileStyleList {
public:
    int Count() const { return static_cast<int>(styles_.size()); }
    TFileStyle& StyleAt(int index) { return *styles_.at(static_cast<size_t>(index)); }
    const TFileStyle& StyleAt(int index) const { return *styles_.at(static_cast<size_t>(index)); }
    void Add(std::unique_ptr<TFileStyle> style) { styles_.push_back(std::move(style)); }
    // The first style whose extensions match, or none.
    const TFileStyle* StyleFor(const QString& extension) const;

    // No "FontStyles" group: the list stays empty. A damaged group is deleted and the
    // list reset to the built-in default.
    void LoadStyles(QSettings& settings);
    void SaveStyles(QSettings& settings) const;
    // Removes the style (deleting its stored values when asked), saves, and returns
    // the index it had (-1 when it was not in the list).
    int RemoveStyle(const TFileStyle* style, bool deleteValues, QSettings& settings);
    // Clears the list and adds the one built-in style, "Executables".
    void ResetStyles();

private:
    std::vector<std::unique_ptr<TFileStyle>> styles_;
};

}  // namespace quiba::app
