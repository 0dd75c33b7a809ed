#include "editor/MSubEditorDocumentation.h"

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/MWindows.h"
#include "io/MStream.h"
#include "io/MXMLItem.h"

bool MSubEditorDocumentationWriter::IsEnabled()
{
    MWindows* windows = MWindows::Get();
    return windows && windows->IsDocumentationMode();
}

void MSubEditorDocumentationWriter::WriteSubWindow(MSubEditorWindow& window, const MString& title)
{
    auto* control = dynamic_cast<MControl*>(&window);
    if (!control)
        MThrow("The sub-editor is no window.");
    control->SetCaption(title, control->GetCaptionType());
    window.Show();
    if (fContext.output) {
        const MString level = MString::FromInteger(fContext.headingLevel + 1);
        fContext.output->WriteLine(MString("<h") + level + ">" + EscapeXMLText(title) + "</h" + level + ">");
    }
    // "#": every sub-editor is written, even one of a kind met before.
    ShowWindowDocumentation(control, &fContext, "#", 1);
    window.Hide();
}
