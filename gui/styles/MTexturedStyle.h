#pragma once
// The skinned style: a base style whose look comes from a style file's XML
// definition, chosen by the settings, by the screen size ("settings.xml")
// or as the first style file of the styles folder. A style file that is
// missing or damaged never leaves it without a look: the style the library
// carries stands in, and the user is told once. It reads the definition
// into its element records and fills the per-type borders, offsets, layout
// borders and sizes from them.

#include <cstdint>
#include <memory>

#include "core/MString.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MTexturedStyleElements.h"
#include "io/MXMLItem.h"

class MTexturedStyle : public MBaseStyle {
public:
    // The caption bar of one control (gui/styles/MTexturedStyleCaptions.h).
    class ControlCaptionInstance;

    // One control type's frame.
    struct TypeEntry {
        int32_t borderX = 0, borderY = 0, contentOffsetX = 0, contentOffsetY = 0;
        uint8_t invertClicked = 0;
        const MTexturedStyleDefinition::Element* element = nullptr;
    };

    MTexturedStyle();
    ~MTexturedStyle() override;

    void GetInfo(MStyleInfo& info) override;
    void Load(MXMLItem& record) override;
    void Save(MXMLItem& record) override;
    void ComputeMetrics(MWindows* owner) override;

    int32_t GetCaptionHeight(int32_t controlType, int32_t captionType, bool withoutTopBorder) override;
    MVector2DT<int> GetBorders(int32_t controlType, int32_t kind) override;
    // Paints the control's background by its type; false for types that
    // paint nothing ("empty", "nobackground", static and unknown types).
    bool PaintControlBackground(MControl* control, MDrawer* drawer) override;

    const MString& GetStyleName() const noexcept { return fStyleName; }
    const TypeEntry& GetTypeEntry(int32_t type) const { return fTypeEntries[type]; }
    // The window-like element of a kind: 0 window, 1 panel, 2 control, 3 menu, 4 edit.
    const MTexturedStyleDefinition::WindowElement& GetWindowElement(int32_t kind) const { return fWindowLike[kind]; }
    const MTexturedStyleDefinition::ScrollBarElement& GetScrollBarElement(bool vertical) const
    {
        return fScrollBars[vertical ? 1 : 0];
    }
    const MTexturedStyleDefinition::KnobElement& GetKnobElement(bool knob) const { return fKnobs[knob ? 1 : 0]; }
    const MAlphaMask& GetCheckIcon(int32_t state) const { return fCheckIcons[state]; }
    const MTexturedStyleDefinition::TrackerElement& GetTrackerElement(bool progressBar) const
    {
        return fTrackers[progressBar ? 1 : 0];
    }

    // The base rule, flipped once more while clicked when the type's entry says so.
    bool IsControlInverted(const MControl* control, uint8_t paintState) override;
    // The inverted-text flag from the type's element state for the current
    // paint state, else from the parent.
    void ApplyControlInversion(MControl* control) override;

    // Value controls: knobs and rotators take their square image's geometry,
    // trackers their track's; every client rectangle moves by its type's
    // content offset.
    void GetClientRects(MControl* control, MRectT<int>& outer, MRectT<int>& inner) override;
    MVector2DT<int> ComputeControlSize(MControl* control, MVector2DT<int> clientSize, int32_t kind) override;
    // The frame and caption as the base style adds them, and at least the
    // width its caption bar needs for the caption text and its buttons.
    MVector2DT<int> AdjustSize(MControl* control, MVector2DT<int> size, int32_t flag) override;
    double GetTrackerPosition(MControl* control, int32_t x) override;
    // The value text stands in the value button when the tracker shows one.
    MRectT<int> GetTrackerTextRect(MControl* control) override;
    MRectT<int> GetTrackerValueButtonRect(MControl* control) override;

    // --- Control and item painting (MTexturedStyleControls.cpp) ---------------

    // A button's or caption button's content moves by the element's content
    // move while clicked; returns the control's paint state.
    uint8_t AdjustContentRect(MControl* control, MRectT<int>& rect);
    // The check icon of a state (0 off, 1 on, 2 grayed; the low two bits
    // count) in colour 1, centred and fitted into the rectangle.
    void PaintCheckIcon(MControl* control, MDrawer* drawer, int32_t state, const MRectT<int>& rect);
    void PaintItemBackground(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t flags,
                             bool current) override;
    void PaintItemCheckBox(MControl* control, MDrawer* drawer, uint8_t flags, const MRectT<int>& rect) override;
    void PaintTabButton(MControl* tabSet, MDrawer* drawer, const MRectT<int>& rect, bool selected) override;
    void PaintMenuBarItem(MControl* bar, MDrawer* drawer, const MRectT<int>& rect, int32_t state,
                          uint32_t enabled) override;
    void PaintSplitterBar(MControl* splitter, MDrawer* drawer, const MRectT<int>& rect, int32_t direction,
                          bool dragged) override;
    void PaintTreeLine(MControl* control, MDrawer* drawer, MVector2DT<int> from, MVector2DT<int> to) override;
    void PaintTreeMark(MControl* control, MDrawer* drawer, const MRectT<int>& rect, int32_t x, int32_t y,
                       bool open) override;
    int32_t GetScrollBarArrowSize(MControl* bar) override;
    int32_t GetScrollBarMinimalThumb(MControl* bar) override;

    // The caption element of a control type and caption type; null for
    // caption type none and for types without captions.
    const MTexturedStyleDefinition::CaptionElement* GetCaptionElement(int32_t controlType, int32_t captionType) const;
    // A window-like element over the inclusive rectangle, with its caption strip and text.
    void PaintWindowElement(const MTexturedStyleDefinition::WindowElement& element, MControl* control, MDrawer* drawer,
                            const MRectT<int>& rect, uint8_t paintState);
    void PaintCaption(MControl* control, MDrawer* drawer);
    // Where the caption panel sits in the control: inside the caption
    // element's content borders, across the strip's height.
    MRectT<int> GetCaptionPanelRect(MControl* control) const;
    // The caption's text rectangle before the text offset: the panel's client
    // rectangle in the control's coordinates.
    MRectT<int> GetCaptionTextRect(MControl* control) const;
    // The caption panel made for the control; null before it is set up.
    MControl* GetCaptionPanel(MControl* control) const;
    // The caption bar (MTexturedStyleCaptions.cpp): made or updated for a
    // control with a caption element, deleted with the control's style data.
    void SetUpControl(MControl* control) override;
    void ReleaseControl(MControl* control) override;
    // Before sizes, placement and painting: a captioned control gets its bar
    // (or the bar its current buttons).
    void PrepareControl(MControl* control, MDrawer* drawer) override;
    MControl* GetCaptionButtonControl(MCaptionButton* button) override;
    // Runs the configuration window modally; true when it changed anything.
    bool Configure(MControl* owner) override;

    // Whether a style name can name a file of the styles folder: no path
    // separator, no "..".
    static bool IsSafeStyleName(const MString& name);

private:
    // Loads folder/name.extension into the resource set; the name becomes the style's.
    void LoadStyleFile(const MString& folder, const MString& name, const char* extension);
    void ChooseByScreenSize(const MString& folder);
    void ChooseFirstStyleFile(const MString& folder);
    // The style the library carries stands in for the file that failed: the
    // one of the name, else its own screen-size choice, else its first; the
    // user is told once, once a window of ours shows (gui/MTellWhenShown.h).
    // False when the library carries no style.
    bool StandInShippedStyle(const MString& name, MString file, const MString& reason);
    void ComputeDefinition(MWindows* owner);
    void ReadDefinition(MXMLItem& root);
    void FillTypeEntries();
    void RaiseSizes(int32_t type, const MTexturedStyleDefinition::Element& element);
    void RaiseTrackerSizes(int32_t type, const MTexturedStyleDefinition::TrackerElement& element);
    // Whether the control is a tracker that asks for a value button.
    static bool ShowsTrackerValueButton(MControl* control);
    void SetKnobSizes(int32_t type, const MTexturedStyleDefinition::KnobElement& element);
    // The knob or rotator element of a control's type; null for other types.
    const MTexturedStyleDefinition::KnobElement* KnobOfType(int32_t type) const;
    MVector2DT<int> ScaledBorders(int32_t type);
    void PaintCheckBox(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t paintState);
    void PaintScrollBar(MControl* control, MDrawer* drawer, const MRectT<int>& rect, uint8_t paintState);
    // After an item painter: the painted item state's inversion, or the
    // control's own when nothing was painted or the state defers to the parent.
    void PaintSelectedItem(MControl* control, const MTexturedStyleDefinition::Element& selectedItem, bool painted);
    MColor GetTreeLineColor(MControl* control);

    MTexturedStyleDefinition::WindowElement fWindowLike[5];
    MTexturedStyleDefinition::ButtonElement fButtons[2];
    MTexturedStyleDefinition::CheckElement fChecks[2]; // check box, radio button
    MTexturedStyleDefinition::TrackerElement fTrackers[2]; // tracker, progress bar
    MTexturedStyleDefinition::KnobElement fKnobs[2]; // rotator, knob
    MTexturedStyleDefinition::ScrollBarElement fScrollBars[2];
    MTexturedStyleDefinition::ItemElement fItemBars[2]; // tab set, menu bar
    MAlphaMask fCheckIcons[3];
    uint8_t fCheckIconAlpha = 255;
    MTexturedStyleDefinition::Element fListSelector, fListSelectedItem, fMenuSelector, fMenuSelectedItem;
    int32_t fTreeParentCrossOffset = 3;
    int32_t fTreeInvertLineColor = 0;
    MTexturedStyleDefinition::Element fSplitterVertical, fSplitterHorizontal;
    MString fStyleName;
    // The file the look came from; empty for the library's own.
    MString fStyleFile;
    bool fShippedStandIn = false;
    // The settings the look was loaded with, for a stand-in that replaces a
    // file whose definition does not compute.
    MXMLItem fLoadedRecord;
    // The user was told of a stand-in: a style loaded again from the same
    // broken folder tells no more.
    bool fStandInTold = false;
    TypeEntry fTypeEntries[MStyleCounts::kControlTypes];
};
