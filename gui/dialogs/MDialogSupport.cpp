/*
 * Implements the dialog helpers: texts translated with an empty context, contents built from
 * standard icons or bitmaps, and sizes taken as fractions of a screen area. The area comes from
 * the owner's window, or otherwise from the window system's cached screen rectangle.
 */
#include "gui/dialogs/MDialogSupport.h"

#include <algorithm>

#include "core/MTranslate.h"
#include "gui/MControl.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "values/MGUIEnumerations.h"

namespace {

MRectT<int> DialogScreenArea(MControl* owner)
{
    if (owner && owner->GetWindow())
        return owner->GetWindow()->GetScreenArea();
    MWindows* windows = MWindows::Get();
    MWindowSystem* system = windows ? windows->GetWindowSystem() : nullptr;
    // Without a window system, the rectangle {0, 0, -1, -1} has zero width and height, so the
    // parts below fall back to 1.
    return system ? system->GetCachedScreenRect(nullptr) : MRectT<int>{0, 0, -1, -1};
}

}  // namespace

MString MDialogText(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

MContent MDialogIconContent(const char* icon)
{
    MContent content;
    content.Edit().SetIcon(MStdIcon::EnumFromName(icon));
    content.Edit().picturePlacement = 0; // centred: no text beside it
    return content;
}

MContent MDialogTextWithIcon(const char* text, const char* icon)
{
    return MContent(MDialogText(text), MStdIcon::EnumFromName(icon));
}

MContent MDialogBitmapContent(int32_t bitmap)
{
    MContent content;
    content.Edit().SetStdBitmap(bitmap);
    return content;
}

int32_t MDialogScreenWidthPart(MControl* owner, int32_t divisor)
{
    const MRectT<int> area = DialogScreenArea(owner);
    // Coordinates are inclusive, hence the +1: x1 0, x2 1919 and divisor 3 give 640.
    return std::max(1, (area.x2 - area.x1 + 1) / divisor);
}

int32_t MDialogScreenHeightPart(MControl* owner, int32_t divisor)
{
    const MRectT<int> area = DialogScreenArea(owner);
    return std::max(1, (area.y2 - area.y1 + 1) / divisor);
}

void MDialogSetMinimalClientHeight(MControl* control, int32_t height)
{
    control->SetMinimalClientSize({control->GetMinimalClientSize().x, height});
}
