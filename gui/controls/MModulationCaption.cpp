/*
 * Turns text into a caption content with the caption layout flags, and switches to the bold font
 * only while the object is learning.
 */
#include "gui/controls/MModulationCaption.h"

namespace {

constexpr uint8_t kModulationCaptionFormat = 24;
constexpr int32_t kModulationLearningFont = 1; // bold

}  // namespace

MContent ModulationCaptionContent(const MString& text, bool learning)
{
    MContent content = MContent::FromText(text);
    content.SetTextLayoutFlags(kModulationCaptionFormat);
    if (learning)
        content.Edit().fontId = kModulationLearningFont;
    return content;
}
