/*
 * Serves the archive list as a Qt table model over rows copied from the engine. A fill runs
 * BeginFill, then AddRow once per entry, then EndFill, which sorts rows_ in place and rebuilds
 * shown_, the positions the row filter lets through. View row numbers reach the stored row through
 * Stored. Sorting reorders rows_ and dateOnly_ together and moves persistent indices by entry
 * index, so selections stay on their entries. Type names and icons are looked up by extension and
 * cached.
 */
#include "app/list/ArchiveListModel.h"

#include <QFileIconProvider>
#include <QFileInfo>
#include <QFont>
#include <QLocale>
#include <QMimeDatabase>
#include <algorithm>

#include "base/DosDateTime.h"
#include "format/UnixMode.h"
#include "read/VOZEvOvo.h"
#include "uibase/FileStyles.h"
#include "uibase/SizeFormat.h"

namespace quiba::app {

// "Date & Time" is wider than the other columns so that a date and time fit unclipped.
const int TArchiveListModel::DesignWidths[ColumnCount] = {150, 160, 0, 75, 75, 100, 60, 0, 0, 75};

namespace {

// Header captions are indexed by the Column enum, so their order must match it.
const char* const kCaptions[TArchiveListModel::ColumnCount] = {
    "Filename", "Date & Time", "Type", "Size", "Packed", "Path", "Ratio", "Comment", "Password", "Attributes"};

QString Extension(const QString& fileName)
{
    // The extension keeps its dot and starts at the last dot: "a.tar.gz" gives ".gz", and a name
    // without a dot gives an empty string.
    const int dot = static_cast<int>(fileName.lastIndexOf(QLatin1Char('.')));
    return dot < 0 ? QString() : fileName.mid(dot);
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Reads a packed colour with red in the low byte, then green, then blue; the top byte is ignored.
// For example, 0x0000FF gives pure red.
QColor FromColorRef(uint32_t value)
{
    return QColor(static_cast<int>(value & 0xFF), static_cast<int>((value >> 8) & 0xFF),
                  static_cast<int>((value >> 16) & 0xFF));
}

}  // namespace

QString RatioText(uint64_t packed, uint64_t size)
{
    if (size == 0)
        return QStringLiteral("0%");
    // A packed size is a stretch of the archive file, far below 2^57: the hundredfold fits.
    const uint64_t scaled = packed * 100;
    // Worked example: packed 3 of size 8 gives 300/8 = 37 with remainder 4. Twice 4 equals 8 and
    // 37 is odd, so the quotient rounds to 38 and the text is "62%". Packed 102 of size 100 gives
    // "-2%".
    uint64_t quotient = scaled / size;
    const uint64_t twiceRemainder = (scaled % size) * 2;
    if (twiceRemainder > size || (twiceRemainder == size && (quotient & 1)))
        ++quotient;
    return QString::number(100 - static_cast<int64_t>(quotient)) + QLatin1Char('%');
}

QString AttributeLetters(uint32_t attributes)
{
    QString letters;
    if (attributes & 0x01)
        letters += QLatin1Char('R');
    if (attributes & 0x02)
        letters += QLatin1Char('H');
    if (attributes & 0x04)
        letters += QLatin1Char('S');
    if (attributes & 0x20)
        letters += QLatin1Char('A');
    if (attributes & 0x100)
        letters += QLatin1Char('T');
    return letters;
}

QString AttributesText(const TListRow& row)
{
    // Any nonzero Unix mode takes precedence over the attribute bits.
    if (row.unixMode != 0)
        return QString::fromStdString(UnixModeText(row.unixMode));
    return AttributeLetters(row.attributes);
}

QString EntryDateText(double dateTime, bool dateOnly)
{
    const DateParts p = DecodeDateTime(dateTime);
    const QDate date(p.year, p.month, p.day);
    const QTime time(p.hour, p.minute, p.second);
    const QLocale locale;
    QString text = locale.toString(date, QLocale::ShortFormat);
    // The time is left out for date-only rows and for exactly midnight.
    if (!dateOnly && time != QTime(0, 0, 0)) {
        QString format = locale.timeFormat(QLocale::LongFormat);
        // In Qt time formats 't' is the time-zone name; removing it and trimming the leftover
        // space keeps the zone out of entry times.
        format.remove(QLatin1Char('t'));
        text += QLatin1Char(' ') + locale.toString(time, format.trimmed());
    }
    return text;
}

TArchiveListModel::TArchiveListModel(const TFileStyleList* styles, QObject* parent)
    : QAbstractTableModel(parent), styles_(styles)
{
}

int TArchiveListModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so only the root has rows, and only the rows that pass the filter are
    // counted.
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

int TArchiveListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QString TArchiveListModel::CellText(int row, int column) const
{
    return FilledCellText(Stored(row), column);
}

QString TArchiveListModel::FilledCellText(size_t filled, int column) const
{
    // at() throws for an index past the filled rows.
    const TListRow& r = rows_.at(filled);
    switch (column) {
    case colFilename: return r.fileName;
    case colDateTime: return EntryDateText(r.dateTime, dateOnly_[filled]);
    case colType: return TypeName(r.fileName);
    case colSize: return FormatSize(r.size);
    case colPacked: return FormatSize(r.packed);
    case colPath: return r.path;
    case colRatio: return RatioText(r.packed, r.size);
    case colComment: return YesNo(r.hasComment);
    case colPassword: return YesNo(r.encrypted);
    case colAttributes: return AttributesText(r);
    default: return {};
    }
}

QVariant TArchiveListModel::data(const QModelIndex& index, int role) const
{
    // An index past the shown rows gives an empty value instead of reaching Stored.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TListRow& r = Row(index.row());
    switch (role) {
    case Qt::DisplayRole:
        return CellText(index.row(), index.column());
    case Qt::DecorationRole:
        return index.column() == colFilename ? QVariant(IconFor(r.fileName)) : QVariant();
    case Qt::TextAlignmentRole:
        if (index.column() == colSize || index.column() == colPacked || index.column() == colRatio)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        // The last matching style wins.
        const TFileStyle* match = nullptr;
        // A null style list gives every row the default colours and font. Each call scans all the
        // styles.
        if (styles_) {
            const QString ext = Extension(r.fileName);
            for (int i = 0; i < styles_->Count(); ++i)
                if (styles_->StyleAt(i).Matches(ext))
                    match = &styles_->StyleAt(i);
        }
        if (!match)
            return {};
        if (role == Qt::ForegroundRole)
            return FromColorRef(match->TextColor);
        if (role == Qt::BackgroundRole)
            return FromColorRef(match->BackColor);
        // Starts from a default font and sets the four style flags from the matched style's bits.
        QFont font;
        font.setBold(match->Style & fsBold);
        font.setItalic(match->Style & fsItalic);
        font.setUnderline(match->Style & fsUnderline);
        font.setStrikeOut(match->Style & fsStrikeOut);
        return font;
    }
    default:
        return {};
    }
}

QVariant TArchiveListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < ColumnCount)
        return QString::fromLatin1(kCaptions[section]);
    return {};
}

QString TArchiveListModel::TypeName(const QString& fileName) const
{
    // The cache key is the lowercased extension, so the first name seen with a given extension
    // decides the type name for every name that shares it. Names without a dot share the empty
    // key.
    const QString ext = Extension(fileName).toLower();
    auto found = typeNames_.constFind(ext);
    if (found != typeNames_.constEnd())
        return *found;
    static const QMimeDatabase database;
    const QString name = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).comment();
    typeNames_.insert(ext, name);
    return name;
}

QIcon TArchiveListModel::IconFor(const QString& fileName) const
{
    const QString ext = Extension(fileName).toLower();
    auto found = icons_.constFind(ext);
    if (found != icons_.constEnd())
        return *found;
    static const QMimeDatabase database;
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    // The specific themed icon is tried first, then the generic one, then the platform's plain
    // file icon.
    QIcon icon = QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
    if (icon.isNull())
        icon = QFileIconProvider().icon(QFileIconProvider::File);
    icons_.insert(ext, icon);
    return icon;
}

void TArchiveListModel::Clear()
{
    // Drops the name index as well, so EntryIndexOf gives -1 for every name until the index is
    // filled again.
    beginResetModel();
    rows_.clear();
    dateOnly_.clear();
    shown_.clear();
    nameIndex_.clear();
    endResetModel();
}

void TArchiveListModel::BeginFill()
{
    beginResetModel();
    // While filling_ is set, sort() only records the column and order, and EndFill applies them
    // once.
    filling_ = true;
}

void TArchiveListModel::AddRow(TListRow row)
{
    rows_.push_back(std::move(row));
    // Added rows start by showing date and time; only UpdateRow can make a row date-only.
    dateOnly_.push_back(false);
}

void TArchiveListModel::EndFill()
{
    filling_ = false;
    // Sorting before filtering keeps shown_ in sorted order.
    SortRows();
    ApplyRowFilter();
    endResetModel();
}

void TArchiveListModel::UpdateRow(int row, const TListRow& data, bool dateOnly)
{
    // Only the date, the sizes and the comment flag change. The row is not re-sorted, so after
    // UpdateRow it may sit out of order until the next sort.
    TListRow& r = rows_.at(Stored(row));
    r.dateTime = data.dateTime;
    r.size = data.size;
    r.packed = data.packed;
    r.hasComment = data.hasComment;
    dateOnly_[Stored(row)] = dateOnly;
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

QString TArchiveListModel::ItemFullName(int row) const
{
    return FullNameOf(Row(row));
}

QString FullNameOf(const TListRow& r)
{
    if (r.path.isEmpty())
        return r.fileName;
    // Example: path "docs\" and name "a.txt" give "docs\a.txt"; a path without the trailing
    // backslash gets one added.
    return r.path.endsWith(QLatin1Char('\\')) ? r.path + r.fileName : r.path + QLatin1Char('\\') + r.fileName;
}

void TArchiveListModel::SetEntryIndex(const QString& fullName, int entryIndex)
{
    // Keys are lowercased, so "Docs\A.txt" and "docs\a.txt" share one slot and the later call
    // wins.
    nameIndex_.insert(fullName.toLower(), entryIndex);
}

int TArchiveListModel::EntryIndexOf(const QString& fullName) const
{
    // Returns -1 when no entry was recorded for the name.
    return nameIndex_.value(fullName.toLower(), -1);
}

void TArchiveListModel::sort(int column, Qt::SortOrder order)
{
    sortColumn_ = column;
    sortOrder_ = order;
    if (filling_)
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The entry index under each persistent index is taken before sorting, because row numbers
    // change underneath them.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> oldRowOfEntry;
    for (const QModelIndex& i : before)
        oldRowOfEntry.push_back(Row(i.row()).entryIndex);
    SortRows();
    ApplyRowFilter();
    // Keep selections and current items on the same entries.
    QHash<int, int> newRow;
    for (int r = 0; r < rowCount(); ++r)
        newRow.insert(Row(r).entryIndex, r);
    QModelIndexList after;
    for (size_t k = 0; k < static_cast<size_t>(before.size()); ++k)
        after << index(newRow.value(oldRowOfEntry[k], 0), before[static_cast<int>(k)].column());
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TArchiveListModel::SortRows()
{
    // The initial -1, any out-of-range column and the Attributes column leave the current order
    // unchanged.
    if (sortColumn_ < 0 || sortColumn_ >= ColumnCount || sortColumn_ == colAttributes)
        return;
    std::vector<size_t> order(rows_.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    const int column = sortColumn_;
    // Date, size and packed compare their values. The other columns compare their displayed text
    // using the locale's collation, so ratios and "Yes"/"No" sort as text.
    auto less = [&](size_t a, size_t b) {
        const TListRow& x = rows_[a];
        const TListRow& y = rows_[b];
        switch (column) {
        case colDateTime: return x.dateTime < y.dateTime;
        case colSize: return x.size < y.size;
        case colPacked: return x.packed < y.packed;
        default:
            return QString::localeAwareCompare(FilledCellText(a, column), FilledCellText(b, column)) < 0;
        }
    };
    // stable_sort keeps equal keys in their previous order in both directions, because descending
    // swaps the comparator's arguments rather than reversing the result.
    if (sortOrder_ == Qt::AscendingOrder)
        std::stable_sort(order.begin(), order.end(), less);
    else
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return less(b, a); });
    std::vector<TListRow> rows;
    std::vector<bool> dateOnly;
    rows.reserve(rows_.size());
    // rows_ and dateOnly_ are permuted together so each date-only flag stays with its row; shown_
    // is stale until ApplyRowFilter runs.
    for (size_t i : order) {
        rows.push_back(std::move(rows_[i]));
        dateOnly.push_back(dateOnly_[i]);
    }
    rows_ = std::move(rows);
    dateOnly_ = std::move(dateOnly);
}

void TArchiveListModel::SetRowFilter(TRowFilter keep)
{
    beginResetModel();
    keep_ = std::move(keep);
    ApplyRowFilter();
    endResetModel();
}

void TArchiveListModel::ApplyRowFilter()
{
    shown_.clear();
    shown_.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        if (!keep_ || keep_(rows_[i]))
            shown_.push_back(static_cast<int>(i));
}

TListRow TArchiveListModel::RowFromEngine(TVOZEvOvo& engine, int entryIndex)
{
    TListRow row;
    row.entryIndex = entryIndex;
    row.fileName = QString::fromStdString(engine.EntryName(entryIndex));
    row.path = QString::fromStdString(engine.EntryPath(entryIndex));
    row.dateTime = engine.EntryDateTime(entryIndex);
    row.size = engine.EntrySize(entryIndex);
    row.packed = engine.EntryPackedSize(entryIndex);
    row.attributes = engine.EntryAttributes(entryIndex);
    row.unixMode = engine.EntryUnixMode(entryIndex);
    row.encrypted = engine.EntryEncrypted(entryIndex);
    // Only whether a comment exists is kept, not its text.
    row.hasComment = !engine.EntryComment(entryIndex).empty();
    return row;
}

}  // namespace quiba::app
