/*
 * Holds a control's content under its own lock and measures and paints it, turning a pending
 * rotated text into an alpha-mask content just before either. Where the window lock is taken, it
 * always comes before the content lock; some paths take only the content lock. MMeasuringDrawer
 * supplies the drawer for measuring, either from the window's renderer or built in its own buffer
 * from the control's style.
 */
#include "gui/controls/MControlContent.h"

#include <algorithm>
#include <new>

#include "core/MSynchronizationObject.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "graphics/MDrawer.h"
#include "graphics/MDrawerToMBitmap.h"
#include "gui/MContentDrawing.h"
#include "gui/MRenderer.h"
#include "gui/MStyle.h"

namespace {

// Control types whose background the base class does not paint; see PaintBackground.
constexpr int32_t kContentEmptyType = 0;
constexpr int32_t kContentNoBackgroundType = 1;
constexpr uint8_t kContentSingleLineCentred = 25;
constexpr int32_t kContentShapeColor = 1;

} // namespace

namespace {

using MStyleMeasuringDrawer = MDrawerUsingStyle<MDrawerToMBitmap>;
static_assert(sizeof(MStyleMeasuringDrawer) <= MMeasuringDrawer::kInPlaceBytes &&
                  alignof(MStyleMeasuringDrawer) <= 16,
              "the measuring drawer's room holds the style's drawer");

} // namespace

MMeasuringDrawer::MMeasuringDrawer(MControl* control)
    : fControl(control), fRenderer(control->GetRenderer()), fDrawer(nullptr)
{
    // The renderer's drawer is used only when a renderer exists and does not ask for the style
    // drawer; every other case, including no renderer, builds the style drawer in fInPlaceDrawer.
    if (fRenderer && !fRenderer->MeasuresWithStyleDrawer()) {
        fDrawer = fRenderer->CreateDrawer(control);
        return;
    }
    fDrawer = new (fInPlaceDrawer) MStyleMeasuringDrawer(control, control->GetStyle());
    fInPlace = true;
}

MMeasuringDrawer::~MMeasuringDrawer()
{
    // The in-place drawer lives in the member buffer, so only its destructor runs; a renderer's
    // drawer is handed back to the renderer.
    if (fInPlace)
        fDrawer->~MDrawer();
    else if (fRenderer)
        fRenderer->ReleaseDrawer(fControl, fDrawer);
}

MControlContent::MControlContent(MControl* parent, const MString& id, const MContent& content)
    : MControl(parent, id), fContent(content), fRotatedMask(nullptr)
{
}

MControlContent::~MControlContent() { delete fRotatedMask; }

MContent MControlContent::GetContent()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(fContentLock);
    return GetShownContent();
}

void MControlContent::ReplaceContent(const MContent& content)
{
    MLockGuard contentGuard(fContentLock);
    fContent = content;
    // The hook gets the stored content to change in place before the size is marked as possibly
    // changed.
    OnContentChanged(fContent);
    NoteSizeMayChange();
}

void MControlContent::SetContent(const MContent& content)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        ReplaceContent(content);
    }
    Invalidate();
}

void MControlContent::SetContentNoRepaint(const MContent& content) { ReplaceContent(content); }

void MControlContent::SetRotatedText(const MString& text, bool bottomToTop)
{
    MLockGuard contentGuard(fContentLock);
    fRotatedText = text;
    fBottomToTop = bottomToTop;
    NoteSizeMayChange();
    // Most controls never show a turned text: the mask comes with the first.
    if (!fRotatedMask)
        fRotatedMask = new MAlphaMask;
    // An emptied mask makes the next PrepareRotatedText render the new text.
    fRotatedMask->Free();
}

void MControlContent::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MLockGuard contentGuard(fContentLock);
    LoadContentFromXml(fContent, element);
}

void MControlContent::ReleaseStyleResources()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::ReleaseStyleResources();
    MLockGuard contentGuard(fContentLock);
    // Freeing the mask makes the turned text render again, with the current style's font, at the
    // next measure or paint.
    if (fRotatedMask)
        fRotatedMask->Free();
}

void MControlContent::PrepareRotatedText()
{
    // A turned text has its mask (SetRotatedText made it).
    if (fRotatedText.IsEmpty() || (fRotatedMask->GetWidth() > 0 && fRotatedMask->GetHeight() > 0))
        return;
    MFont* font = GetFont();
    if (!font)
        return;
    int32_t width = 0;
    const int32_t height =
        MTextMeasure::HeightForWidth(fRotatedText, *font, kNoLimit, kContentSingleLineCentred, &width);
    if (width < 1 || height < 1)
        return;
    MBitmap picture({width, height});
    // Opaque white text on a fully transparent bitmap leaves the glyph coverage in the alpha
    // channel alone.
    picture.Fill(MColor{0, 0, 0, 0});
    {
        MDrawerToMBitmap drawer(&picture);
        drawer.AlignedTextOut(*font, {0, 0, width - 1, height - 1}, fRotatedText, kContentSingleLineCentred,
                              MColor{255, 255, 255, 255}, MColorOp::Overlay);
    }
    MAlphaMask upright;
    picture.ExtractAlphaMask(upright);
    if (!fBottomToTop) {
        upright.RotateClockwise(*fRotatedMask);
    } else {
        // Counter-clockwise: (x, y) goes to (y, width - 1 - x).
        fRotatedMask->SetSize({height, width});
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* row = upright.GetRow(y);
            for (int32_t x = 0; x < width; ++x)
                fRotatedMask->GetRow(width - 1 - x)[y] = row[x];
        }
    }
    MContent turned;
    MContentData& data = turned.Edit();
    data.SetAlphaMask(fRotatedMask);
    data.pictureColorIndex = kContentShapeColor;
    data.picturePlacement = 0;
    // The turned text replaces the content wholesale; its mask is drawn in colour index
    // kContentShapeColor.
    fContent = turned;
}

void MControlContent::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    // Measuring runs inside the window lock: only the content lock is taken.
    MLockGuard contentGuard(fContentLock);
    // Rendering first lets a pending turned text be measured at its turned size.
    PrepareRotatedText();
    const MContent& content = GetShownContent();
    MMeasuringDrawer drawer(this);
    // Plastic controls report the narrowest width and the unwrapped height; others report the
    // content's full extent.
    if (HasFlag(MControlFlag::Plastic)) {
        width = GetContentMinimalWidth(content, *drawer);
        height = GetContentUnwrappedHeight(content, *drawer);
    } else {
        GetContentExtent(content, *drawer, width, height);
    }
}

int32_t MControlContent::ComputePlasticControlSize(int32_t axis, int32_t length)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(fContentLock);
    MMeasuringDrawer drawer(this);
    // Axis 0 asks for the height at a given width, any other axis for the width at a given height.
    return axis == 0 ? GetContentHeight(fContent, *drawer, length, nullptr)
                     : GetContentWidth(fContent, *drawer, length);
}

bool MControlContent::PaintBackground(MDrawer* drawer)
{
    const int32_t type = GetControlType();
    if (type != kContentEmptyType && type != kContentNoBackgroundType)
        return MControl::PaintBackground(drawer);
    // These types draw nothing behind the content except, when highlighted, a fill of the whole
    // control in a colour contrasting with the shape colour; true is returned either way.
    if (fContrastHighlight) {
        const MVector2DT<int> size = GetCurrentSize();
        MColor color = GetColor(kContentShapeColor);
        MColor::MakeContrasting(color);
        drawer->FillRectangle({0, 0, size.x - 1, size.y - 1}, color, MColorOp::Copy);
    }
    return true;
}

void MControlContent::PaintContent(MDrawer* drawer)
{
    // Rendered before the painted content is read, so a pending turned text shows in this pass.
    PrepareRotatedText();
    const MContent content = GetPaintedContent();
    DrawContent(content, *drawer, GetClientMargins());
}

void MControlContent::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MLockGuard contentGuard(fContentLock);
    PaintContent(drawer);
}
