#pragma once
// Bar meters: the part of a meter view that shows a source's current values
// as coloured bars with a held-peak mark and a value text. Main thread only;
// the audio thread reads just the enabled and visible flags (relaxed).

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/controls/MBarMeter.h"
#include "meters/MRelaxed.h"

class MButton;
class MControl;
class MPanel;
struct XMLStoreContext;

namespace MMeters {

class MMeters;
class MSourceSingleValue;

class MMeterBase : public MEventTarget {
public:
    explicit MMeterBase(const MString& name);
    ~MMeterBase() override;

    virtual void SetChannelCount(int32_t channelCount, double sampleRate);
    virtual void UpdateLayout() = 0;
    virtual void SetVisible(bool visible);
    virtual void ResetSource();
    virtual MString FormatValue(double value);
    // The source's settings in a "Source" sub-element, when it has any.
    virtual void Store(XMLStoreContext& context);

    MMeters* fContainer = nullptr;
    MSourceSingleValue* fSource = nullptr;
    MString fName;
    int32_t fChannelCount = 8;
    MRelaxed<bool> fEnabled{true};
    MRelaxed<bool> fVisible{true};
    int32_t fOrderValue = 0;
    MString fHelp;
    MString fDescription;
    // A right click on a bar or on the value text.
    MOnNotifyEvent fNotify;
};

class MMeter : public MMeterBase {
public:
    using MMeterBase::MMeterBase;
};

class MMeterClassic : public MMeter {
public:
    explicit MMeterClassic(const MString& name);
    ~MMeterClassic() override;

    virtual MPanel* CreatePanel(MControl* parent);
    void UpdateLayout() override;
    virtual void Update();
    virtual double AdjustValue(double value) { return value; }
    virtual void SetBar(int32_t channel, double value, double heldPeak);

    MPanel* GetPanel() const noexcept { return fPanel; }
    MBarMeter* GetBar(int32_t channel) const noexcept;
    MButton* GetValueButton() const noexcept { return fValueButton; }

    MBarMeter::Range2Colors fBars2[8];
    MBarMeter::Range2Colors fMarks2[8];
    MBarMeter::Range3Colors fBars3[8];
    MBarMeter::Range3Colors fMarks3[8];
    bool fTwoColorRanges = true;
    bool fThreeColorRanges = false;
    double fLowerThreshold = 0.5;
    double fUpperThreshold = 8.0 / 9.0;
    // How the classic bar shows a value: kBarFilled from the bottom up to
    // it, kBarPosition one segment at it (a reading that is a place on the
    // scale, such as the stereo width, rather than an amount).
    enum BarMode : int32_t { kBarFilled = 0, kBarPosition = 1 };
    int32_t fBarMode = kBarFilled;

protected:
    void BuildPanel();
    void OnBarRightClick(MOnClickParams* params);
    void OnValueRightClick(MOnClickParams* params);
    void OnValueClick(MOnClickParams* params);

    MPanel* fPanel = nullptr;
    MBarMeter* fBarControls[8] = {};
    MButton* fValueButton = nullptr;
};

// Hangs from the top: gain reduction, saturation, crest.
class MMeterFromTop : public MMeterClassic {
public:
    using MMeterClassic::MMeterClassic;
    void SetBar(int32_t channel, double value, double heldPeak) override;
};

// Grows both ways from the position of 0 dB: the gain meter.
class MMeterFromZero : public MMeterClassic {
public:
    explicit MMeterFromZero(const MString& name);
    void UpdateLayout() override;
    void SetBar(int32_t channel, double value, double heldPeak) override;

    double fZeroPosition = 0.0;
};

// Range helpers the bar meters share: colour indices (explicit colours
// off) and the span of a range.
void SetRangeColours(MBarMeter::Range2Colors& range, int32_t first, int32_t second);
void SetRangeColours(MBarMeter::Range3Colors& range, int32_t first, int32_t second, int32_t third);
void SetRangeSpan(MBarMeter::RangeBase& range, double from, double to);
// Three-colour ranges only, with the two thresholds between the colours.
void UseThreeColorRanges(MMeterClassic& meter, double lower, double upper);
// The colour indices of a channel's three-colour bar and mark.
void SetThreeColorRangeColours(MMeterClassic& meter, int32_t channel, int32_t first, int32_t second, int32_t third);

}  // namespace MMeters
