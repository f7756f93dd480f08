#pragma once
// The archive list's extended styles: the bits of the option ExtendedStyles and what
// each does to the list's views.

#include <QStyledItemDelegate>

namespace quiba::app {

class TQuibaListView;

// The style set in bit order (bits 0 to 12).
enum TListExtendedStyle : int {
    lvxGridLines = 1 << 0,
    lvxSubItemImages = 1 << 1,
    lvxCheckboxes = 1 << 2,
    lvxTrackSelect = 1 << 3,
    lvxHeaderDragDrop = 1 << 4,
    lvxFullRowSelect = 1 << 5,
    lvxOneClickActivate = 1 << 6,
    lvxTwoClickActivate = 1 << 7,
    lvxFlatScrollBar = 1 << 8,
    lvxInfoTip = 1 << 9,
    lvxUnderlineHot = 1 << 10,
    lvxUnderlineCold = 1 << 11,
    lvxLabelTip = 1 << 12,
};

// The styles the Options dialog always sets, whatever its boxes say (528).
inline constexpr int kAlwaysSetExtendedStyles = lvxHeaderDragDrop | lvxInfoTip;

// Draws the list's cells as the styles say: lines between cells (grid lines), the
// selection over the whole row or only the name (full-row select), the text under the
// mouse underlined (underline hot).
class TListStyleDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    int Styles() const { return styles_; }
    void SetStyles(int styles) { styles_ = styles; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    int styles_ = 0;
};

// Applies the styles to both views of the list:
// grid lines, full-row select and underline hot through TListStyleDelegate; hot-track
// select selects the row the mouse rests on; header drag-drop lets the columns be
// reordered by dragging their headers; the flat scroll bar gives both views plain
// scroll bars without arrow buttons or bevels. The other bits change nothing here.
void ApplyExtendedStyles(TQuibaListView& list, int styles);

// The delay after which a row the mouse rests on is selected (hot-track select).
inline constexpr int kHotTrackDelayMs = 400;

}  // namespace quiba::app
