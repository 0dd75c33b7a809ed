#pragma once
// The scales that stand between the bar meters, laid out like a bar
// meter's panel so that their lines meet the bars. Main thread only.

#include <cstdint>

#include "gui/graphs/MAxisRenderer.h"
#include "gui/controls/MStatic.h"

namespace MMeters {

class MMeters;

class MAxisBase : public MPanel {
public:
    MAxisBase(MControl* parent, MMeters& container);
    MStaticAxis* GetAxisControl() const noexcept { return fAxis; }

protected:
    // The name and value-text spaces of a bar panel, then the axis control
    // over the renderer in what is left.
    void Build(MAxisRenderer* renderer, const MString& axisName);

    MMeters& fContainer;
    MStaticAxis* fAxis = nullptr;
};

// A decibel scale low..high with a label every `divisions` dB.
class MAxisdBLog : public MAxisBase {
public:
    MAxisdBLog(MControl* parent, MMeters& container, double low, double high, int32_t divisions,
               const MString& name = MString());

private:
    MAxisRendererVolumedBValues fRenderer;
};

// The stereo width scale: "mono", "33%", "66%", "100%", "inv".
class MAxisStereo : public MAxisBase {
public:
    MAxisStereo(MControl* parent, MMeters& container);

private:
    MAxisRendererList fRenderer{false};
};

}  // namespace MMeters
