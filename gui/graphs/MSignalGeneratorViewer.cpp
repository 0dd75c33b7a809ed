/*
 * Draws the generator's wave table as a filled curve across the control and turns drags, double
 * clicks and wheel turns into changes of the generator's phase, which is kept in [-1, 1]. Painting
 * reads the table while holding the generator's lock and interpolates linearly between entries.
 * Each phase change writes through the pointer taken in SetGenerator, runs the change handlers and
 * then fires OnPhaseChange.
 */
#include "gui/graphs/MSignalGeneratorViewer.h"

#include <algorithm>
#include <cmath>

#include "core/MSynchronizer.h"
#include "dsp/MSettingStore.h"
#include "dsp/MSignalGenerator.h"
#include "graphics/MDrawer.h"
#include "gui/MStyle.h"
#include "gui/graphs/MAxisRenderer.h"

namespace {

constexpr int32_t kViewerCursorHollow = 13;
constexpr int32_t kViewerCursorArrowLR = 12;
constexpr int32_t kViewerMargin = 5;

// Scales alpha by weight / 256; alpha 255 with weight 100 gives 256 * 100 / 256 = 100.
MColor ViewerAlpha(MColor color, int32_t weight)
{
    color.alpha = static_cast<uint8_t>(((color.alpha + 1) * weight) / 256);
    return color;
}

} // namespace

MSignalGeneratorViewer::MSignalGeneratorViewer(MControl* parent, const MString& id, MSignalGenerator* generator)
    : MControl(parent, id)
{
    SetControlType(1); // "nobackground"
    SetFlag(MControlFlag::TabStop, false);
    SetGenerator(generator);
}

void MSignalGeneratorViewer::SetGenerator(MSignalGenerator* generator)
{
    fGenerator = generator;
    // The phase is the generator's own field, so the viewer edits the generator directly; with a
    // null generator every message goes to the base control.
    fPhase = generator ? &generator->phase : nullptr;
    fDragging = false;
}

void MSignalGeneratorViewer::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MStyle* style = GetStyle();
    width = 1;
    height = style ? style->ScaleY(92) : 92;
}

void MSignalGeneratorViewer::Paint(MDrawer* drawer)
{
    const MRectT<int>& r = GetClientRect();
    if (!fGenerator || r.IsEmpty())
        return;
    const MColor c = drawer->GetColor(1);
    const int32_t width = r.x2 + 1 - r.x1;
    const int32_t height = r.y2 + 1 - r.y1;
    const int32_t middle = (r.y1 + r.y2) / 2;
    MColor axis = c;
    // About 80/256 of the colour's alpha; 255 gives (20400 + 80) / 256 = 80.
    axis.alpha = static_cast<uint8_t>((c.alpha * 80 + 80) / 256);
    drawer->Line({r.x1 + kViewerMargin, middle}, {r.x2 - kViewerMargin, middle}, {axis, MColorOp::Alphablend, 1});
    // With no room for the curve, only the axis line is drawn.
    if (width - 9 <= 0 || height - 9 < 2)
        return;
    // A sample of -1 lands on row r.y2 - 5, and a sample of 1 lands 2h rows above it.
    const double h = (height - 9) / 2.0;
    const int32_t first = r.x1 + kViewerMargin;
    const int32_t last = r.x2 - kViewerMargin;
    fPoints.Clear(false, false);
    {
        // The table is read only while the lock is held; drawing happens after the lock is
        // released.
        MSynchronizerGuard guard(fGenerator->GetLock());
        const float* table = fGenerator->GetTable();
        const int32_t size = MSignalGenerator::kTableSize;
        for (int32_t x = first; x <= last; ++x) {
            // The position wraps with the modulo, and the last entry blends into entry 0, so the
            // wave closes; at t = 10.25 it takes 0.75 of table[10] and 0.25 of table[11].
            const double t = double(x - first) / (width - 9) * size;
            const int32_t i = static_cast<int32_t>(t) % size;
            const double f = t - std::floor(t);
            const double s = table[i] + (table[(i + 1) % size] - table[i]) * f;
            fPoints.Add({double(x), (r.y2 - kViewerMargin) - (s * h + h)});
        }
    }
    drawer->PaintHorizontalGraph(fPoints, middle, ViewerAlpha(c, 100), MColorOp::Alphablend, {0, 0});
    drawer->PolyLineF(fPoints, {ViewerAlpha(c, 200), MColorOp::Alphablend, 1}, {0, 0});
    drawer->EndLineTo();
}

void MSignalGeneratorViewer::ChangePhase(double phase)
{
    *fPhase = ClampToRange(phase, -1, 1);
    ExecuteOnChange();
    OnPhaseChange.Fire(MOnNotifyParams(nullptr, this));
}

int32_t MSignalGeneratorViewer::OnMessage(MGUIMessage& message)
{
    // Only message kinds up to kMsgWheel are handled here.
    if (!fGenerator || !fPhase || message.kind > kMsgWheel)
        return MControl::OnMessage(message);
    const MVector2DT<int> local{message.x - GetOrigin().x, message.y - GetOrigin().y};
    switch (message.kind) {
    case kMsgLeftDown:
        fDragging = true;
        fRemembered = local;
        return 1;
    case kMsgLeftUp:
        fDragging = false;
        return 1;
    case kMsgLeftDoubleClick:
        ChangePhase(0);
        return 1;
    case kMsgMouseMove: {
        if (!fDragging)
            break;
        const int32_t width = GetClientRect().x2 + 1 - GetClientRect().x1;
        if (width <= 0)
            return 1;
        // One client width of movement changes the phase by 1; with a width of 200, a 50 pixel
        // move adds 0.25.
        const double phase = *fPhase + double(local.x - fRemembered.x) / width;
        // The pointer goes back to where the drag is anchored, so the drag can
        // go on without limit; where it could not be moved, the anchor follows
        // it, so every message adds only its own movement.
        const MVector2DT<int> now = SetMousePosition(fRemembered);
        if (now.x != fRemembered.x)
            fRemembered = local;
        ChangePhase(phase);
        return 1;
    }
    case kMsgWheel: {
        const int32_t d = message.wheel;
        // Each multiple of 120 counts as a step, and smaller amounts count as one step in their
        // direction: 240 gives +0.02, 30 gives +0.01 and -360 gives -0.03.
        const int32_t steps = std::abs(d) >= 120 ? d / 120 : (d > 0) - (d < 0);
        ChangePhase(*fPhase + 0.01 * steps);
        return 1;
    }
    default: break;
    }
    return MControl::OnMessage(message);
}

int32_t MSignalGeneratorViewer::HitTest(MVector2DT<int> point, MCursor*& custom)
{
    // The control picks its own cursor while dragging and whenever a phase is attached.
    if (fDragging)
        return kViewerCursorHollow;
    if (fPhase)
        return kViewerCursorArrowLR;
    return MControl::HitTest(point, custom);
}

void BuildHarmonicsAxis(MAxisRendererList& axis, int32_t count)
{
    axis.Clear();
    if (count < 0)
        return;
    if (count == 0) {
        axis.AddTextItem(0.0, "0");
        return;
    }
    // A count of 4 gives "0" to "4" at 0, 0.25, 0.5, 0.75 and 1.
    for (int32_t i = 0; i <= count; ++i)
        axis.AddTextItem(double(i) / count, MString::FromInteger(i));
}
