// The feeding entries of the plug-in's view classes: samples reach a view's
// source only while the view is enabled and a display of it is shown; a
// disabled view, a disabled or frozen meters panel and the display that is
// not in view pass nothing on.

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <vector>

#include "meters/MPluginMeterSet.h"
#include "tests/meters/MetersEditorFixture.h"

namespace {

// Whether a block of loud samples moved the view's source.
template <class View>
bool MeterViewFeedingPasses(View& view)
{
    // The same 2048 samples at 0.9 go to both channels, and only a change in the source's value is
    // checked, so the check does not depend on how the source scales a level.
    std::vector<float> left(2048, 0.9f);
    std::vector<float> right(2048, 0.9f);
    const float* channels[2] = {left.data(), right.data()};
    // The value is read before feeding, so the comparison is against this source's own state. A
    // source that already holds a level still counts as fed if the block moves it.
    const double before = view.fSource->GetValue();
    // The block goes to the view, not straight to its source, so the view's gating by enable,
    // freeze, mode and visibility decides whether the source sees it.
    view.Process(channels, 2048, 2);
    return view.fSource->GetValue() != before;
}

// Hands MetersEditor a callback that sets the gain, true-peak and level-detector flags on the
// meter set, so these views can be tried alongside the input view.
struct MeterViewFeedingEditor : meters_test::MetersEditor {
    MeterViewFeedingEditor()
        : MetersEditor([](::MMeters::MPluginMeterSet& meters) {
              for (MRelaxed<bool>* on : {&meters.fGainOn, &meters.fTruePeakOn, &meters.fLevelDetectorOn})
                  *on = true;
          })
    {
    }
};

TEST(MeterViewFeeding, OnlyShownAndEnabledViewsPassTheirSamples)
{
    struct Case {
        const char* what;
        bool timeGraphs; // the mode in which the view is tried
        // Applied after the mode is set and before any view is fed.
        std::function<void(::MMeters::MPluginMeterSet&)> change;
        bool passes;
    };
    const Case cases[] = {
        {"bars shown", false, [](::MMeters::MPluginMeterSet&) {}, true},
        {"graphs shown", true, [](::MMeters::MPluginMeterSet&) {}, true},
        {"meters disabled", false, [](::MMeters::MPluginMeterSet& s) { s.fMeters.fEnabled = false; }, false},
        {"frozen", true, [](::MMeters::MPluginMeterSet& s) { s.fMeters.fFreeze = true; }, false},
        {"views hidden", false,
         [](::MMeters::MPluginMeterSet& s) {
             // Hides all three views that this bar-mode case tries. The level detector is left
             // visible, but it is not tried because timeGraphs is false.
             for (::MMeters::MView* view : std::initializer_list<::MMeters::MView*>{&s.fInput, &s.fGain, &s.fTruePeak})
                 view->SetVisible(false);
         },
         false},
    };
    // Each case gets a fresh editor, so one case's disabling, freezing or hiding cannot carry into
    // the next.
    for (const Case& c : cases) {
        // The bar-and-graph views, the bar-only view and the graph-only view.
        MeterViewFeedingEditor editor;
        ::MMeters::MPluginMeterSet& set = editor.set;
        set.fMeters.fMode = c.timeGraphs;
        c.change(set);
        EXPECT_EQ(MeterViewFeedingPasses(set.fInput), c.passes) << c.what << " input";
        EXPECT_EQ(MeterViewFeedingPasses(set.fGain), c.passes) << c.what << " gain";
        // The true-peak view is tried only with the bars, and the level detector only with the
        // graphs. Each is tried in the one mode where its display shows, and the other pairing is
        // the out-of-view case of the next test.
        if (!c.timeGraphs)
            EXPECT_EQ(MeterViewFeedingPasses(set.fTruePeak), c.passes) << c.what << " true peak";
        else
            EXPECT_EQ(MeterViewFeedingPasses(set.fLevelDetector), c.passes) << c.what << " level detector";
    }
}

TEST(MeterViewFeeding, ADisabledViewOrADisplayOutOfViewPassesNothing)
{
    enum Which { kGain, kTruePeak, kLevelDetector };
    struct Case {
        const char* what;
        bool timeGraphs;
        Which view;
        bool disabled;
        bool passes;
    };
    // The first two cases put a single-display view in the mode where its display is hidden. The
    // next two disable a view in graph mode, and the last two show that the same views pass in
    // that mode when nothing is changed.
    const Case cases[] = {
        {"graph-only view while the bars show", false, kLevelDetector, false, false},
        {"bar-only view while the graphs show", true, kTruePeak, false, false},
        {"disabled graph-only view", true, kLevelDetector, true, false},
        {"disabled bar-and-graph view", true, kGain, true, false},
        {"graph-only view in view", true, kLevelDetector, false, true},
        {"bar-and-graph view in view", true, kGain, false, true},
    };
    for (const Case& c : cases) {
        MeterViewFeedingEditor editor;
        ::MMeters::MPluginMeterSet& set = editor.set;
        set.fMeters.fMode = c.timeGraphs;
        // Stays false only if a case names none of the three views; every branch of the switch
        // sets it.
        bool passed = false;
        switch (c.view) {
        case kGain:
            // The view is disabled before feeding. Without this, the disabled-view cases would
            // look exactly like the last two passing cases.
            if (c.disabled)
                set.fGain.SetEnabled(false);
            passed = MeterViewFeedingPasses(set.fGain);
            break;
        case kTruePeak:
            if (c.disabled)
                set.fTruePeak.SetEnabled(false);
            passed = MeterViewFeedingPasses(set.fTruePeak);
            break;
        case kLevelDetector:
            if (c.disabled)
                set.fLevelDetector.SetEnabled(false);
            passed = MeterViewFeedingPasses(set.fLevelDetector);
            break;
        }
        EXPECT_EQ(passed, c.passes) << c.what;
    }
}

}  // namespace
