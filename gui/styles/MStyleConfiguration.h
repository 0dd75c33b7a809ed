#pragma once
// The state and apply logic of the style configuration window: every change
// is applied to the style at once (its windows re-laid out); closing it any
// way but OK (Cancel, the caption's close, the window manager's close,
// Escape) brings back the settings of the moment the window opened. The
// textured style's part adds the style files and the two zoom choices with
// their link.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/MString.h"
#include "core/MStringList.h"
#include "gui/MControl.h"
#include "io/MXMLItem.h"

class MBaseStyle;
class MCaptionButton;
class MStyle;
class MStyleSchemePresets;
class MWindows;

// The style takes the settings: its metrics are computed again and every
// window drawn in it is laid out again.
void MApplyStyleSettings(MStyle& style, MXMLItem& settings, MWindows* windows);

// The style's settings and the sizes of the windows drawn in it at one
// moment: what a window that shows style changes as the user makes them
// puts back when it is closed any way but OK.
class MStyleOpening {
public:
    explicit MStyleOpening(MStyle& style);

    const MXMLItem& GetSettings() const noexcept { return fSettings; }
    // The settings again, then every window of that moment still open at
    // its size of then.
    void Restore(MWindows* windows);

private:
    MStyle& fStyle;
    MXMLItem fSettings;
    std::vector<std::pair<MControl*, MVector2DT<int>>> fSizes;
};

// The zoom steps offered to the user, in percent.
constexpr int32_t kStyleZoomPercents[9] = {80, 90, 100, 120, 140, 160, 180, 200, 250};
constexpr int32_t kStyleZoomDefaultIndex = 2;

class MBaseStyleConfiguration : public MControl {
public:
    // A root window "MBaseStyleConfiguration" titled "Style configuration"
    // over the owner; the style's settings at opening are kept for Cancel.
    MBaseStyleConfiguration(MControl* owner, MBaseStyle* style);

    bool IsChanged() const noexcept { return fChanged; }
    const MXMLItem& GetOpeningSettings() const noexcept { return fOpening.GetSettings(); }

    // The style, its windows and the changed flag after the style loaded the record.
    void ApplySettings(MXMLItem& record);
    // The configured main colours, inversion and upper case written into the
    // definition, then the metrics again.
    void ApplyColors();
    // The settings at opening again; closes with cancel (2).
    void Cancel();
    // The settings at opening again, and the windows' sizes of then, unless
    // the style still has them; counts as a change either way, as Cancel.
    void RestoreOpening();

    // Run blocking: any result but OK restores the opening settings.
    int32_t ShowModal(MControl* owner) override;
    // Hidden by its owner while it runs (the host closing the editor it
    // previews on), it ends as its Cancel does: the opening settings again,
    // and it does not come back with its owner.
    int32_t OnMessage(MGUIMessage& message) override;
    // A stored colour scheme of the selected style (the index-th "preset" of
    // its list) taken as the configured main colours, inversion and upper
    // case, then applied as the colour buttons apply; false when the style
    // has no such scheme.
    bool LoadColorScheme(int32_t index);
    // The list the colour schemes come from: "StyleSettings_" and the style name.
    const MString& GetSchemeListName() const noexcept { return fSchemeList; }

    // The switches of the "Invert" and "Upper-case" caption buttons; they
    // follow the style after every apply.
    bool IsInvertOn() const noexcept { return fInvert; }
    bool IsUpperCaseOn() const noexcept { return fUpperCase; }
    MStyleSchemePresets* GetSchemePresets() const noexcept { return fSchemePresets.get(); }
    MBaseStyle* GetStyle() const noexcept { return fStyle; }

    ~MBaseStyleConfiguration() override;

protected:
    void ReadColorSwitches();
    // A run without blocking ends here, before the owner's close handlers:
    // any result but OK restores the opening settings.
    void OnClosed(MOnNotifyParams*);
    // The presets bar follows the style named by the scheme list.
    void UpdatePresetFolder();

    MBaseStyle* fStyle;
    bool fChanged = false;
    // The style holds the settings at opening: nothing to restore.
    bool fAtOpening = true;
    MStyleOpening fOpening;
    MString fSchemeList;
    bool fInvert = false;
    bool fUpperCase = true;
    std::unique_ptr<MStyleSchemePresets> fSchemePresets;
};

// Where the preset library adds its presets bar (presets, previous, next,
// random) to the "colors" panel; none until it installs a maker. The window
// keeps what the maker returns and tells it the selected style's name after
// building and after every change of style or size.
class MStyleSchemePresets {
public:
    virtual ~MStyleSchemePresets() = default;
    virtual void SelectStyle(const MString& styleName) = 0;
};
using MStyleSchemeButtonsMaker = std::unique_ptr<MStyleSchemePresets> (*)(MBaseStyleConfiguration& window,
                                                                          MControl* panel);
void MInstallStyleSchemeButtons(MStyleSchemeButtonsMaker maker) noexcept;

class MTexturedStyleConfiguration : public MBaseStyleConfiguration {
public:
    MTexturedStyleConfiguration(MControl* owner, MBaseStyle* style);

    // The step for a zoom factor: the first whose percent is the rounded
    // factor x 100 or more; above 250 % the 100 % step.
    static int32_t ChooseZoomStep(double zoom) noexcept;
    // The style selector's columns: the integer square root of the count, at
    // most 4; 0 for no styles.
    static int32_t StyleSelectorColumns(int32_t styleCount) noexcept;

    const MStringList& GetStyleNames() const noexcept { return fStyleNames; }
    // The selected style's index; -1 when none (an empty list selects none).
    int32_t GetSelectedStyle() const noexcept
    {
        return fSelectedStyle >= 0 && fSelectedStyle < fStyleNames.GetCount() ? fSelectedStyle : -1;
    }
    int32_t GetZoomStep(int32_t axis) const noexcept { return fZoomSteps[axis & 1]; }
    bool IsLinked() const noexcept { return fLinked; }
    void SetLinked(bool linked) noexcept { fLinked = linked; }

    // The user's choices, each applied at once: a style file (with its
    // default colours) and a zoom step of one axis (both while linked).
    void SelectStyle(int32_t index);
    void ChangeZoom(int32_t axis, int32_t step);

    // The controls: "Styles", "size", "resizex", "resizey", "Link", "colors",
    // "maincoloreditor0" to 3, "ok", "cancel", found anywhere in the window.
    MControl* FindPart(const char* id) const;
    // The "colors" panel's "Invert" and "Upper-case" caption buttons.
    MCaptionButton* GetInvertButton() const noexcept { return fInvertButton; }
    MCaptionButton* GetUpperCaseButton() const noexcept { return fUpperCaseButton; }

private:
    void Apply(bool defaultColors);
    void BuildControls();
    void BuildColorPanel(MLayout* column);
    void OnColorChosen(MOnNotifyParams*);
    void OnColorSwitchClicked(MOnItemParams<MCaptionButton*>*);
    void OnStyleChosen(MOnNotifyParams*);
    void OnZoomXChosen(MOnNotifyParams*);
    void OnZoomYChosen(MOnNotifyParams*);
    void OnCancelClicked(MOnClickParams*);

    MStringList fStyleNames;
    int32_t fSelectedStyle = -1;
    int32_t fZoomSteps[2] = {kStyleZoomDefaultIndex, kStyleZoomDefaultIndex};
    bool fLinked = true;
    MCaptionButton* fInvertButton = nullptr;
    MCaptionButton* fUpperCaseButton = nullptr;
};
