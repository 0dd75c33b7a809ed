/*
 * Colours harmonics bars by octave and parity, and shades octave columns blue.
 */
#include "gui/graphs/MHarmonicsBarGraph.h"

#include "graphics/MDrawer.h"

MColor MSignalGeneratorEditor::BarGraphArrayBase::GetBarColor(int32_t index, const MColor& color) const
{
    const bool odd = (index & 1) != 0;
    const int32_t level = IsOctave(index) ? (odd ? 150 : 180) : (odd ? 80 : 100);
    MColor bar = color;
    // (A+1)*level/256 stays below 256: alpha 255 with level 180 gives 180.
    bar.alpha = static_cast<uint8_t>((color.alpha + 1) * level / 256);
    return bar;
}

void MSignalGeneratorEditor::BarGraphArrayBase::PaintBarColumn(MDrawer* drawer, int32_t index,
                                                                const MRectT<int>& column)
{
    if (!IsOctave(index))
        return;
    MColor blue = drawer->GetColor(4);
    // The 0x7f mask caps it at 127; alpha 255 gives 50.
    blue.alpha = static_cast<uint8_t>(((blue.alpha + 1) * 50 / 256) & 0x7f);
    drawer->FillRectangle(column, blue, MColorOp::Alphablend);
}
