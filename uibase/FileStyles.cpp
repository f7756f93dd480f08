/*
 * Keeps per-extension display styles in memory and stores them in the settings group "FontStyles".
 * The group holds a Count value plus five values per style (BG, FG, Styles, Ext and Name), each
 * suffixed with the style's index. LoadStyles rebuilds the list from those values and SaveStyles
 * writes them back. RemoveStyle drops one style and rewrites the rest, so stored indices stay
 * contiguous. Font-style bits have a different bit order in storage than in memory;
 * StoredStyleBits and StyleFromStoredBits translate between the two.
 */
#include "uibase/FileStyles.h"

namespace quiba::app {
namespace {

const QString kGroup = QStringLiteral("FontStyles");

// Builds the key of one indexed value; for example, Indexed("BG", 2) gives "FontStyles/BG2".
QString Indexed(const char* name, int index)
{
    return kGroup + QLatin1Char('/') + QLatin1String(name) + QString::number(index);
}

// Fails when the key is absent and when its value does not convert to a 64-bit integer; out is
// written in the second case too, so callers use it only on true.
bool ReadInt(QSettings& settings, const QString& path, int64_t& out)
{
    if (!settings.contains(path))
        return false;
    bool ok = false;
    out = settings.value(path).toLongLong(&ok);
    return ok;
}

}  // namespace

bool TFileStyle::Matches(const QString& extension) const
{
    // SetExtensions stores the list in lower case, so only lower-case text can match here.
    return !extension.isEmpty() && extensions_.contains(extension, Qt::CaseSensitive);
}

int StoredStyleBits(uint8_t style)
{
    // Example: in memory fsBold|fsItalic is 1|2 = 3; stored, it becomes 1|4 = 5. Only the four
    // known bits are carried over; any other bit is dropped.
    return ((style & fsBold) ? 1 : 0) | ((style & fsUnderline) ? 2 : 0) | ((style & fsItalic) ? 4 : 0) |
           ((style & fsStrikeOut) ? 8 : 0);
}

uint8_t StyleFromStoredBits(int bits)
{
    // Inverse of StoredStyleBits: a stored 5 (bold and italic) gives fsBold|fsItalic = 3.
    return static_cast<uint8_t>(((bits & 1) ? fsBold : 0) | ((bits & 2) ? fsUnderline : 0) |
                                ((bits & 4) ? fsItalic : 0) | ((bits & 8) ? fsStrikeOut : 0));
}

const TFileStyle* TFileStyleList::StyleFor(const QString& extension) const
{
    // Returns the first match in list order, so an earlier style wins when two extension lists
    // overlap.
    for (const auto& style : styles_)
        if (style->Matches(extension))
            return style.get();
    return nullptr;
}

void TFileStyleList::LoadStyles(QSettings& settings)
{
    styles_.clear();
    if (!settings.childGroups().contains(kGroup))
        return;
    int64_t count = 0;
    // The group is damaged when Count is missing, not a number or negative; a count of 0 is valid
    // and leaves the list empty.
    bool damaged = !ReadInt(settings, kGroup + QStringLiteral("/Count"), count) || count < 0;
    for (int i = 0; !damaged && i < count; ++i) {
        auto style = std::make_unique<TFileStyle>();
        int64_t back = 0, text = 0, bits = 0;
        const QString ext = Indexed("Ext", i), name = Indexed("Name", i);
        // All five values for index i must exist, and the three numeric ones must convert; a
        // single failure marks the whole group damaged.
        damaged = !ReadInt(settings, Indexed("BG", i), back) || !ReadInt(settings, Indexed("FG", i), text) ||
                  !ReadInt(settings, Indexed("Styles", i), bits) || !settings.contains(ext) ||
                  !settings.contains(name);
        if (damaged)
            break;
        // Colours are narrowed from the 64-bit stored value to 32 bits, matching the widening in
        // SaveStyles.
        style->BackColor = static_cast<uint32_t>(back);
        style->TextColor = static_cast<uint32_t>(text);
        style->Style = StyleFromStoredBits(static_cast<int>(bits));
        style->SetExtensions(settings.value(ext).toString());
        style->Name = settings.value(name).toString();
        styles_.push_back(std::move(style));
    }
    // Styles already read before the failure are discarded too. The group is deleted from settings
    // and the list replaced by the default, which is not written back here.
    if (damaged) {
        settings.remove(kGroup);
        ResetStyles();
    }
}

void TFileStyleList::SaveStyles(QSettings& settings) const
{
    settings.setValue(kGroup + QStringLiteral("/Count"), Count());
    for (int i = 0; i < Count(); ++i) {
        const TFileStyle& style = *styles_[static_cast<size_t>(i)];
        settings.setValue(Indexed("BG", i), static_cast<qlonglong>(style.BackColor));
        settings.setValue(Indexed("FG", i), static_cast<qlonglong>(style.TextColor));
        settings.setValue(Indexed("Styles", i), StoredStyleBits(style.Style));
        settings.setValue(Indexed("Ext", i), style.Extensions());
        settings.setValue(Indexed("Name", i), style.Name);
    }
}

int TFileStyleList::RemoveStyle(const TFileStyle* style, bool deleteValues, QSettings& settings)
{
    int index = -1;
    for (size_t i = 0; i < styles_.size(); ++i)
        if (styles_[i].get() == style)
            index = static_cast<int>(i);
    if (index < 0)
        return -1;
    // Later styles move down one index. SaveStyles below rewrites Count and every remaining index,
    // so the stored keys follow. Example: removing index 1 of 3 rewrites indices 0 and 1 and sets
    // Count to 2.
    styles_.erase(styles_.begin() + index);
    if (deleteValues)
        for (const char* name : {"BG", "FG", "Styles", "Ext", "Name"})
            settings.remove(Indexed(name, index));
    SaveStyles(settings);
    return index;
}

void TFileStyleList::ResetStyles()
{
    styles_.clear();
    auto style = std::make_unique<TFileStyle>();
    style->Name = QStringLiteral("Executables");
    // With red in the low byte, this is 217 + 222*256 + 255*65536 = 16768729.
    style->BackColor = RgbColor(217, 222, 255);
    style->TextColor = RgbColor(0, 0, 0);
    style->SetExtensions(QStringLiteral(".exe"));
    styles_.push_back(std::move(style));
}

}  // namespace quiba::app
