// Pictures of the documentation: a control's rectangle cut from its
// window's picture, a caption button drawn alone, and the stand-alone
// screenshot of a window.

#include <algorithm>

#include "core/MException.h"
#include "core/MPath.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MImageFiles.h"
#include "gui/MCaptionButton.h"
#include "gui/MContentDrawing.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/MStyle.h"
#include "gui/MWindow.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MDataPaths.h"
#include "io/MFile.h"
#include "io/MModule.h"

namespace {

// Pictures wider than this many pixels are shown 900 wide in the page.
constexpr int32_t kPictureWidthLimit = 900;

// Window pixels; right and bottom inclusive, empty when right < left or
// bottom < top.
MRectT<int> PictureRectOf(const MControl* control)
{
    // Example: origin (10, 20) and size 30x5 give {10, 20, 39, 24}. A width of 0 gives right <
    // left, an empty rectangle.
    const MVector2DT<int> origin = control->GetOrigin();
    const MVector2DT<int> size = control->GetCurrentSize();
    return {origin.x, origin.y, origin.x + size.x - 1, origin.y + size.y - 1};
}

bool IsEmptyPictureRect(const MRectT<int>& rect)
{
    return rect.x2 < rect.x1 || rect.y2 < rect.y1;
}

MRectT<int> UnitePictureRects(const MRectT<int>& a, const MRectT<int>& b)
{
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// A control with a companion is pictured together with it, taking the union or whichever rectangle
// is not empty. A control of type 0 with children is pictured as the union of its children, cut
// down to its own rectangle.
MRectT<int> DocumentedRectOf(MControl* control)
{
    MRectT<int> rect = PictureRectOf(control);
    if (MControl* companion = control->GetCompanion()) {
        const MRectT<int> other = PictureRectOf(companion);
        if (IsEmptyPictureRect(rect))
            rect = other;
        else if (!IsEmptyPictureRect(other))
            rect = UnitePictureRects(rect, other);
    } else if (control->GetControlType() == 0 && control->GetChildCount() > 0) {
        // Because only non-empty child rectangles are joined, an empty child never widens the
        // union.
        MRectT<int> collected = PictureRectOf(control->GetChild(0));
        for (int32_t i = 0; i < control->GetChildCount(); ++i) {
            const MRectT<int> child = PictureRectOf(control->GetChild(i));
            if (IsEmptyPictureRect(collected))
                collected = child;
            else if (!IsEmptyPictureRect(child))
                collected = UnitePictureRects(collected, child);
        }
        // Children reaching outside the control are cut to the control's own rectangle.
        rect = {std::max(collected.x1, rect.x1), std::max(collected.y1, rect.y1), std::min(collected.x2, rect.x2),
                std::min(collected.y2, rect.y2)};
    }
    return rect;
}

// The rectangle's pixels of the picture; what lies outside stays white.
void CutPicture(const MBitmap& picture, const MRectT<int>& rect, MBitmap& cut)
{
    // The cut has the full rectangle's size, even where the rectangle reaches past the picture's
    // edges.
    cut.SetSize({rect.x2 - rect.x1 + 1, rect.y2 - rect.y1 + 1});
    // Only the overlap with the picture is copied. Example: the rectangle {-5, 0, 94, 9} on an
    // 80-pixel-wide picture gives a 100x10 cut, and picture columns 0..79 land in cut columns
    // 5..84.
    const int32_t left = std::max(rect.x1, 0);
    const int32_t right = std::min(rect.x2, picture.GetWidth() - 1);
    const int32_t top = std::max(rect.y1, 0);
    const int32_t bottom = std::min(rect.y2, picture.GetHeight() - 1);
    // A paletted picture, or a rectangle that misses the picture entirely, leaves the cut as
    // SetSize made it.
    if (picture.IsPaletted() || right < left || bottom < top)
        return;
    for (int32_t y = top; y <= bottom; ++y)
        std::copy(picture.GetRow(y) + left, picture.GetRow(y) + right + 1, cut.GetRow(y - rect.y1) + (left - rect.x1));
}

MString PictureAttributes(const MString& fileName, int32_t width)
{
    MString attributes = " src=\"images/";
    attributes += fileName;
    attributes += "\" ";
    // Only the width is capped; the browser scales the height to match.
    if (width > kPictureWidthLimit)
        attributes += "width=\"900\" ";
    return attributes;
}

bool HasWindowPicture(const MDocumentationContext* context)
{
    // Both sides must be positive; otherwise no screenshot is made and the callers return an empty
    // string.
    return context->windowPicture && context->windowPicture->GetWidth() > 0 && context->windowPicture->GetHeight() > 0;
}

MString SavePictureUnderFreeName(const MBitmap& bitmap, MDocumentationContext* context, const MString& base)
{
    // With firstPlain true, the base name itself is tried first and numbered names only after it.
    const MString name = GetFreePictureName(context->imagesFolder, base, ".png", true, 0);
    SavePNG(bitmap, JoinPath(context->imagesFolder, name));
    return name;
}

}  // namespace

MString GetFreePictureName(const MString& folder, const MString& base, const MString& extension, bool firstPlain,
                           int32_t digits)
{
    // Numbering never ends at a fixed count, so no picture is overwritten.
    if (firstPlain && !MFile::Exists(JoinPath(folder, base + extension)))
        return base + extension;
    // The counter is 64-bit and the loop runs until a free name turns up.
    for (int64_t i = 0;; ++i) {
        const MString name = base + MString::FromInteger(i, 10, static_cast<int8_t>(digits), u'0') + extension;
        if (!MFile::Exists(JoinPath(folder, name)))
            return name;
    }
}

MString GetDocumentationScreenshot(MControl* control, MDocumentationContext* context, const MString& prefix)
{
    if (!HasWindowPicture(context))
        return MString();
    MBitmap cut;
    CutPicture(*context->windowPicture, DocumentedRectOf(control), cut);
    // The control's id path, with every '/' removed and the prefix in front, names the picture
    // file.
    MString base = control->GetIdPath(56);
    base.ReplaceChar(u'/', MString());
    base = prefix + base;
    // The base is shortened so that folder plus name stay near 250 characters. Example: a
    // 200-character images folder leaves 50 characters for the base.
    const int32_t keep = std::max(250 - context->imagesFolder.GetLength(), 0);
    if (base.GetLength() > keep)
        base = base.Mid(0, keep);
    // The cut's real width decides whether the page scales it to 900.
    return PictureAttributes(SavePictureUnderFreeName(cut, context, base), cut.GetWidth());
}

MString GetCaptionButtonScreenshot(MControl* owner, MCaptionButton* button, MDocumentationContext* context,
                                   const MString& prefix)
{
    if (!HasWindowPicture(context))
        return MString();
    MStyle* style = owner->GetStyle();
    // When the style shows the button as a control of its own, that control is cut from the window
    // picture like any other.
    if (MControl* shown = style ? style->GetCaptionButtonControl(button) : nullptr)
        return GetDocumentationScreenshot(shown, context, MString());

    MBitmap picture;
    {
        // Otherwise the button's content is drawn alone, in the owner's style, on a bitmap of the
        // content's extent and at least 1x1.
        MDrawerUsingStyle<MDrawerToMBitmap> drawer(owner->GetWindow(), style);
        int32_t width = 0;
        int32_t height = 0;
        GetContentExtent(button->GetContent(), drawer, width, height);
        picture.SetSize({std::max(width, 1), std::max(height, 1)});
        drawer.SetTarget(&picture);
        DrawContent(button->GetContent(), drawer, {0, 0, picture.GetWidth() - 1, picture.GetHeight() - 1});
    }
    MString base = owner->GetIdPath(56);
    base.ReplaceChar(u'/', MString());
    base = prefix + base + "_" + button->GetName();
    // Width 0 is passed, so a drawn button never gets a width attribute.
    return PictureAttributes(SavePictureUnderFreeName(picture, context, base), 0);
}

void SaveWindowScreenshot(MControl* control)
{
    // The wait cursor lasts through the capture and is cleared on success, on failure and once
    // more after the entry point returns.
    CursorOverride::SetWait();
    MEntryPointShowingMessage(
        "SaveWindowScreenshot",
        [&] {
            MString product;
            if (const MWindows* windows = MWindows::Get())
                if (const MModule* module = windows->GetModule())
                    product = module->GetName();
            product.Replace("Vantrel ", MString());
            // Screenshots go to the user's "SCREENSHOTS" folder, in a subfolder named after the
            // module without the maker's name.
            const MString folder = JoinPath(MModule::GetDataPath_User("SCREENSHOTS", false), product);
            MFile::CreatePath(folder);
            MBitmap picture;
            MWindows* windows = MWindows::Get();
            MWindowSystem* system = windows ? windows->GetWindowSystem() : nullptr;
            // A missing window system or a failed capture becomes the error message shown over the
            // control.
            if (!system || !system->GetScreenShot(control->GetWindow(), picture))
                MThrow("Window has been unexpectedly closed.");
            // With firstPlain false and 2 digits, even the first screenshot gets a number.
            const MString name = GetFreePictureName(folder, product, ".png", false, 2);
            SavePNG(picture, JoinPath(folder, name));
            CursorOverride::SetNone();
        },
        [&](const MString& message) {
            CursorOverride::SetNone();
            ShowDocumentationError(control, message);
        });
    CursorOverride::SetNone();
}
