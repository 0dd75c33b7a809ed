/*
 * Runs a modal dialog that morphs a plug-in's parameters between four stored slots placed at the
 * corners A (top-left), B, C and D (bottom-right) of a pad. The constructor snapshots the live
 * settings into fSaved, loads each slot in turn under the processing lock to read its parameter
 * values into fCorners, and restores the snapshot. Clicks and drags set the normalised position
 * (fX, fY), and ApplyMorph writes the bilinear blend of the corner values into the plug-in.
 * RunABCDEditor reloads the snapshot unless the dialog ends with OK.
 */
#include "editor/MABCDEditor.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "graphics/MDrawer.h"
#include "gui/MGUIMessage.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginHost.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kMarkerRadius = 8;
constexpr int32_t kCornerBox = 16;
// Standard colours "shape" and "blue".
constexpr int32_t kShapeColor = 1;
constexpr int32_t kBlueColor = 4;

// Passes 0 where the constructor's snapshot passes 1; the snapshot is read back through this
// function.
void LoadMorphSettings(MVantrelAudioEffectPlugin& plugin, MXMLItem& settings)
{
    XMLStoreContext load{0, &settings};
    plugin.StoreSettings(load);
}

// Computes ((alpha + 1) × factor) >> shift: an opaque colour with factor 5 and shift 4 gets 80,
// and with factor 60 and shift 8 it gets 60.
MColor WithAlpha(MColor color, int32_t factor, int32_t shift)
{
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * factor) >> shift);
    return color;
}

}  // namespace

MABCDEditor::MABCDEditor(MControl* owner, MVantrelAudioEffectPlugin& plugin)
    : MWindow(owner, MString("ABCDEditor"), MTranslateMessage(MString("ABCD morphing")), 1), fPlugin(plugin),
      fSaved(std::make_unique<MXMLItem>())
{
    CreateOkCancelButtons(fButtons, this, true);
    // The marker starts on the current slot's corner: 0 top-left, 1 top-right, 2 bottom-left, 3
    // bottom-right; any other slot starts at the centre.
    switch (plugin.GetCurrentSlot()) {
    case 0: fX = 0, fY = 0; break;
    case 1: fX = 1, fY = 0; break;
    case 2: fX = 0, fY = 1; break;
    case 3: fX = 1, fY = 1; break;
    default: fX = fY = 0.5; break;
    }
    const int32_t count = std::max(plugin.GetParameterCount(), 0);
    fCorners.resize(size_t(count));
    {
        // The slots pass through the live settings while they are read: no
        // block may run until the plug-in has its own settings back.
        MLockGuard processing(plugin.GetProcessingLock());
        XMLStoreContext save{1, fSaved.get()};
        plugin.StoreSettings(save);
        for (int32_t corner = 0; corner < 4; ++corner) {
            MXMLItem& slot = plugin.GetSlot(corner);
            // An empty slot reads as the default slot, so its corner morphs toward the defaults.
            LoadMorphSettings(plugin, MVantrelAudioEffectPlugin::IsSlotEmpty(slot) ? plugin.GetDefaultSlot() : slot);
            for (int32_t i = 0; i < count; ++i) {
                const double value = plugin.GetParameter(i);
                // Corners 0 to 3 fill a to d.
                MCorners& record = fCorners[size_t(i)];
                (corner == 0 ? record.a : corner == 1 ? record.b : corner == 2 ? record.c : record.d) = value;
            }
        }
        LoadMorphSettings(plugin, *fSaved);
    }
    SetMinimalClientSize({300, 300});
}

MABCDEditor::~MABCDEditor() = default;

void MABCDEditor::SetPosition(double x, double y)
{
    fX = std::clamp(x, 0.0, 1.0);
    fY = std::clamp(y, 0.0, 1.0);
}

void MABCDEditor::ApplyMorph()
{
    MLockGuard processing(fPlugin.GetProcessingLock());
    // Capped by the plug-in's current parameter count as well as by the stored corners.
    const int32_t count = std::min(int32_t(fCorners.size()), fPlugin.GetParameterCount());
    for (int32_t i = 0; i < count; ++i) {
        const MCorners& c = fCorners[size_t(i)];
        // At fX = 0.25 and fY = 0 a parameter gets 0.75 a + 0.25 b; at the centre each corner
        // weighs a quarter.
        const double v = fX * (c.b * (1 - fY) + c.d * fY) + (1 - fX) * (c.a * (1 - fY) + c.c * fY);
        // Values within 1e-5 are skipped, so unchanged parameters are neither set nor announced.
        if (std::fabs(v - fPlugin.GetParameter(i)) <= 1e-5)
            continue;
        fPlugin.SetParameter(i, 0, v);
        // The GUI gets the value read back after SetParameter, not v.
        fPlugin.ParameterChangedByGUI(i, fPlugin.GetParameter(i));
    }
    // Bulk marking, the host notification and the owner's refresh run once per morph, after all
    // parameters.
    fPlugin.MarkParametersChangedInBulk();
    if (MPluginHost* host = fPlugin.GetEffectHost())
        host->NotifySettingsChanged();
    if (MControl* editor = GetOwnerWindow())
        editor->Refresh();
}

MVector2DT<int> MABCDEditor::MarkerCentre() const
{
    const MRectT<int>& pad = GetClientRect();
    // The centre travels over the client size less 15, offset by the radius: a pad with x2 - x1 =
    // 300 at fX = 0.5 puts it at x1 + 8 + 142.
    const int32_t width = pad.x2 - pad.x1 - 15, height = pad.y2 - pad.y1 - 15;
    return {pad.x1 + kMarkerRadius + int32_t(width * fX), pad.y1 + kMarkerRadius + int32_t(height * fY)};
}

MRectT<int> MABCDEditor::GetMarkerRect() const
{
    const MVector2DT<int> m = MarkerCentre();
    return {m.x - kMarkerRadius, m.y - kMarkerRadius, m.x + kMarkerRadius, m.y + kMarkerRadius};
}

// Inverts MarkerCentre after taking off the grab offset; SetPosition clamps the result, and a pad
// too small for the marker gives 0.
void MABCDEditor::PositionFromPointer(MVector2DT<int> pointer, MVector2DT<int> offset)
{
    const MRectT<int>& pad = GetClientRect();
    const double width = pad.x2 - pad.x1 - 15, height = pad.y2 - pad.y1 - 15;
    SetPosition(width > 0 ? (pointer.x - offset.x - (pad.x1 + kMarkerRadius)) / width : 0.0,
                height > 0 ? (pointer.y - offset.y - (pad.y1 + kMarkerRadius)) / height : 0.0);
}

void MABCDEditor::Paint(MDrawer* drawer)
{
    const MRectT<int>& pad = GetClientRect();
    const int32_t l = pad.x1, t = pad.y1, r = pad.x2, b = pad.y2;
    const int32_t cx = (l + r) / 2, cy = (t + b) / 2;
    const MColor blue = drawer->GetColor(kBlueColor);
    // Guides use the blue at alpha ((alpha + 1) × 5) >> 4, which is 80 for an opaque blue.
    const MDrawColor faint{WithAlpha(blue, 5, 4), MColorOp::Alphablend, 1};
    drawer->Line({l, t}, {r, b}, faint);
    drawer->Line({l, b}, {r, t}, faint);
    drawer->Line({cx, t}, {cx, b}, faint);
    drawer->Line({l, cy}, {r, cy}, faint);
    drawer->FillCircle({cx, cy}, 3, blue, MColorOp::Alphablend);
    const struct {
        const char* letter;
        MRectT<int> box;
    } corners[] = {{"A", {l, t, l + kCornerBox, t + kCornerBox}},
                   {"B", {r - kCornerBox, t, r, t + kCornerBox}},
                   {"C", {l, b - kCornerBox, l + kCornerBox, b}},
                   {"D", {r - kCornerBox, b - kCornerBox, r, b}}};
    // The letters are black: on a light ground the style's blue is its dark
    // form, so the boxes take the same blue at full brightness.
    MColor box = blue;
    uint8_t hue = 0, saturation = 0, value = 0;
    MColor::ToHSV(box, hue, saturation, value);
    MColor::FromHSV(box, hue, saturation, 255);
    for (const auto& corner : corners)
        drawer->FillRectangle(corner.box, box, MColorOp::Alphablend);
    // At a corner the marker rests on the corner's box: there it is a ring
    // round the letter, which marks the point and comes last, so that the
    // marker hides none of it.
    const MColor shape = drawer->GetColor(kShapeColor);
    const MVector2DT<int> m = MarkerCentre();
    const bool onCorner = std::any_of(std::begin(corners), std::end(corners), [&m](const auto& corner) {
        return m.x >= corner.box.x1 && m.x <= corner.box.x2 && m.y >= corner.box.y1 && m.y <= corner.box.y2;
    });
    if (!onCorner)
        drawer->FillCircle(m, kMarkerRadius, WithAlpha(shape, 60, 8), MColorOp::Alphablend);
    drawer->Circle(m, kMarkerRadius, shape, MColorOp::Alphablend);
    if (!onCorner)
        drawer->FillCircle(m, 2, shape, MColorOp::Alphablend);
    if (MFont* font = drawer->GetFont(-1))
        for (const auto& corner : corners)
            drawer->AlignedTextOut(*font, corner.box, MString(corner.letter), 9, MColor(0, 0, 0, 255),
                                   MColorOp::Alphablend);
}

int32_t MABCDEditor::OnMessage(MGUIMessage& message)
{
    const MVector2DT<int> point{message.x - GetOrigin().x, message.y - GetOrigin().y};
    const MRectT<int>& pad = GetClientRect();
    const MRectT<int> marker = GetMarkerRect();
    const auto inside = [](const MRectT<int>& rect, MVector2DT<int> p) {
        return p.x >= rect.x1 && p.x <= rect.x2 && p.y >= rect.y1 && p.y <= rect.y2;
    };
    if (message.kind == kMsgLeftDown && inside(pad, point)) {
        // A press off the marker moves it under the pointer and morphs at once; a press on it
        // leaves it in place. The grab offset is then taken from the current centre, so later
        // moves keep the same spot of the marker under the pointer.
        if (!inside(marker, point)) {
            PositionFromPointer(point, {0, 0});
            Invalidate();
            ApplyMorph();
        }
        const MVector2DT<int> m = MarkerCentre();
        fGrabOffset = {point.x - m.x, point.y - m.y};
        fDragging = true;
        return 1;
    }
    if (message.kind == kMsgMouseMove && fDragging) {
        PositionFromPointer(point, fGrabOffset);
        Invalidate();
        ApplyMorph();
        return 1;
    }
    // Any left release ends a drag and is reported as handled.
    if (message.kind == kMsgLeftUp) {
        fDragging = false;
        return 1;
    }
    return MWindow::OnMessage(message);
}

int32_t MABCDEditor::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    // While dragging, the cursor stays hollow wherever the pointer is.
    if (fDragging)
        return MStdCursor::EnumFromName("hollow");
    const MRectT<int> marker = GetMarkerRect();
    if (point.x >= marker.x1 && point.x <= marker.x2 && point.y >= marker.y1 && point.y <= marker.y2)
        return MStdCursor::EnumFromName("move");
    return MWindow::HitTest(point, custom);
}

// Returns true on OK, keeping the morph; any other result loads the constructor's snapshot back,
// undoing the morph.
bool RunABCDEditor(MControl* owner, MVantrelAudioEffectPlugin& plugin)
{
    MABCDEditor editor(owner, plugin);
    if (editor.ShowModal(owner) == MModalValue::Ok)
        return true;
    LoadMorphSettings(plugin, editor.GetSavedSettings());
    return false;
}
