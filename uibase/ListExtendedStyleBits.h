#pragma once
// The bits of the option ExtendedStyles: the archive list's extended styles, which the
// Options dialog edits and the list applies (app/list/ListExtendedStyles.h).

namespace quiba::app {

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

}  // namespace quiba::app
