#include "gui/controls/MControlContent.h"

#include "core/MSynchronizationObject.h"
#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MDrawerUsingStyle.h"
#include "gui/MContentDrawing.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"
#include "values/MGUIEnumerations.h"

MMeasuringDrawer::MMeasuringDrawer(MControl* control) : fControl(control)
{
    fRenderer = control->GetRenderer();
    if (fRenderer)
        fDrawer = fRenderer->CreateDrawer(control);
    else if (MStyle* style = control->GetStyle())
        fDrawer = new MDrawerUsingStyle<MDrawerToMBitmap>(control, style);
}

MMeasuringDrawer::~MMeasuringDrawer()
{
    if (fRenderer)
        fRenderer->ReleaseDrawer(fControl, fDrawer);
    else
        delete fDrawer;
}

MControlContent::MControlContent(MControl* parent, const MString& id, const MContent& content)
    : MControl(parent, id), fContent(content)
{
}

MContent MControlContent::GetContent()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(fContentLock);
    return fContent;
}

void MControlContent::SetContent(const MContent& content)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetContentNoRepaint(content);
    Invalidate();
}

void MControlContent::SetContentNoRepaint(const MContent& content)
{
    MLockGuard contentGuard(fContentLock);
    fContent = content;
    OnContentChanged(fContent);
}

void MControlContent::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MLockGuard contentGuard(fContentLock);
    LoadContentFromXml(fContent, element);
    OnContentChanged(fContent);
}

void MControlContent::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    width = height = 0;
    MLockGuard contentGuard(fContentLock);
    const MContent content = GetContent();
    MMeasuringDrawer measuring(this);
    if (!measuring.Get())
        return;
    if (HasFlag(MControlFlag::Plastic)) {
        width = GetContentMinimalWidth(content, *measuring.Get());
        height = GetContentUnwrappedHeight(content, *measuring.Get());
    } else {
        GetContentExtent(content, *measuring.Get(), width, height);
    }
}

int32_t MControlContent::ComputePlasticControlSize(int32_t axis, int32_t length)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(fContentLock);
    const MContent content = GetContent();
    MMeasuringDrawer measuring(this);
    if (!measuring.Get())
        return 0;
    return axis == 0 ? GetContentHeight(content, *measuring.Get(), length, nullptr)
                     : GetContentWidth(content, *measuring.Get(), length);
}

bool MControlContent::PaintBackground(MDrawer* drawer)
{
    const int32_t type = GetControlType();
    if (type != 0 && type != 1) // "empty", "nobackground"
        return MControl::PaintBackground(drawer);
    if (fContrastHighlight) {
        MColor shape = GetColor(1);
        MColor::MakeContrasting(shape);
        const MVector2DT<int> size = GetCurrentSize();
        drawer->FillRectangle({0, 0, size.x - 1, size.y - 1}, shape, MColorOp::Alphablend);
    }
    return true;
}

void MControlContent::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(fContentLock);
    DrawContent(GetContent(), *drawer, GetClientMargins());
}
