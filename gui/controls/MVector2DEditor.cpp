/*
 * Edits a direction. The vector lives either in the editor's own field or in a caller's variable
 * reached through fTarget, and every path that stores a vector normalises it. SetValue,
 * LoadFromXml and LoadState refuse non-finite input. OnMessage points the vector from the circle's
 * centre to the mouse while the left button is held and then posts a change. Paint draws the
 * circle and a radius-long line along the vector, with y flipped on request.
 */
#include "gui/controls/MVector2DEditor.h"

#include <algorithm>
#include <cmath>

#include "core/MStringScanner.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "graphics/MDrawer.h"
#include "gui/MDocumentation.h"
#include "gui/MStyle.h"
#include "io/MXMLItem.h"

namespace {

constexpr int32_t kVectorEditorControlType = 4; // MControlType "control"
constexpr int32_t kVectorEditorShapeColor = 1;  // MStdColor "shape"
// Side of the minimal content square before the style scales it.
constexpr int32_t kVectorEditorMinimalSize = 64;

bool IsFiniteVector(MVector2DT<double> vector) { return std::isfinite(vector.x) && std::isfinite(vector.y); }

// The text's leading number, when it is finite; "nan" and "inf", which
// would read as 0, are not numbers here either.
bool ReadFiniteNumber(const MString& text, double& value)
{
    value = text.ToDouble();
    return std::isfinite(value) && text.Find("nan") < 0 && text.Find("inf") < 0;
}

// "x,y", else "x;y"; false unless two finite numbers were read.
bool ReadVectorText(const MString& text, MVector2DT<double>& vector)
{
    for (const char* pattern : {"{0},{1}", "{0};{1}"}) {
        MStringScanner scanner(pattern, text);
        // Once a pattern yields two captures the result is decided: an unreadable number there
        // returns false without trying the other pattern.
        if (scanner.GetCount() < 2)
            continue;
        MVector2DT<double> read;
        if (!ReadFiniteNumber(scanner.GetCapture(0), read.x) || !ReadFiniteNumber(scanner.GetCapture(1), read.y))
            return false;
        vector = read;
        return true;
    }
    return false;
}

// The attribute as a finite number, else the fallback.
double ReadFiniteAttribute(const MXMLItem& item, const char* name, double fallback)
{
    const MAttribute* attribute = item.FindAttribute(name);
    double value;
    return attribute && ReadFiniteNumber(attribute->value, value) ? value : fallback;
}

} // namespace

// A state binding makes the editor edit that variable in place, left as it is until the next
// SetValue. A set binding with a finite vector fills the own field, normalised; otherwise the own
// field keeps its default.
MVector2DEditor::MVector2DEditor(MControl* parent, const MString& id, const MVector2DBinding& binding)
    : MControl(parent, id)
{
    if (binding.state)
        fTarget = binding.state;
    else if (binding.set && IsFiniteVector(binding.value))
        fVector = Normalized(binding.value);
    SetControlType(kVectorEditorControlType);
    SetFlag(MControlFlag::TabStop);
    SetLayoutRatio({0, 0});
    SetLayoutPlacement(0);
    ApplyStyleDefaults();
}

// Example: (3, 4) has length2 25 and becomes (0.6, 0.8).
MVector2DT<double> MVector2DEditor::Normalized(MVector2DT<double> vector)
{
    const double length2 = vector.x * vector.x + vector.y * vector.y;
    if (length2 == 0)
        return vector;
    if (std::isinf(length2) && IsFiniteVector(vector)) {
        // The squares overflowed; the direction is still there.
        const double length = std::hypot(vector.x, vector.y);
        return {vector.x / length, vector.y / length};
    }
    const double scale = 1 / std::sqrt(length2);
    return {vector.x * scale, vector.y * scale};
}

// SetValue posts no change notification; in this editor only the mouse edits in OnMessage do.
void MVector2DEditor::SetValue(const MVector2DBinding& binding)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (binding.state) {
        // Rebinding to the variable already edited changes nothing; any other variable is taken
        // over and normalised in place below.
        if (binding.state == fTarget)
            return;
        fTarget = binding.state;
    } else if (binding.set) {
        if (!IsFiniteVector(binding.value))
            return;
        // A vector within 1e-20 of the current one on both coordinates is ignored, so reloading an
        // unchanged value does not repaint.
        if (std::fabs(binding.value.x - fTarget->x) < 1e-20 && std::fabs(binding.value.y - fTarget->y) < 1e-20)
            return;
        *fTarget = binding.value;
    } else {
        return;
    }
    *fTarget = Normalized(*fTarget);
    Invalidate();
}

MVector2DT<double> MVector2DEditor::GetValue()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return *fTarget;
}

void MVector2DEditor::SetFlipVertical(bool flip)
{
    if (flip == fFlipVertical)
        return;
    fFlipVertical = flip;
    Invalidate();
}

void MVector2DEditor::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MVector2DT<double> vector;
    // A value such as "0.6,0.8" or "0.6;0.8" goes through SetValue; an unreadable one leaves the
    // vector as it is.
    if (const MAttribute* attribute = element.FindAttribute("value"); attribute && ReadVectorText(attribute->value, vector))
        SetValue(MVector2DBinding::Set(vector));
}

void MVector2DEditor::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MStyle* style = GetStyle();
    width = style ? style->ScaleX(kVectorEditorMinimalSize) : kVectorEditorMinimalSize;
    height = style ? style->ScaleY(kVectorEditorMinimalSize) : kVectorEditorMinimalSize;
}

void MVector2DEditor::GetCircle(int32_t& cx, int32_t& cy, int32_t& r) const
{
    const MRectT<int>& client = GetClientRect();
    cx = (client.x1 + client.x2) / 2;
    cy = (client.y1 + client.y2) / 2;
    // The radius is half the shorter side: a 100 by 50 client at (0,0) gives centre (49, 24) and
    // radius 25.
    r = std::min(client.y2 - client.y1 + 1, client.x2 - client.x1 + 1) / 2;
}

void MVector2DEditor::Paint(MDrawer* drawer)
{
    const MColor colour = drawer->GetColor(kVectorEditorShapeColor);
    MColor faded = colour;
    // Full opacity 255 gives (256 * 120) >> 8 = 120, a little under half.
    faded.alpha = uint8_t(((colour.alpha + 1) * 120) >> 8);
    int32_t cx, cy, r;
    GetCircle(cx, cy, r);
    drawer->FillCircle({cx, cy}, 3, faded, MColorOp::Alphablend);
    drawer->Circle({cx, cy}, r, faded, MColorOp::Alphablend);
    const MVector2DT<double> v = GetValue();
    const int32_t ex = int32_t(cx + v.x * r);
    // With vector (0.6, 0.8), radius 25 and centre (49, 24), the line ends at (64, 44), or at (64,
    // 4) when flipped.
    const int32_t ey = int32_t(fFlipVertical ? cy - v.y * r : cy + v.y * r);
    drawer->Line({cx, cy}, {ex, ey}, MDrawColor{colour, MColorOp::Alphablend, 1});
}

void MVector2DEditor::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage(MString("Vector editor")));
    item->SetAttribute(MDocumentationNames::kControl,
                       MTranslateMessage(MString("Vector editor is a simple control used to specify a 2D vector.")));
    item->AddSubItem(MDocumentationNames::kControlItem)->text = MTranslateMessage(
        MString("<control>Click/drag using left mouse button</control> to set the vector direction."));
}

int32_t MVector2DEditor::OnMessage(MGUIMessage& message)
{
    // Only presses and moves are handled here; a move without the left button held repaints but
    // changes nothing.
    if (message.kind != kMsgLeftDown && message.kind != kMsgMouseMove)
        return MControl::OnMessage(message);
    bool changed = false;
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        Invalidate();
        if (HasFlag(MControlFlag::LeftButtonHeld)) {
            int32_t cx, cy, r;
            GetCircle(cx, cy, r);
            const int32_t x = message.x - GetOrigin().x, y = message.y - GetOrigin().y;
            const double dx = x - cx;
            // A pointer exactly at the centre gives the zero vector, which Normalized leaves at
            // zero.
            const double dy = fFlipVertical ? cy - y : y - cy;
            *fTarget = Normalized({dx, dy});
            Invalidate();
            changed = true;
        }
    }
    // The change is posted after the lock is released.
    if (changed)
        PostOnChange();
    return 1;
}

bool MVector2DEditor::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::SaveState(item);
    // The coordinates are written as stored; LoadState reads the same names back.
    item.SetAttribute("x", fTarget->x);
    item.SetAttribute("y", fTarget->y);
    return true;
}

void MVector2DEditor::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    // A coordinate that is missing or not a finite number keeps the current one.
    const MVector2DT<double> loaded{ReadFiniteAttribute(item, "x", fTarget->x), ReadFiniteAttribute(item, "y", fTarget->y)};
    // Passing through SetValue normalises the loaded vector and ignores it when it equals the
    // current one.
    SetValue(MVector2DBinding::Set(loaded));
}
