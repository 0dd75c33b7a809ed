#pragma once
// The colour editor: swatches, the HSV field with its bar, sliders for red,
// green, blue, alpha, hue, saturation and value, a hexadecimal entry and
// clipboard copy and paste under the data type "VantrelColor". Every way of
// changing the colour updates all the others at once.

#include <cstdint>
#include <memory>

#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MStatic.h"
#include "values/MValueNumber.h"

class MCaptionButton;
class MColorEditor;
class MEdit;
class MTracker;

// A 256 by 256 square of two HSV components and a bar of the third beside
// it; a press or drag on either picks.
class MColorEditorField : public MControl {
public:
    // Which component the bar shows.
    enum Mode : int32_t { kHue = 0, kSaturation = 1, kValue = 2 };
    MColorEditorField(MControl* parent, const MString& id);

    // The field's components as an opaque colour.
    MColor GetColor();
    // Black keeps saturation and hue, a grey keeps hue.
    void SetColor(const MColor& color);
    void SetComponents(uint8_t hue, uint8_t saturation, uint8_t value);
    void SetMode(int32_t mode);
    int32_t GetMode() const { return fMode; }
    uint8_t GetHue() const { return fHue; }
    uint8_t GetSaturation() const { return fSaturation; }
    uint8_t GetValue() const { return fValue; }
    const MBitmap& GetArea() const { return fArea; }
    const MBitmap& GetBar() const { return fBar; }

    void RenderBar();
    void RenderArea();
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void Paint(MDrawer* drawer) override;
    int32_t OnMessage(MGUIMessage& message) override;

private:
    uint8_t fHue = 0;
    uint8_t fSaturation = 128;
    uint8_t fValue = 128;
    int32_t fMode = kValue;
    MBitmap fArea;
    MBitmap fBar;
};

// The editor's preset manager ("mcolor"). The preset library makes it
// (gui sits below that library) through the maker it installs; without a
// maker an editor has no preset bar.
class MColorEditorPresets {
public:
    virtual ~MColorEditorPresets() = default;
};
using MColorEditorPresetsMaker = std::unique_ptr<MColorEditorPresets> (*)(MColorEditor& editor);

// Where the editor's presets go: the "mcolor" preset manager stores a
// preset through SaveColor, applies one through LoadColor and draws its
// swatch through LoadColorToContent.
class MColorEditor : public MPanel {
public:
    // The order of the value objects and sliders.
    enum Component : int32_t { kRed, kGreen, kBlue, kAlpha, kHue, kSaturation, kValue, kComponentCount };

    MColorEditor(MControl* parent, const MString& id, const MColorBinding& binding = MColorBinding::Own());
    ~MColorEditor() override;

    // The colour of the red, green, blue and alpha values.
    MColor GetColor();
    // The one way a colour enters the editor; posts no change.
    void SetColor(const MColorBinding& binding, bool updateField);
    void SetColor(const MColor& color, bool updateField) { SetColor(MColorBinding::Set(color), updateField); }

    bool SaveColor(MXMLItem& element);
    bool LoadColor(MXMLItem& element);
    // A 48 by 24 swatch of the element's colour as the content's picture.
    bool LoadColorToContent(MControl* control, MXMLItem& element, MContent& content);

    MColorEditorField* GetField() const { return fField; }
    MTracker* GetSlider(int32_t component) const { return fSliders[component]; }
    MValueInt* GetComponentValue(int32_t component) const { return fValues[component]; }
    MCheckBox* GetModeCheck(int32_t mode) const { return fModeChecks[mode]; }
    MEdit* GetHexEdit() const { return fHexEdit; }
    int32_t GetSwatchCount() const { return fSwatches.GetCount(); }
    MColorButton* GetSwatch(int32_t index) const { return fSwatches[index]; }

    void LoadFromXml(const MXMLItem& element) override;
    void Paint(MDrawer* drawer) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // Main thread, before editors are made; null removes the maker.
    static void SetPresetsMaker(MColorEditorPresetsMaker maker);
    MColorEditorPresets* GetPresets() const { return fPresets.get(); }
    // The preset manager's change: the editor's own change notification.
    void OnPresetsChanged(MOnNotifyParams* params);

    // The handlers, public so that tests and owners can drive them.
    void OnCopy(MOnItemParams<MCaptionButton*>* params);
    void OnPaste(MOnItemParams<MCaptionButton*>* params);

private:
    void BuildSwatches();
    void BuildSliders();
    MColorButton* AddSwatch(MColor color);
    void ApplyFieldMode();
    void OnSwatchClicked(MOnClickParams* params);
    void OnFieldChanged(MOnNotifyParams* params);
    void OnRGBAChanged(MOnNotifyParams* params);
    void OnModeChanged(MOnNotifyParams* params);
    void OnHSVChanged(MOnNotifyParams* params);
    void OnHexChanged(MOnNotifyParams* params);

    // Owned by their sliders.
    MValueInt* fValues[kComponentCount] = {};
    MBoundColor fColor;
    MColorEditorField* fField = nullptr;
    MCheckBoxGroup fHsvChecks;
    MCheckBox* fModeChecks[3] = {};
    MTracker* fSliders[kComponentCount] = {};
    MEdit* fHexEdit = nullptr;
    MPointerList<MColorButton> fSwatches;
    std::unique_ptr<MColorEditorPresets> fPresets;
};

// The swatch colours of the editor: nine greys, then the palette's four
// rows of twenty (value 255, 191, 127, 63; saturation 255 then 127; ten
// hues each).
MColor MColorEditorGrey(int32_t index);
MColor MColorEditorPaletteColor(int32_t row, int32_t column);
