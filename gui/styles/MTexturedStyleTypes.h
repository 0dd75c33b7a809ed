#pragma once
// The control types and window-like kinds the textured style's files share
// (the indices of MControlType and of the style's window-like elements).

#include <cstdint>

namespace MTexturedStyleTypes {

enum ControlType : int32_t {
    kWindow = 2, kPanel, kControl, kStatic, kButton, kCaptionButton, kCheckBox, kTracker, kRotator, kKnob,
    kHScrollBar, kVScrollBar, kEdit, kSwitcher, kProgressBar, kListBox, kTreeControl, kTabSet, kMenu, kMenuBar,
};

enum WindowLikeKind : int32_t { kWindowLikeWindow, kWindowLikePanel, kWindowLikeControl, kWindowLikeMenu, kWindowLikeEdit };

// The window-like kind whose captions and frame a type uses; -1 for none.
constexpr int32_t WindowLikeKindOf(int32_t type)
{
    switch (type) {
    case kWindow: return kWindowLikeWindow;
    case kPanel: return kWindowLikePanel;
    case kControl:
    case kListBox:
    case kTreeControl: return kWindowLikeControl;
    case kEdit:
    case kSwitcher: return kWindowLikeEdit;
    case kMenu: return kWindowLikeMenu;
    default: return -1;
    }
}

}  // namespace MTexturedStyleTypes
