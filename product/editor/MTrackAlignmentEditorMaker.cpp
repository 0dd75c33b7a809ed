/*
 * Registers a maker with the effect that builds the track-alignment editor inside the area it is
 * handed, then shows that area.
 */
#include "product/editor/MTrackAlignmentEditorMaker.h"

#include <memory>

#include "gui/MControl.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/editor/MTrackAlignmentEditor.h"

namespace {

std::unique_ptr<MTrackAlignmentUI> MakeTrackAlignmentEditor(KestruneAudioEffectPlugin& effect, void* userArea)
{
    // The area arrives untyped and must be an MControl.
    auto* area = static_cast<MControl*>(userArea);
    auto editor = std::make_unique<MTrackAlignmentEditor>(effect, area);
    area->SetVisible(true);
    return editor;
}

}  // namespace

void MInstallTrackAlignmentEditor() noexcept
{
    KestruneAudioEffectPlugin::SetEditorPartMaker(&MakeTrackAlignmentEditor);
}
