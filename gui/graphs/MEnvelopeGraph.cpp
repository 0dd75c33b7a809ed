/*
 * Implements the envelope graph's view transform, envelope ownership, change notification, state
 * and preset storage, and the preset list's preview picture. OnViewChanged recomputes the
 * pixel-to-value transform from the envelope's range and the editor's visible fractions, and
 * installs integer axes when the envelope overrides its unit counts. State and presets go through
 * the envelope's Store, whose context's first field picks saving (1) or loading (0), always under
 * the data lock. kOwnsEnvelope records whether the current envelope is deleted when replaced or at
 * destruction. DrawEnvelopeCurve renders a copy of an envelope column by column.
 */
#include "gui/graphs/MEnvelopeGraph.h"

#include <cmath>

#include "dsp/MSettingStore.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MStyle.h"
#include "gui/graphs/MGraphEditor.h"
#include "io/MXMLItem.h"

namespace {

// Overrides from 3 to 100 give an axis 1..units in steps of 1 and make it preferred; any other
// value, such as 0 or 150, leaves no preferred renderer.
void RebuildEnvelopeUnitsAxis(MAxisRendererIntegers& renderer, int32_t units, MAxisRenderer*& preferred)
{
    if (units >= 3 && units <= 100) {
        renderer.SetRange(1, units, 1);
        preferred = &renderer;
    } else {
        preferred = nullptr;
    }
}

} // namespace

void MEnvelopeGraphTransform::Compute(double rangeMinX, double rangeMaxX, double rangeMinY, double rangeMaxY,
                                      double zoomX0, double zoomX1, double zoomY0, double zoomY1,
                                      const MRectT<int>& rect)
{
    minX = rangeMinX;
    maxX = rangeMaxX;
    minY = rangeMinY;
    maxY = rangeMaxY;
    const double spanX = maxX - minX;
    const double spanY = maxY - minY;
    // The zoom fractions select a sub-range: range 0..10 with zoom 0.2..0.5 shows 2..5 across
    // x1..x2.
    x.Set(minX + zoomX0 * spanX, minX + zoomX1 * spanX, rect.x1, rect.x2);
    // Mapped from the bottom edge y2 to the top y1, so larger values are drawn higher.
    y.Set(minY + zoomY0 * spanY, minY + zoomY1 * spanY, rect.y2, rect.y1);
    // An empty span gives 0 so curve positions collapse to 0 instead of dividing by zero.
    reciprocalX = spanX != 0 ? 1 / spanX : 0.0;
    reciprocalY = spanY != 0 ? 1 / spanY : 0.0;
}

double MEnvelopeGraphTransform::ScreenToValueX(double pixel, Curve curve) const
{
    const double value = x.ToValue(pixel);
    // The value becomes a 0..1 position, is shaped and scaled back: range 0..10, value 5 and a
    // squaring curve give 0.25, so 2.5.
    return curve ? minX + (maxX - minX) * curve((value - minX) * reciprocalX) : value;
}

double MEnvelopeGraphTransform::ScreenToValueY(double pixel, Curve curve) const
{
    const double value = y.ToValue(pixel);
    return curve ? minY + (maxY - minY) * curve((value - minY) * reciprocalY) : value;
}

double MEnvelopeGraphTransform::ScreenXThroughCurve(double pixel, Curve curve) const
{
    return x.ToPixel(ScreenToValueX(pixel, curve));
}

bool MEnvelopeGraphTransform::IsPointInRange(double valueX, double valueY) const
{
    return valueX >= minX - 1e-20 && valueX <= maxX + 1e-20 && valueY >= minY - 1e-20 && valueY <= maxY + 1e-20;
}

MEnvelopeGraph::MEnvelopeGraph()
{
    SetFlag(kDragging, false);
    SetFlag(kFill | kConstructedFlag | kGraphFlag512 | kGraphFlag1024 | kImmediateNotification);
    CreateOwnEnvelope();
    fComputer.Build(*fEnvelope);
}

MEnvelopeGraph::~MEnvelopeGraph()
{
    if (HasFlag(kOwnsEnvelope))
        delete fEnvelope;
    fEnvelope = nullptr;
}

void MEnvelopeGraph::CreateOwnEnvelope()
{
    MEnvelope* created = new MEnvelope();
    // The old envelope is deleted only when owned, and only after the new one exists.
    if (HasFlag(kOwnsEnvelope))
        delete fEnvelope;
    fEnvelope = created;
    SetFlag(kOwnsEnvelope);
}

void MEnvelopeGraph::SetEnvelope(MEnvelope* envelope, bool owned)
{
    // Passing the current envelope again deletes nothing and only updates the ownership flag.
    if (envelope != fEnvelope && HasFlag(kOwnsEnvelope))
        delete fEnvelope;
    fEnvelope = envelope;
    SetFlag(kOwnsEnvelope, owned);
    // A drag begun on the previous envelope ends.
    SetFlag(kDragging, false);
}

void MEnvelopeGraph::NotifyChanged() { FireBoth(); }

void MEnvelopeGraph::FireBoth()
{
    OnChange.Fire(MOnNotifyParams(nullptr, this));
    OnChangeSecond.Fire(MOnNotifyParams(nullptr, this));
}

void MEnvelopeGraph::MarkChanged(bool changed)
{
    // With immediate notification both events fire even when changed is false; otherwise only the
    // pending flag is recorded.
    if (HasFlag(kImmediateNotification))
        FireBoth();
    else
        SetFlag(kChangesPending, changed);
}

void MEnvelopeGraph::GetRanges(double& minimumX, double& maximumX, double& minimumY, double& maximumY)
{
    minimumX = fEnvelope->minX;
    maximumX = fEnvelope->maxX;
    minimumY = fEnvelope->minY;
    maximumY = fEnvelope->maxY;
}

void MEnvelopeGraph::OnViewChanged(MGraphEditor* editor)
{
    fTransform.Compute(fEnvelope->minX, fEnvelope->maxX, fEnvelope->minY, fEnvelope->maxY, editor->GetVisibleXFrom(),
                       editor->GetVisibleXTo(), editor->GetVisibleYFrom(), editor->GetVisibleYTo(),
                       editor->GetGraphRect());
    // An editor without an axis lock takes the graph's own, which then guards the axis renderers
    // while they are rebuilt.
    if (!editor->GetAxisLock())
        editor->SetAxisLock(&fOwnLock);
    MLockGuard guard(*editor->GetAxisLock());
    MAxisRenderer* preferred = nullptr;
    RebuildEnvelopeUnitsAxis(fUnitsX, fEnvelope->overrideUnitsX, preferred);
    editor->SetPreferredXAxisRenderer(preferred);
    RebuildEnvelopeUnitsAxis(fUnitsY, fEnvelope->overrideUnitsY, preferred);
    editor->SetPreferredYAxisRenderer(preferred);
}

bool MEnvelopeGraph::SaveState(MXMLItem& item)
{
    MSynchronizerGuard guard(GetLock());
    // First field 1 writes the envelope into the item; LoadState's 0 reads it back.
    XMLStoreContext context{1, &item};
    fEnvelope->Store(context);
    return true;
}

void MEnvelopeGraph::LoadState(MXMLItem& item)
{
    MSynchronizerGuard guard(GetLock());
    XMLStoreContext context{0, &item};
    fEnvelope->Store(context);
}

bool MEnvelopeGraph::SavePreset(MXMLItem& element)
{
    MSynchronizerGuard guard(GetLock());
    MEnvelope& envelope = *GetEnvelope();
    // LoadPreset does not read these range attributes itself.
    element.SetAttribute("minx", envelope.minX);
    element.SetAttribute("maxx", envelope.maxX);
    element.SetAttribute("miny", envelope.minY);
    element.SetAttribute("maxy", envelope.maxY);
    XMLStoreContext context{1, &element};
    envelope.Store(context);
    return true;
}

bool MEnvelopeGraph::LoadPreset(MXMLItem& element)
{
    {
        MSynchronizerGuard guard(GetLock());
        XMLStoreContext context{0, &element};
        GetEnvelope()->Store(context);
    }
    // Fired after the guard's scope ends, so handlers run without this call holding the data lock.
    NotifyChanged();
    return true;
}

MBitmap* MEnvelopeGraph::RenderPresetPreview(MXMLItem& element, MControl* control)
{
    // A local envelope takes the current range and the preset's data, leaving the graph's envelope
    // untouched.
    MEnvelope preview;
    {
        MSynchronizerGuard guard(GetLock());
        const MEnvelope& current = *GetEnvelope();
        preview.minX = current.minX;
        preview.maxX = current.maxX;
        preview.minY = current.minY;
        preview.maxY = current.maxY;
        XMLStoreContext context{0, &element};
        preview.Store(context);
    }
    MStyle* style = control ? control->GetStyle() : nullptr;
    // 48 pixels scaled by the style, or plain 48 without one.
    const int32_t width = style ? style->ScaleX(48) : 48;
    const int32_t height = style ? style->ScaleY(48) : 48;
    auto* bitmap = new MBitmap({width, height});
    try {
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(control, style);
        drawer.SetTarget(bitmap);
        // Colour 4's RGB at alpha 0 gives a transparent background.
        MColor blue = drawer.GetColor(4);
        const int32_t alpha = blue.alpha;
        blue.alpha = 0;
        bitmap->Fill(blue);
        MColor frame = blue;
        // The frame's alpha is about an eighth of colour 4's: alpha 255 gives (256*32/256 + 1) *
        // 255 / 256 = 32.
        frame.alpha = static_cast<uint8_t>(((((alpha + 1) * 32) / 256) + 1) * 255 / 256);
        for (int32_t x = 0; x < width; ++x) {
            bitmap->SetPixel(x, 0, frame);
            bitmap->SetPixel(x, height - 1, frame);
        }
        for (int32_t y = 0; y < height; ++y) {
            bitmap->SetPixel(0, y, frame);
            bitmap->SetPixel(width - 1, y, frame);
        }
        DrawEnvelopeCurve(preview, drawer, MColorOp::Overlay);
    } catch (...) {
        delete bitmap;
        throw;
    }
    return bitmap;
}

void DrawEnvelopeCurve(const MEnvelope& envelope, MDrawer& drawer, MColorOp op)
{
    // A one-pixel border on each side: a 48 x 48 drawer gives 46 columns and 46 rows.
    const int32_t width = drawer.GetWidth() - 2;
    const int32_t height = drawer.GetHeight() - 2;
    if (width <= 0 || height <= 0)
        return;
    const MDrawColor pen{drawer.GetColor(1), op, 1};
    MEnvelope copy;
    copy.CopyPointsAndRanges(envelope);
    MEnvelopeComputer computer(copy);
    MArray<double> values;
    values.AddRepeated(0.0, width);
    // One sample per column from minX in steps of span / width: range 0..1 over 46 columns steps
    // about 0.0217.
    computer.RenderDouble(values.begin(), width, copy.minX, (copy.maxX - copy.minX) / width);
    const double spanY = copy.maxY - copy.minY;
    MPointListF points;
    for (int32_t i = 0; i < width; ++i)
        points.Add({double(i + 1), height - (spanY != 0 ? (values[i] - copy.minY) * height / spanY : 0.0)});
    drawer.PolyLineF(points, pen, {0, 0});
    drawer.EndLineTo();
}
