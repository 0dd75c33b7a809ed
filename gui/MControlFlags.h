#pragma once
// The one-bit states and options of a control, packed in sixteen bytes. The
// bits past the named ones are free for subclasses (painting states, the
// default button, a control's own options).

#include <cstdint>

enum class MControlFlag : uint8_t {
    Collapsed,
    Collapsable,
    CollapseWhenClosed,
    Open,
    PlacedByLayout,
    LaidOut,
    LayoutSavesRatio,
    Transparent,
    PressRedraw,
    Visible,
    HelpKeys,
    UseParentHelp,
    LeftButtonHeld,
    MiddleButtonHeld,
    RightButtonHeld,
    Enabled,
    TabStop,
    MouseInside,
    Dragging,
    Modal,
    CloseOnEscape,
    ResizableHorizontally,
    ResizableVertically,
    Movable,
    Embedded,
    CaptionDrag,
    Moving,
    Active,
    AutoDetectMinimalSize,
    StyleSize,
    IsWindow,
    Overlay,
    Kept,
    WindowGrew,
    Plastic,
    AdaptSize,
    PlasticAdaptSize,
    MoveToScreenCenter,
    AutoSaveState,
    SaveWindowPosition,
    EnableSaveState,
    SaveWindowSize,
    SaveSubControlState,
    MinimalSizesValid,
    Registered,
    PressEvent,
    CloseWhenDeactivated,
    AcceptsInput,
    InputWhileParentClosed,
    DocumentsSubControls,
    DocumentationWalk,
    MainEditor,
    DocumentationSection,
    Shown,
    NonBlocking,
    SaveStateOnlyWhenAccepted,
    AcceptsFiles,
    ConfirmClose,
    Placed,
    // The sizing options of subclasses.
    LayoutsCount,
    FreeChildrenCount,
    MinimalSizeFixed,
    RatioFromMinimalSize,
    FixedWidth,
    FixedHeight,
    ContentWidthIgnored,
    KeepWindowSize,
    AdaptPassDone, // a window's current-size pass has run since it was last cleared
    // Hidden controls measured once are measured again when shown, unless
    // their parent or one of its layouts reads hidden children's sizes.
    MeasuresHiddenChildren, // the control reads its hidden children's minimal sizes
    SizesMeasured,          // its minimal sizes were computed at least once
    SizesSkipped,           // hidden at its parent's last measuring: its subtree waits until placed
    MeasureHidden,          // a window's pass measures hidden controls too
    SizesFresh,             // a window's sizes were computed in the layout that is placing it
    Default,       // a default button: answers Return
    // Painting.
    NativeWindowCreated,
    FullRepaint,    // a window without partial repaints: flushed and painted whole
    HoverHighlight, // the control is painted highlighted while the pointer is inside
    // A held left button shows in the paint state. Apart from PressRedraw,
    // which decides whether press, release and hover repaint the control.
    PressDisplay,
    Inverted,       // drawn with light text on a dark background
    SavedInverted,
    // Input.
    NoCaptureOnLeftPress,
    InactiveCursor, // the window keeps its controls' cursors while inactive
    // State files.
    StateFileLoaded,
    PositionRestored,
    // Help and documentation.
    ListSubControlHelp, // the help page lists the visible children's help
    HelpContainer,      // no help of its own: the children's help stands in its place
    // Texts drawn in capitals while the style's "EnableUpperCase" option is
    // on too; texts that must keep their case (edits, values) clear it.
    UpperCase,
    // Styles: a frame of the window metrics' width; colours of the inverted
    // set because the control paints inverted (beside Inverted, its text).
    WindowBorder,
    InvertedPainting,
    // A window's minimal-size pass runs again only where a size read before
    // the pass computed it came out different.
    SizesPending,         // the window's pass has yet to compute the control's sizes
    SizesInProgress,      // the control's minimal sizes are being computed
    SizesReadEarly,       // one of its sizes was read while pending
    SizesScreenRead,      // a window: its screen was looked up by its size while pending
    SizesNeedAnotherPass, // a window's pass read a size it changed afterwards
    // A relayout measures again only the controls whose sizes may have
    // changed since they were last measured, and the paths to them.
    SizesChanged,        // the control's own minimal sizes may have changed
    SizesChangedBelow,   // a descendant's may have
    SizesReadOutside,    // its measuring read a size outside its subtree
    SizesAlwaysMeasured, // it updates itself while measured: measured on every pass
    SizesIncremental,    // a window's pass skips what is up to date
    FirstFree,
};

template <int N>
class MFlagSet {
    static_assert(N % 8 == 0, "whole bytes");

public:
    constexpr bool Has(MControlFlag flag) const noexcept { return Has(static_cast<int>(flag)); }
    constexpr bool Has(int bit) const noexcept { return (fBytes[bit >> 3] >> (bit & 7)) & 1; }
    constexpr void Set(MControlFlag flag, bool on = true) noexcept { Set(static_cast<int>(flag), on); }
    constexpr void Set(int bit, bool on) noexcept
    {
        const uint8_t mask = static_cast<uint8_t>(1u << (bit & 7));
        fBytes[bit >> 3] = static_cast<uint8_t>(on ? fBytes[bit >> 3] | mask : fBytes[bit >> 3] & ~mask);
    }
    constexpr void Clear(MControlFlag flag) noexcept { Set(flag, false); }

private:
    uint8_t fBytes[N / 8] = {};
};
