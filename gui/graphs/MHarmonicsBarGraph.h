#pragma once
// The harmonics bars of the signal generator editor: up to 256 levels or
// phases, the octaves (harmonics 1, 2, 4, 8, ...) brighter than the others
// and marked by a blue column over the whole height.

#include "gui/graphs/MBarGraph.h"
#include "gui/graphs/MSignalGeneratorEditor.h"

class MSignalGeneratorEditor::BarGraphArrayBase : public MBarGraphArrayWithCountBase<float, 256> {
public:
    // Alpha (A+1)*n/256 of the graph colour: n = 180 and 150 for octaves at
    // even and odd indices, 100 and 80 for the other bars.
    MColor GetBarColor(int32_t index, const MColor& color) const override;
    void PaintBarColumn(MDrawer* drawer, int32_t index, const MRectT<int>& column) override;

    static bool IsOctave(int32_t index) { return ((index + 1) & index) == 0; }
};

using MHarmonicsBarGraph = MBarGraph<MSignalGeneratorEditor::BarGraphArrayBase>;
