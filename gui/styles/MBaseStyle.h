#pragma once
// The common part of every style: the tables a style definition fills (cursors,
// fonts, icons, bitmaps, colours, metrics, per-type sizes), the user's settings
// (main colours, inversion, upper case, zoom) and the answers to every query
// that does not depend on skin images. Caption heights, borders and painting
// are the derived style's.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/MGeometry.h"
#include "core/MString.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/MCursor.h"
#include "gui/MStyle.h"

class MResources;

// The style's table sizes: the counts of its standard enumerations.
namespace MStyleCounts {
constexpr int32_t kColors = 5;
constexpr int32_t kFonts = 8;
constexpr int32_t kCursors = 14;
constexpr int32_t kBitmaps = 5;
constexpr int32_t kIcons = 145;
constexpr int32_t kMetrics = 26;
constexpr int32_t kControlTypes = 22;
constexpr int32_t kMainColors = 4;
}  // namespace MStyleCounts

// Where colour-scheme presets come from: the preset list of the name
// ("StyleSettings_" and the style's name) loaded into the tree, whose items
// named "preset" are the schemes in document order, at most maximum of them
// (the caller's need: the wizard shows 8, a scheme's position needs those up
// to it). Throws when the list cannot be loaded.
class MStylePresetSource {
public:
    virtual ~MStylePresetSource() = default;
    virtual void LoadPresets(const MString& listName, MXMLItem& tree, int32_t maximum) = 0;
};

class MBaseStyle : public MStyle {
public:
    // Indices of the opacity factors.
    enum : int32_t { kDisabledAlpha, kFocusedAlpha, kHighlightedAlpha, kClickedAlpha };

    MBaseStyle();
    ~MBaseStyle() override;
    MBaseStyle(const MBaseStyle&) = delete;
    MBaseStyle& operator=(const MBaseStyle&) = delete;

    // --- Resources (MBaseStyleMetrics.cpp) -------------------------------------

    // Reads a new resource set; on failure the old one stays and the
    // exception passes on.
    void LoadResources(MStream& stream) override;
    // Takes ownership; the old set is deleted.
    void SetResources(std::unique_ptr<MResources> resources);
    // Throws "Style resources have not been loaded." without a set.
    MResources& GetResources() const;
    bool HasResources() const noexcept { return fResources != nullptr; }
    // The definition's root item.
    MXMLItem& GetDefinition() const;
    void SaveResources(MStream& stream) override;
    MString GetStylesFolder() override;
    void ListStyles(MStringList& list) override;
    // The sorted names (without extension) of the folder's files with the
    // extension; throws when the folder cannot be listed.
    static void ListStyleFiles(const MString& folder, const MString& extension, MStringList& names);
    // Writes the resources named "MTexturedStyles/<file>" into the folder
    // (made when missing); the number of files written.
    static int32_t PlaceEmbeddedStyles(MResources& resources, const MString& folder);
    void ComputeMetrics(MWindows* owner) override;

    // --- Settings (MBaseStyleSettings.cpp) -------------------------------------

    void Load(MXMLItem& record) override;
    void Save(MXMLItem& record) override;
    // Not owned; null falls back to the process's default source (the
    // preset engine installs one), and without one finds no scheme.
    void SetPresetSource(MStylePresetSource* source) noexcept { fPresetSource = source; }
    MStylePresetSource* GetPresetSource() const noexcept
    {
        return fPresetSource ? fPresetSource : DefaultPresetSource();
    }
    static void SetDefaultPresetSource(MStylePresetSource* source) noexcept;
    static MStylePresetSource* DefaultPresetSource() noexcept;
    // The index-th "preset" item of the tree; throws "Preset hasn't been found.".
    static MXMLItem* FindColorScheme(const MXMLItem& tree, int32_t index);
    // The record's "EditorMode": 0 "Sliders", 1 "Knobs", 2 "Buttons" (case
    // ignored); absent is "Buttons", any other name "Sliders".
    static int32_t GetEditorMode(const MXMLItem& record);

    // --- Queries (MDrawerStyle) ------------------------------------------------

    MCursor* GetCursor(int32_t id, MDrawerControl* control, uint8_t paintState) override;
    MBitmap* GetBitmap(int32_t id, MDrawerControl* control, uint8_t paintState) override;
    MAlphaMask* GetIcon(int32_t id, MDrawerControl* control, uint8_t paintState) override;
    MFont* GetFont(int32_t index, MDrawerControl* control, uint8_t paintState) override;
    MColor GetColor(int32_t id, MDrawerControl* control, uint8_t paintState) override;
    MColor AdjustColor(const MColor& color, MDrawerControl* control, uint8_t paintState) override;
    int32_t GetMetric(int32_t id) override { return fMetrics[id]; }
    int32_t ScaleX(int32_t value) override { return Scale(value, fZoomX); }
    int32_t ScaleY(int32_t value) override { return Scale(value, fZoomY); }
    uint8_t GetTextShadow(MDrawerControl* control) override;

    // The value times the zoom, truncated toward zero; unchanged within 0.01
    // of 1. A result past the 32-bit range stops at its end.
    static int32_t Scale(int32_t value, double zoom) noexcept;
    // A zoom factor read from settings: 1.0 when not finite or outside 0.5 to 4.
    static double SaneZoom(double zoom) noexcept;

    // --- Frame geometry ----------------------------------------------------------

    virtual bool IsControlInverted(const MControl* control, uint8_t paintState);
    virtual int32_t GetCaptionHeight(int32_t controlType, int32_t captionType, bool windowBorder) = 0;
    // Kind 0 outer, 1 inner.
    virtual MVector2DT<int> GetBorders(int32_t controlType, int32_t kind) = 0;

    void AdjustClientRectForCaption(MControl* control, MRectT<int>& rect);
    int32_t AddBorders(MControl* control, bool vertical, int32_t size);
    int32_t RemoveBorders(MControl* control, bool vertical, int32_t size);
    virtual void GetClientRects(MControl* control, MRectT<int>& outer, MRectT<int>& inner);
    bool IsInCaptionArea(MControl* control, MVector2DT<int> point);
    MVector2DT<int> GetMinimalClientSize(MControl* control);
    MVector2DT<int> GetNonClientSize(MControl* control);
    virtual MVector2DT<int> ComputeControlSize(MControl* control, MVector2DT<int> clientSize, int32_t kind);
    void CollapseWindow(MControl* window) override;

    // --- The GUI core's operations ------------------------------------------------

    void PrepareControl(MControl*, MDrawer*) override {}
    MVector2DT<int> GetMinimalSize(MControl* control) override;
    // A floating window's caption and frame lie inside its size, around what
    // its layouts need; any other control's size is what it needs.
    MVector2DT<int> AdjustSize(MControl* control, MVector2DT<int> size, int32_t) override;
    MVector2DT<int> GetCollapsedSize(MControl* control) override { return GetNonClientSize(control); }
    MVector2DT<int> GetDefaultSize(MControl* control) override;
    MVector2DT<int> GetDefaultLayoutBorder(MControl* control) override;
    int32_t InnerLength(MControl* control, int32_t axis, int32_t outer) override;
    int32_t OuterLength(MControl* control, int32_t axis, int32_t inner) override;
    void ComputeClientRects(MControl* control, MRectT<int>& inner, MRectT<int>& client) override
    {
        GetClientRects(control, inner, client);
    }
    MRectT<int> GetClientMargins(MControl*, const MRectT<int>& rect) override { return rect; }
    void ReleaseControl(MControl*) override {}
    bool IsInDragArea(MControl* window, MVector2DT<int> point) override { return IsInCaptionArea(window, point); }
    void GetWindowOutline(MControl*, MAlphaMask& outline) override { outline.Free(); }

    // --- State -------------------------------------------------------------------

    double GetZoomX() const noexcept { return fZoomX; }
    double GetZoomY() const noexcept { return fZoomY; }
    bool IsInverted() const noexcept { return fInvertColors != 0; }
    bool IsUpperCase() const noexcept { return fUpperCase != 0; }
    int32_t GetColorScheme() const noexcept { return fColorScheme; }
    MColor GetMainColor(int32_t index) const { return fMainColors[index]; }
    MColor GetConfiguredMainColor(int32_t index) const { return fConfiguredMainColors[index]; }
    // The configuration window edits these in place; ComputeMetrics takes
    // them from the definition again.
    MColor& ConfiguredMainColorRef(int32_t index) { return fConfiguredMainColors[index]; }
    // The colour in use until the next metrics computation derives it again.
    void SetMainColor(int32_t index, const MColor& color) { fMainColors[index] = color; }
    void SetInverted(bool inverted) noexcept { fInvertColors = inverted ? 1 : 0; }
    void SetUpperCase(bool upperCase) noexcept { fUpperCase = upperCase ? 1 : 0; }
    MColor GetStandardColor(int32_t id, bool alternative) const { return alternative ? fAltColors[id] : fColors[id]; }
    float GetOpacityFactor(int32_t index) const { return fOpacity[index]; }
    // An alpha times the opacity factors of a paint state: the disabled
    // factor unless enabled, times the focused, highlighted and clicked
    // factors of the bits set; 255 at most, 0 for a negative or NaN product.
    uint8_t ApplyStateOpacity(int32_t alpha, uint8_t paintState) const noexcept;
    MFreeTypeFont& GetStyleFont(int32_t id) { return fFonts[id]; }
    // The font in the case the control shows its texts in: capitals when the
    // style and the control both ask for them (the fonts are shared, so the
    // case is set at every use).
    MFreeTypeFont& GetStyleFontFor(int32_t id, const MControl* control);
    MVector2DT<int> GetTypeDefaultSize(int32_t type) const { return fDefaultSizes[type]; }
    MVector2DT<int> GetTypeMinimalSize(int32_t type) const { return fMinimalSizes[type]; }

protected:
    // The border of a control: the window metrics with the window-border
    // flag, else GetBorders of its type.
    MVector2DT<int> ControlBorder(const MControl* control, int32_t kind);
    // The requested size, the collapsed size's non-zero parts in its place
    // while collapsed.
    static MVector2DT<int> FullSize(const MControl* control);
    static bool HasCaption(const MControl* control);

    MCursor fCursors[MStyleCounts::kCursors];
    MFreeTypeFont fFonts[MStyleCounts::kFonts];
    MAlphaMask fIcons[MStyleCounts::kIcons];
    MBitmap fBitmaps[MStyleCounts::kBitmaps];
    MColor fColors[MStyleCounts::kColors];
    MColor fAltColors[MStyleCounts::kColors];
    int32_t fMetrics[MStyleCounts::kMetrics] = {};
    float fOpacity[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    std::unique_ptr<MResources> fResources;
    uint8_t fInvertColors = 0;
    uint8_t fUpperCase = 1;
    MColor fMainColors[MStyleCounts::kMainColors];
    MColor fConfiguredMainColors[MStyleCounts::kMainColors];
    double fZoomX = 1.0;
    double fZoomY = 1.0;
    int32_t fColorScheme = 0;
    MVector2DT<int> fDefaultSizes[MStyleCounts::kControlTypes] = {};
    MVector2DT<int> fMinimalSizes[MStyleCounts::kControlTypes] = {};
    MVector2DT<int> fDefaultLayoutBorders[MStyleCounts::kControlTypes] = {};
    uint8_t fTextShadowAlpha[MStyleCounts::kControlTypes] = {};
    MStylePresetSource* fPresetSource = nullptr;
    // The embedded font files the fonts read in place, by resource id.
    std::shared_ptr<std::vector<char>> fFontData[MStyleCounts::kFonts];
    MString fFontDataIds[MStyleCounts::kFonts];

private:
    void ComputeSizes(const MXMLItem& root);
    void ComputeIcons(const MXMLItem& root);
    void ComputeBitmaps(const MXMLItem& root);
    void ComputeFonts(const MXMLItem& root);
    void ComputeCursors();
    static void SetFontSize(MFreeTypeFont& font, double height, double width);
    void ComputeColors(MXMLItem& root);
};
