#pragma once
// The envelope graphs' presets: the "menvelope" manager of an envelope
// editor control or window ("MSignalGeneratorCustomShape" for a signal
// generator's custom shape), whose presets hold what the graph stores
// (settings, ranges, points) and which refreshes the control after applying
// one.

#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MEnvelopeGraph.h"
#include "presets/MPresetManagerT.h"

template <>
struct MPresetOwnerTraits<MEnvelopeGraph> {
    static bool SavePreset(MEnvelopeGraph& graph, MXMLItem& preset, int32_t, MControl*, bool)
    {
        return graph.SavePreset(preset);
    }
    static bool LoadPreset(MEnvelopeGraph& graph, MXMLItem& settings, MControl*) { return graph.LoadPreset(settings); }
    // The preset's curve, so that nameless presets have rows.
    static bool GetPresetPreview(MEnvelopeGraph& graph, MXMLItem& settings, MControl* window, MContent& content);
};

class MEnvelopeGraphPresetManager : public MEnvelopeGraphPresets {
public:
    MEnvelopeGraphPresetManager(MEnvelopeGraph& graph, MControl& refreshControl, const MString& name);

    MPresetManagerT<MEnvelopeGraph>& GetManager() { return fManager; }

private:
    MPresetManagerT<MEnvelopeGraph> fManager;
};

// Every envelope editor control and window made afterwards gets its "menvelope" presets.
void InstallEnvelopeGraphPresets();
