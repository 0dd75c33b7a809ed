#pragma once
// The band settings window: one band's filter type (a column of type
// buttons), its "General" values (frequency, Q, gain, order) and its
// "Harmonics", copy and paste caption buttons and OK. Every control is bound
// to a field of the band, so a change takes effect at once; the equaliser's
// editing side hears of each change and tells the host. The window holds
// the band and the editing side without owning them.

#include "core/MStringList.h"
#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"
#include "gui/graphs/equaliser/MClipboardManager.h"
#include "values/MValueNumber.h"

#include <cstdint>

class MButton;
class MEqualizerBandEditing;
struct MEqualizerBandPoint;
struct MOnClickParams;

// The value of a band's shape position, shown and typed as the Q it gives.
class MEqualizerValueQ : public MValueNumber<double, double, 0, 0> {
public:
    MEqualizerValueQ(const MValueBinding<double>& binding, MEqualizerBandPoint* band);
    // The Q with two decimals.
    MString FormatValue() override;
    // A typed Q (held to 0.05 .. 20) as its shape position, clamped to 0 .. 1.
    bool ParseText(const MString& text) override;

    MEqualizerBandPoint* GetBand() const { return fBand; }

private:
    MEqualizerBandPoint* fBand;
};

class MEqualizerBandSettingsWindow : public MWindow {
public:
    static constexpr int32_t kTypeCount = 9;

    MEqualizerBandSettingsWindow(MEqualizerBandPoint* band, MEqualizerBandEditing* equalizer, int32_t bandIndex);
    ~MEqualizerBandSettingsWindow() override;

    // The type buttons' texts and kinds, and which values the type uses.
    void UpdateFromBand();
    void OnFilterTypeClicked(MOnClickParams* params);
    void OnFilterTypeDoubleClicked(MOnClickParams* params);
    // Inverting, pasting and loading report the band's changed parameters
    // to the host, as an order change does.
    void OnInvertGain(MOnItemParams<MCaptionButton*>* params);
    void OnLinearClicked(MOnItemParams<MCaptionButton*>* params);
    void OnOrderChanged(MOnNotifyParams* params);
    void OnBandPasted(MOnNotifyParams* params);

    MButton* GetTypeButton(int32_t type) const { return fTypeButtons[type]; }
    MControl* GetOrderControl() const { return fOrderControl; }
    MControl* GetGainControl() const { return fGainControl; }
    MControl* GetQControl() const { return fQControl; }
    const MPointerList<MControl>& GetValueControls() const { return fValueControls; }
    MClipboardManagerT<MEqualizerBandPoint>& GetClipboard() { return fClipboard; }
    int32_t GetEditorMode() const { return fEditorMode; }

private:
    void BuildTypeColumn();
    void AfterWholeBandChange();
    void BuildGeneralPanel();
    void BuildHarmonicsPanel();
    // A value control of the editor mode in the panel's grid, owning the
    // value, tagged with the band and (when not 0) the parameter number.
    MControl* AddValueControl(MControl* panel, const MString& text, const MString& id, MValue* value,
                              int32_t parameter);

    MEqualizerBandPoint* fBand;
    MEqualizerBandEditing* fEqualizer;
    int32_t fBandIndex;
    int32_t fEditorMode = 2;
    MOkCancelButtons fButtonRow;
    MButton* fTypeButtons[kTypeCount] = {};
    MPointerList<MControl> fValueControls;
    MStringList fOrderTexts;
    MControl* fOrderControl = nullptr;
    MControl* fGainControl = nullptr;
    MControl* fQControl = nullptr;
    MClipboardManagerT<MEqualizerBandPoint> fClipboard;
};
