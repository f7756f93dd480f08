#pragma once
// The rows of the archive list: one per shown entry, with the ten columns' texts,
// their sort keys, the per-extension file styles, and the name index that maps a
// row's full name to the entry's index in the engine.

#include <QAbstractTableModel>
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <vector>

namespace quiba {
class TVOZEvOvo;
}

namespace quiba::app {

class TFileStyleList;

// One entry as the list shows it, copied from the engine so that drawing never asks
// the engine again.
struct TListRow {
    int entryIndex = -1;
    QString fileName;
    QString path;  // stored folder with trailing "\", empty at the root
    double dateTime = 0;
    uint64_t size = 0;
    uint64_t packed = 0;
    uint32_t attributes = 0;
    uint32_t unixMode = 0;  // of an entry made on Unix, else 0
    bool encrypted = false;
    bool hasComment = false;
};

// "100 - packed*100/size" rounded half to even, as "-2%", "50%"; "0%" for empty entries.
QString RatioText(uint64_t packed, uint64_t size);
// "R", "H", "S", "A", "T" for the set attribute bits, in that order.
QString AttributeLetters(uint32_t attributes);
// What the Attributes column shows: the Unix mode ("-rwxr-xr-x") of an entry made on
// Unix, the attribute letters of any other.
QString AttributesText(const TListRow& row);
// The row's path followed by its file name.
QString FullNameOf(const TListRow& row);
// Locale short date and long time; the time is left out at exactly midnight.
QString EntryDateText(double dateTime, bool dateOnly = false);

class TArchiveListModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column {
        colFilename,
        colDateTime,
        colType,
        colSize,
        colPacked,
        colPath,
        colRatio,
        colComment,
        colPassword,
        colAttributes,
        ColumnCount
    };
    static const int DesignWidths[ColumnCount];

    explicit TArchiveListModel(const TFileStyleList* styles, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    void sort(int column, Qt::SortOrder order) override;

    void Clear();
    // Appends rows in bulk (the caller brackets a fill with BeginFill/EndFill).
    void BeginFill();
    void AddRow(TListRow row);
    void EndFill();

    const TListRow& Row(int row) const { return rows_.at(Stored(row)); }
    // Replaces a row's data after its entry changed.
    void UpdateRow(int row, const TListRow& data, bool dateOnly);
    QString CellText(int row, int column) const;
    // The row's path followed by its file name.
    QString ItemFullName(int row) const;

    // Name index: full name -> engine entry index, compared without regard to case.
    void SetEntryIndex(const QString& fullName, int entryIndex);
    void ClearEntryIndex() { nameIndex_.clear(); }
    int EntryIndexOf(const QString& fullName) const;

    // Rows the filter field lets through; every row filled stays in the model, so a
    // changed filter shows them again in their sorted place without asking the engine.
    // An unset filter shows every row. Resets the model.
    using TRowFilter = std::function<bool(const TListRow& row)>;
    void SetRowFilter(TRowFilter keep);
    // Rows filled, shown or not.
    int FilledCount() const { return static_cast<int>(rows_.size()); }
    const TListRow& FilledRow(int filled) const { return rows_.at(static_cast<size_t>(filled)); }

    int SortColumn() const { return sortColumn_; }
    Qt::SortOrder SortOrder() const { return sortOrder_; }

    // Builds the row for entry i of the engine.
    static TListRow RowFromEngine(TVOZEvOvo& engine, int entryIndex);

private:
    QString TypeName(const QString& fileName) const;
    QIcon IconFor(const QString& fileName) const;
    void SortRows();
    QString FilledCellText(size_t filled, int column) const;
    // The filled row shown as row.
    size_t Stored(int row) const { return static_cast<size_t>(shown_.at(static_cast<size_t>(row))); }
    void ApplyRowFilter();

    const TFileStyleList* styles_;
    // Every row filled, in sorted order; shown_ holds the positions of those the row
    // filter lets through, in the same order.
    std::vector<TListRow> rows_;
    std::vector<bool> dateOnly_;  // rows refreshed show the date alone
    std::vector<int> shown_;
    TRowFilter keep_;
    QHash<QString, int> nameIndex_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    bool filling_ = false;
    mutable QHash<QString, QString> typeNames_;  // by extension
    mutable QHash<QString, QIcon> icons_;        // by extension
};

}  // namespace quiba::app
