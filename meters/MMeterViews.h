#pragma once
// The meter views of this library, as the plug-in object holds them.

#include "meters/MMeterView.h"

namespace MMeters {

// Input, side-chain and output peak.
using MViewPeak = MViewMT<MSourceTransformLog1<MSourcePeak>, MMeterClassic, MTimeGraphSingle>;
using MViewMid = MViewMT<MSourceTransformLog1<MSourcePeakMid>, MMeterClassic, MTimeGraphSingle>;
using MViewSide = MViewMT<MSourceTransformLog1<MSourcePeakSide>, MMeterClassic, MTimeGraphSingle>;
using MViewMidSide = MViewCompound<MViewMid, MViewSide>;

// Gains that hang from the top of the bar: start at 1.0 (0 dB), red below
// a quarter of the scale, and the graph's own drawing style.
template <class Source, int32_t DrawingStyle>
class MViewFromTopT : public MViewMT<Source, MMeterFromTop, MTimeGraphSingle> {
public:
    void Create(const MString& name, const MString& title) override
    {
        MViewMT<Source, MMeterFromTop, MTimeGraphSingle>::Create(name, title);
        this->fSource->fInitialValue = 1.0f;
        this->fMeter->fLowerThreshold = 0.25;
        this->fMeter->fUpperThreshold = 0.5;
        this->fGraph->fDrawingStyle = DrawingStyle;
    }
};

class MViewGainReduction : public MViewFromTopT<MSourceTransformLog2<MSourceGainReduction>, 17> {};
using MViewSaturation = MViewFromTopT<MSourceTransformLog2<MSourceExcessOver1>, 18>;

// Gain over a symmetric decibel range, bars from the position of 0 dB.
using MViewGain = MViewMT<MSourceTransformLogSpecifiedRange<MSourceSingleValueMultiChannelMaximize>,
                          MMeterFromZero, MTimeGraphSingle>;
using MViewLevelDetector = MViewT<MSourceTransformLog2<MSourceSingleValueMaximize>, MTimeGraphSingle>;

}  // namespace MMeters
