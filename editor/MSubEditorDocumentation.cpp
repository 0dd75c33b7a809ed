/*
 * Writes sub-editor windows and the editor's own parts into a documentation context, but only
 * while the window manager runs in documentation mode. Each written window gets an HTML heading
 * one level below the context's current level, followed by its documentation walk. The preset
 * selector and the settings window are handed to their own writers, and each is skipped when its
 * plug-in is missing or of another kind.
 */
#include "editor/MSubEditorDocumentation.h"

#include "core/MException.h"
#include "editor/MPluginPresets.h"
#include "editor/MVantrelEditorCompanion.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/MWindows.h"
#include "io/MStream.h"
#include "io/MXMLItem.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

bool MSubEditorDocumentationWriter::IsEnabled()
{
    MWindows* windows = MWindows::Get();
    return windows && windows->IsDocumentationMode();
}

void MSubEditorDocumentationWriter::WriteSubWindow(MSubEditorWindow& window, const MString& title)
{
    // The documentation walk works on controls, so a sub-editor that is not also a control is
    // refused with an exception before anything is written.
    auto* control = dynamic_cast<MControl*>(&window);
    if (!control)
        MThrow("The sub-editor is no window.");
    control->SetCaption(title, control->GetCaptionType());
    window.Show();
    WriteHeading(title);
    // "#": every sub-editor is written, even one of a kind met before.
    ShowWindowDocumentation(control, &fContext, "#", 1);
    window.Hide();
}

void MSubEditorDocumentationWriter::WriteHeading(const MString& title)
{
    if (!fContext.output)
        return;
    // Example: a headingLevel of 2 writes "<h3>Title</h3>" with the title escaped; with no output
    // stream no heading is written.
    const MString level = MString::FromInteger(fContext.headingLevel + 1);
    fContext.output->WriteLine(MString("<h") + level + ">" + EscapeXMLText(title) + "</h" + level + ">");
}

void MSubEditorDocumentationWriter::WriteEditor(const MString& title)
{
    if (!fEditor)
        return;
    WriteHeading(title);
    // "#": the editor's own walk has documented it already.
    ShowWindowDocumentation(fEditor, &fContext, "#", 1);
}

void MSubEditorDocumentationWriter::WritePresetSelector()
{
    if (fPlugin)
        WritePresetSelectorDocumentation(*fPlugin, fEditor, fContext);
}

void MSubEditorDocumentationWriter::WriteSettingsWindow()
{
    if (auto* maker = dynamic_cast<MVantrelAudioEffectPlugin*>(fPlugin))
        MVantrelEditorCompanion::Of(*maker).DocumentSettingsWindow(&fContext);
}
