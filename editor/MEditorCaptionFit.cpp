#include "editor/MEditorCaptionFit.h"

#include <algorithm>

#include "gui/MControl.h"
#include "gui/MLayout.h"
#include "graphics/MFreeTypeFont.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/styles/MTexturedStyleElements.h"

namespace {

// Space kept beside the title, as the bar keeps beside its own text.
constexpr int32_t kCaptionTitleSpare = 8;

// The title's width in the caption's font: in capitals too, as an upper-case
// style shows it; the wider serves both.
int32_t CaptionTitleWidth(MTexturedStyle& style, MControl* owner, const MString& shown)
{
    const MTexturedStyleDefinition::CaptionElement* element =
        style.GetCaptionElement(owner->GetControlType(), owner->GetCaptionType());
    if (!element)
        return 0;
    const MString title = shown.IsEmpty() ? owner->GetCaption() : shown;
    if (title.IsEmpty())
        return 0;
    MFreeTypeFont& font = style.GetStyleFont(element->captionFont);
    return std::max(font.GetTextWidth(title), font.GetTextWidth(title.ToUpper())) + kCaptionTitleSpare;
}

// Arranges nothing; widens the client area so that the control's whole
// width holds its caption bar and title.
class MCaptionFitLayout final : public MLayout {
public:
    MCaptionFitLayout(MControl* owner, const MString& title) : MLayout(owner), fTitle(title) {}

    void ComputeSize(MControl* owner, MLayoutSizes& sizes, const SizeComputer&) override
    {
        auto* style = dynamic_cast<MTexturedStyle*>(owner->GetStyle());
        MControl* caption = style ? style->GetCaptionPanel(owner) : nullptr;
        if (!caption || !caption->IsVisible())
            return;
        // The bar sits inside the caption's side borders, whatever the width;
        // its own minimal width counts its buttons, the title beside them.
        const MRectT<int> place = style->GetCaptionPanelRect(owner);
        const int32_t borders = place.x1 + (owner->GetCurrentSize().x - 1 - place.x2);
        const int32_t needed = caption->GetMinimalSize().x + CaptionTitleWidth(*style, owner, fTitle) + std::max(0, borders);
        sizes.clientWidth = std::max(sizes.clientWidth, needed - sizes.width);
    }

private:
    MString fTitle;
};

}  // namespace

void MFitEditorToCaption(MControl& editor, const MString& title)
{
    new MCaptionFitLayout(&editor, title);
}
