// Style definitions from outside: any XML as the definition of a style file
// that holds the font and cursors computes as a textured style or fails with
// an MException; never a crash, a hang or an endless size search.
#include <cstdint>
#include <cstdlib>

#include "core/MException.h"
#include "fuzz/StyleFuzzSupport.h"
#include "fuzz/XMLFuzzSupport.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MControl.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleKnobs.h"
#include "gui/styles/MTexturedStylePainting.h"

namespace {

// The definition's elements painted into a small bitmap in every paint
// state: hostile sizes, corners and borders must only clip.
void PaintFuzzedElements(MTexturedStyle& style)
{
    MBitmap target({24, 24});
    MDrawerToMBitmap drawer(&target);
    const MRectT<int> rect{-2, 1, 25, 20};
    for (uint8_t paintState = 0; paintState < 16; paintState += 3) {
        for (int32_t kind = 0; kind < 5; ++kind)
            MTexturedStylePainting::PaintElement(style.GetWindowElement(kind).image, drawer, rect, paintState);
        for (bool knobType : {false, true}) {
            const MTexturedStyleDefinition::KnobElement& knob = style.GetKnobElement(knobType);
            const MTexturedStyleKnobs::KnobLayout layout =
                MTexturedStyleKnobs::ComputeKnobLayout(knob, style, {24, 24}, paintState / 15.0);
            MTexturedStylePainting::PaintElement(knob.image, drawer, layout.image, paintState);
            MTexturedStylePainting::PaintElement(knob.selector, drawer, layout.pointer, paintState);
            const MTexturedStyleDefinition::TrackerElement& tracker = style.GetTrackerElement(knobType);
            MTexturedStyleKnobs::PaintTracker(tracker, drawer, true, rect, paintState, 0.25, paintState / 15.0, 2);
            const double value = MTexturedStyleKnobs::TrackerPositionToValue(tracker, true, {24, 24}, paintState);
            if (!(value == value) || value > 1e12 || value < -1e12)
                std::abort();
        }
    }
}

// Every control type painted through the style's dispatch, with captions
// and the item painters: the definition's sizes reach them all.
void PaintFuzzedControls(MTexturedStyle& style)
{
    MBitmap target({24, 24});
    for (int32_t type = 0; type < MStyleCounts::kControlTypes; ++type) {
        MControl control(nullptr, "fuzzed");
        control.SetControlType(type);
        control.SetCaptionType(type % 4);
        control.SetFlag(MControlFlag::ResizableHorizontally, (type & 1) != 0);
        control.StoreSize({24, 24});
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(&control, &style);
        drawer.SetTarget(&target);
        style.PaintControlBackground(&control, &drawer);
        const MRectT<int> item{0, 0, 23, 7};
        style.PaintItemBackground(&control, &drawer, item, uint8_t(type * 5), (type & 2) != 0);
        style.PaintItemCheckBox(&control, &drawer, uint8_t(type), item);
        style.PaintTabButton(&control, &drawer, item, (type & 1) != 0);
        style.PaintMenuBarItem(&control, &drawer, item, type & 1, (type & 2) ? ~0u : 0u);
        style.PaintSplitterBar(&control, &drawer, item, type % 3, (type & 4) != 0);
        style.PaintTreeMark(&control, &drawer, {0, 0, 10, 10}, 5, 5, (type & 1) != 0);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MXMLItem definition;
    if (!LoadFuzzedXML(data, size, definition))
        return 0;
    MStyleBlobWriter writer;
    AddFuzzStyleResources(writer);
    MXMLItem& root = writer.GetDefinition();
    try {
        for (int32_t i = 0; i < definition.GetAttributeCount(); ++i)
            root.SetAttribute(definition.GetAttributes()[i]->name, definition.GetAttributes()[i]->value);
        for (int32_t i = 0; i < definition.GetSubItemCount(); ++i) {
            const MXMLItem& item = *definition.GetSubItem(i);
            // The resource index is the writer's.
            if (MString::CompareNoCase(item.name, "resources") != 0)
                XMLNodeCopy(*root.AddSubItem(item.name), item);
        }
    } catch (const MException&) {
        return 0;
    }
    MTexturedStyle style;
    try {
        MMemoryStream stream;
        writer.Write(stream);
        stream.Seek(0, MStream::kFromStart);
        style.LoadResources(stream);
        style.ComputeMetrics(nullptr);
    } catch (const MException&) {
        return 0;
    }
    if (!(style.GetZoomY() >= 0.5 && style.GetZoomY() <= 4.0))
        std::abort();
    try {
        PaintFuzzedElements(style);
        PaintFuzzedControls(style);
    } catch (const MException&) {
    }
    return 0;
}
