// The colour and vector controls' entries of a window state file come back
// from the user's folder: any document must load into a colour editor, a
// colour select button and a vector editor (or be refused with
// MException), leave the vector finite and of length 1 or 0, paint, and
// save again.
//
// Input: an XML document, read as a window's "ControlState" element.

#include "GUIFuzzSupport.h"
#include "XMLFuzzSupport.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

#include "gui/MControl.h"
#include "gui/controls/MColorButton.h"
#include "gui/controls/MColorEditor.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MVector2DEditor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MakeFuzzWindowSystem();
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    MControl window(nullptr, "Editor");
    auto* vector = new MVector2DEditor(&window, "vector", MVector2DBinding::Set({0, 1}));
    auto* colors = new MColorEditor(&window, "colors");
    colors->SetFlag(MControlFlag::SaveSubControlState, true);
    new MColorSelectButton(&window, "pick");
    window.InitAsWindow(nullptr, "", 0, {10, 40}, {200, 160}, false);
    try {
        window.LoadState(root);
        window.PrepareWindowForDisplay();
    } catch (const MException&) {
        return 0;
    }
    const MVector2DT<double> v = vector->GetValue();
    FuzzCheck(std::isfinite(v.x) && std::isfinite(v.y));
    const double length = std::sqrt(v.x * v.x + v.y * v.y);
    FuzzCheck(length == 0 || std::fabs(length - 1) < 1e-9);
    // Once a state was read, the hex entry shows the colour read, whatever
    // the text was (without an entry for the editor it stays empty).
    const MString hex = colors->GetHexEdit()->GetText();
    FuzzCheck(hex.IsEmpty() || hex == MColor::ToHexText(colors->GetColor()));
    window.MarkAllDirty();
    window.PaintNow();
    MXMLItem saved;
    window.SaveState(saved);
    return 0;
}
