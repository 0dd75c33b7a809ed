/*
 * Refreshes the strip's buttons and re-resolves host parameter names, working only through the
 * interfaces supplied by the higher layers.
 */
#include "gui/controls/MMultiParameterStrip.h"

#include "gui/controls/MControlContent.h"
#include "gui/controls/MModulationCaption.h"

void UpdateMultiParameterButtons(MMultiParameterStrip& strip)
{
    const int32_t count = strip.GetMultiParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        MControlContent* button = strip.GetStripButton(i);
        if (!button)
            continue;
        const MMultiParameterFace face = strip.GetMultiParameterFace(i);
        MString caption = face.learning ? MString("REC") : face.name;
        // An empty name while not learning gives a one-based label, so index 0 becomes "M 1".
        if (caption.IsEmpty())
            caption = MString("M ") + MString::FromInteger(i + 1);
        button->SetContent(ModulationCaptionContent(caption, face.learning));
        // Switch and Trigger modes show the switch control; every other mode shows the value
        // control.
        const bool switched = face.mode == MMultiParameterFace::Switch || face.mode == MMultiParameterFace::Trigger;
        if (MControl* value = strip.GetStripValueControl(i))
            value->SetVisible(!switched);
        if (MControl* toggle = strip.GetStripSwitchControl(i))
            toggle->SetVisible(switched);
        strip.ParameterSyncAll(i);
    }
}

void UpdateDisplayName(MHostParameterReference& reference)
{
    if (!reference.plugin)
        return;
    // The key is copied first because the lookup writes the settled name back into parameterName,
    // which would otherwise also be the key it reads.
    const MString key = reference.parameterName;
    reference.parameterIndex = reference.plugin->MakeParameterDisplayName(key, reference.parameterName);
}
