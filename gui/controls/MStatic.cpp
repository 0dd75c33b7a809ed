#include "gui/controls/MStatic.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "gui/MContentDrawing.h"
#include "gui/MStyle.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kStaticControlType = 5;      // "static"
constexpr int32_t kPanelControlType = 3;       // "panel"
constexpr int32_t kProgressBarControlType = 16; // "progressbar"
constexpr uint8_t kProgressTextFormat = 25;    // single line, centred both ways

void ReadProgressNumber(const MXMLItem& element, const char* name, double& value)
{
    if (const MAttribute* attribute = element.FindAttribute(name))
        value = attribute->value.ToDouble();
}

} // namespace

MContent MEmptyLineContent()
{
    MContent content = MContent::FromText(MString());
    content.SetTextLayoutFlags(MContentData::LayoutSingleLine | MContentData::LayoutVerticallyCentred);
    return content;
}

MControl* MStatic::CreateForXml(MControl* parent) { return new MStatic(parent, MString(), MEmptyLineContent()); }

MControl* MLabel::CreateForXml(MControl* parent)
{
    auto* label = new MLabel(parent, MString(), MEmptyLineContent());
    label->SetLayoutPlacement(MAlignment::Left);
    label->SetLayoutRatio({0, 0});
    return label;
}

MStatic::MStatic(MControl* parent, const MString& id, const MContent& content, bool stretch)
    : MControlContent(parent, id, content)
{
    SetControlType(kStaticControlType);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    if (!stretch)
        SetLayoutRatio({0, GetLayoutRatio().y});
    ApplyStyleDefaults();
}

void MLabel::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MStatic::GetMinimalContentSize(width, height);
    if (MStyle* style = GetStyle())
        width += style->GetMetric(MStdMetric::EnumFromName("labelspace"));
}

MStaticMultiLine::MStaticMultiLine(MControl* parent, const MString& id, const MString& text, uint8_t textFormat)
    : MStatic(parent, id, MContent(text))
{
    fContent.SetTextLayoutFlags(static_cast<uint8_t>(textFormat & ~MContentData::LayoutSingleLine));
    SetLayoutRatio({100, 100});
}

MPanel::MPanel(MControl* parent, const MString& id, bool background) : MControl(parent, id)
{
    SetControlType(background ? kPanelControlType : 0);
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    ApplyStyleDefaults();
    if (!background) {
        SetFlag(MControlFlag::UseParentHelp);
        SetFlag(MControlFlag::DocumentsSubControls);
    }
}

MProgressBar::MProgressBar(MControl* parent, const MString& id, double minimum, double maximum)
    : MControl(parent, id), fMinimum(minimum), fMaximum(maximum), fValue(minimum)
{
    SetControlType(kProgressBarControlType);
    SetLayoutRatio({GetLayoutRatio().x, 0});
    SetFlag(MControlFlag::TabStop, false);
    SetFlag(MControlFlag::Transparent);
    ApplyStyleDefaults();
}

void MProgressBar::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    ReadProgressNumber(element, "min", fMinimum);
    ReadProgressNumber(element, "max", fMaximum);
    ReadProgressNumber(element, "value", fValue);
}

double MProgressBar::GetValue()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fValue;
}

double MProgressBar::Normalize(double x)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fMaximum == fMinimum ? 1.0 : (x - fMinimum) / (fMaximum - fMinimum);
}

int32_t MProgressBar::Percent(double normalized)
{
    if (!std::isfinite(normalized))
        return normalized > 0 ? INT32_MAX : INT32_MIN; // NaN too: never equal to a finite percentage
    return static_cast<int32_t>(std::clamp(std::floor(100.0 * normalized + 0.5), -2e9, 2e9));
}

void MProgressBar::SetValue(double value)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (value == fValue) // a NaN always counts as a change
        return;
    const double before = Normalize(fValue);
    const double after = Normalize(value);
    fValue = value;
    if (!std::isfinite(before) || !std::isfinite(after) || Percent(before) != Percent(after)) {
        Invalidate();
        return;
    }
    const MVector2DT<int> size = GetCurrentSize();
    // Far outside the range the strip is cut to the bar.
    const auto column = [&](double x) {
        return static_cast<int32_t>(std::clamp(x * (size.x - 1), -1.0, double(size.x)));
    };
    const int32_t xa = column(before), xb = column(after);
    InvalidateRect({std::min(xa, xb), 0, std::max(xa, xb), size.y - 1});
}

void MProgressBar::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MContent text = MContent::FromText(MString::FromInteger(Percent(GetNormalized())) + "%");
    text.SetTextLayoutFlags(kProgressTextFormat);
    DrawContent(text, *drawer, GetInnerRect());
}
