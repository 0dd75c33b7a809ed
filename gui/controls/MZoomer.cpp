/*
 * Keeps a view window, a start and a size, inside the range fMinimum to fMaximum, and shows it
 * with a scroll bar and optional zoom buttons. Each change sets fields and then calls Update.
 * Update clamps the window, maps it onto the scroll bar, enables the buttons and copies start and
 * end to the optional targets. When asked, it also posts a change and repaints the linked control.
 * Scroll bar moves come back through OnScroll. The parts are built by the full constructor or by
 * the first LoadFromXml.
 */
#include "gui/controls/MZoomer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/MLayouts.h"
#include "gui/MXmlAttributes.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MScrollBar.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

// Margin in the button-enable tests, so a view exactly at its limit disables the button.
constexpr double kZoomerTiny = 2.3e-308;

// Truncated toward zero into the int32 range; NaN gives 0.
int32_t ZoomerUnits(double x)
{
    // Example: 3e9 gives 2147483647, and -1.9 gives -1.
    if (std::isnan(x))
        return 0;
    return static_cast<int32_t>(std::clamp(x, -2147483648.0, 2147483647.0));
}

void ReadZoomerNumber(const MXMLItem& element, const char* name, double& value)
{
    if (const MAttribute* attribute = element.FindAttribute(name))
        value = attribute->value.ToDouble();
}

void WriteZoomerNumber(MXMLItem& item, const char* name, double value)
{
    char text[64];
    // Written with twelve decimals. A failed write returns -1, which is clamped to 0; longer
    // output is cut to the 63 characters the buffer holds.
    const int length = std::snprintf(text, sizeof text, "%.12f", value);
    item.SetAttribute(name, MString::From8Bit(text, std::clamp(length, 0, int(sizeof text) - 1)));
}

} // namespace

MZoomer::MZoomer(MControl* parent, const MString& id) : MControl(parent, id)
{
    // This constructor builds no parts; they come from the full constructor or from LoadFromXml.
    SetControlType(0);
    SetFlag(MControlFlag::TabStop, false);
}

MZoomer::MZoomer(MControl* parent, const MString& id, int32_t orientation, int32_t buttons, double minimum,
                 double maximum, double minimalPageSize)
    : MZoomer(parent, id)
{
    fMinimum = minimum;
    fMaximum = maximum;
    fMinimalPageSize = minimalPageSize;
    // The view starts as the whole range.
    fViewStart = minimum;
    fViewSize = maximum - minimum;
    BuildParts(orientation, buttons);
    Update(false);
}

void MZoomer::BuildParts(int32_t orientation, int32_t buttons)
{
    // The scroll bar's initial range is replaced by Update's SetRange.
    fScrollBar = new MScrollBar(this, "ScrollBar", orientation, 0, 100, 0, 10, 1);
    SetClientControl(fScrollBar);
    fScrollBar->SetFlag(MControlFlag::UseParentHelp);
    fScrollBar->OnChange.AddHandler(this, &MZoomer::OnScroll);
    // Each set bit of buttons adds one button; with none set, only the scroll bar is built.
    if (buttons & kZoomDefaultButton)
        fZoomDefault = CreateZoomButton("ZoomDefault", MStdIcon::EnumFromName("zoomdefault"),
                                        &MZoomer::OnZoomDefaultClicked);
    if (buttons & kZoomOutButton)
        fZoomOut = CreateZoomButton("ZoomOut", MStdIcon::EnumFromName("zoomout"), &MZoomer::OnZoomOutClicked);
    if (buttons & kZoomInButton)
        fZoomIn = CreateZoomButton("ZoomIn", MStdIcon::EnumFromName("zoomin"), &MZoomer::OnZoomInClicked);
}

MButton* MZoomer::CreateZoomButton(const MString& id, int32_t icon, ClickHandler handler)
{
    // The scroll bar must exist first: its orientation chooses the border axis and the side band,
    // right for horizontal and bottom for vertical.
    const bool horizontal = fScrollBar && fScrollBar->IsHorizontal();
    MContent content;
    MContentData& data = content.Edit();
    data.SetIcon(icon);
    data.picturePlacement = 0;
    if (horizontal) {
        data.borderX = 4;
        data.contentFlags |= MContentData::BorderXFlag;
    } else {
        data.borderY = 4;
        data.contentFlags |= MContentData::BorderYFlag;
    }
    auto* button = new MButton(this, id, content);
    button->OnButtonClick.AddHandler(this, handler);
    button->SetFlag(MControlFlag::UseParentHelp);
    button->SetControlType(1); // "nobackground"
    button->ApplyStyleDefaults();
    button->SetFlag(MControlFlag::TabStop, false);
    button->SetLayoutPlacement(0);
    // Each button has a side band of its own.
    auto* band = new MLayoutSide(this, horizontal ? MLayoutSide::Right : MLayoutSide::Bottom);
    band->AddControl(button);
    return button;
}

void MZoomer::Update(bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const double range = fMaximum - fMinimum;
    // The size is clamped to the range and then raised to the minimal page, so the minimal page
    // wins when it exceeds the range. The start is then kept so the view ends by fMaximum, with
    // fMinimum winning. Example: range 0..100, minimal page 10, size 150 and start 80 become size
    // 100 and start 0.
    fViewSize = std::max(fMinimalPageSize, std::min(range, fViewSize));
    fViewStart = std::max(fMinimum, std::min(fMaximum - fViewSize, fViewStart));
    // A near-empty range uses 1 so nothing is divided by zero.
    const double inverse = std::fabs(range) < 1e-20 ? 1.0 : 1.0 / range;
    const double units = kScrollUnits;
    if (fScrollBar) {
        // The page is the view's share of kScrollUnits, rounded and at least 1: a view of 25 in a
        // range of 100 takes a quarter of the units.
        const int32_t page = ZoomerUnits(std::max(1.0, std::floor(fViewSize * inverse * units + 0.5)));
        fScrollBar->SetRange(0, kScrollUnits, ZoomerUnits((fViewStart - fMinimum) * inverse * units), page, false);
        // One line step moves the view by fLineFraction of its size.
        fScrollBar->SetLineStep(ZoomerUnits(inverse * fLineFraction * fViewSize * units));
    }
    if (fZoomIn)
        fZoomIn->SetEnabled(fViewSize > fMinimalPageSize + kZoomerTiny);
    for (MButton* button : {fZoomOut, fZoomDefault})
        if (button)
            button->SetEnabled(range - kZoomerTiny > fViewSize);
    if (fStartTarget)
        *fStartTarget = fViewStart;
    if (fEndTarget)
        *fEndTarget = fViewStart + fViewSize;
    if (notify) {
        PostOnChange();
        if (fLinkedControl)
            fLinkedControl->Invalidate();
    }
}

void MZoomer::SetViewStart(bool notify, double start)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // An unchanged start returns early without Update, so nothing is notified.
    if (start == fViewStart)
        return;
    fViewStart = start;
    Update(notify);
}

void MZoomer::SetViewSize(bool notify, double size)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // An unchanged size returns early without Update, so nothing is notified.
    if (size == fViewSize)
        return;
    fViewSize = size;
    Update(notify);
}

void MZoomer::SetRange(bool notify, double minimum, double maximum, double start, double size)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // All four values are stored before a single Update, so the window is clamped against the new
    // range.
    fMinimum = minimum;
    fMaximum = maximum;
    fViewStart = start;
    fViewSize = size;
    Update(notify);
}

void MZoomer::ZoomIn(bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Zooms about the centre: start 0, size 100 and factor 0.5 give start 25, size 50; ZoomOut
    // turns that back into start 0, size 100.
    fViewStart += (1.0 - fZoomFactor) * fViewSize * 0.5;
    fViewSize *= fZoomFactor;
    Update(notify);
}

void MZoomer::ZoomOut(bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fViewSize /= fZoomFactor;
    fViewStart -= (1.0 - fZoomFactor) * fViewSize * 0.5;
    Update(notify);
}

void MZoomer::ZoomInAt(bool notify, double point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Keeps the point at the same fraction of the view: start 0, size 100, point 80 and factor 0.5
    // give start 40, size 50, and 80 stays at 0.8 of the view.
    fViewStart = point - (point - fViewStart) * fZoomFactor;
    fViewSize *= fZoomFactor;
    Update(notify);
}

void MZoomer::ZoomOutAt(bool notify, double point)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fViewSize /= fZoomFactor;
    // The inverse of ZoomInAt: start 40, size 50, point 80 and factor 0.5 give start 0, size 100.
    fViewStart = point - (point - fViewStart) / fZoomFactor;
    Update(notify);
}

void MZoomer::ZoomDefault(bool notify)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fViewSize = fMaximum - fMinimum;
    fViewStart = fMinimum;
    Update(notify);
}

void MZoomer::OnScroll(MOnNotifyParams*)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Maps the scroll bar position back to a start in the range; the size is kept and the change
    // notified.
    fViewStart = fMinimum + (fMaximum - fMinimum) * fScrollBar->GetPosition() / 1073741824.0;
    Update(true);
}

void MZoomer::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Without a vertical attribute, the scroll bar is vertical.
    int32_t vertical = 1;
    ReadIntAttribute(element, "vertical", vertical);
    // Missing attributes keep the current values, and Update clamps whatever was read.
    ReadZoomerNumber(element, "mmin", fMinimum);
    ReadZoomerNumber(element, "mmax", fMaximum);
    ReadZoomerNumber(element, "minpagesize", fMinimalPageSize);
    ReadZoomerNumber(element, "pagesize", fViewSize);
    ReadZoomerNumber(element, "position", fViewStart);
    if (!fScrollBar) // a second load keeps the parts of the first
        BuildParts(vertical != 0 ? MScrollBar::kVertical : MScrollBar::kHorizontal,
                   kZoomInButton | kZoomOutButton | kZoomDefaultButton);
    Update(false);
}

bool MZoomer::SaveState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::SaveState(item);
    WriteZoomerNumber(item, "mmin", fMinimum);
    WriteZoomerNumber(item, "mmax", fMaximum);
    WriteZoomerNumber(item, "pos", fViewStart);
    WriteZoomerNumber(item, "pagesize", fViewSize);
    return true;
}

void MZoomer::LoadState(MXMLItem& item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::LoadState(item);
    // Starts from the current values so missing attributes keep them. The keys are those SaveState
    // writes, and the load posts no change.
    double minimum = fMinimum, maximum = fMaximum, start = fViewStart, size = fViewSize;
    ReadZoomerNumber(item, "mmin", minimum);
    ReadZoomerNumber(item, "mmax", maximum);
    ReadZoomerNumber(item, "pos", start);
    ReadZoomerNumber(item, "pagesize", size);
    SetRange(false, minimum, maximum, start, size);
}

void MZoomer::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    const MTranslationDictionary* dictionary = MGetTranslationDictionary();
    // The dictionary is fetched once and every text is translated through it.
    const auto text = [dictionary](const char* english) { return MTranslate(dictionary, english, MString()); };
    item->SetAttribute(MDocumentationNames::kControlName, text("Zoomer"));
    item->SetAttribute(MDocumentationNames::kControl,
                       text("Zoomer provides a simple way to zoom and move in an enlargeable view. "));
    for (const char* line : {"<control>Plus (+) button</control> zooms-in.",
                             "<control>Minus (-) button</control> zooms-out.",
                             "<control>Slash (/) button</control> zooms to default ratio, which typically means "
                             "full zoom-out."})
        item->AddSubItem(MDocumentationNames::kControlItem)->text = text(line);
}
