/*
 * Hooks documentation generation onto a button. The function creates a handler object, gives it to
 * the button as an owned attachment, and subscribes it to the button's OnGenerateDoc event. On
 * each documentation request, the handler builds a fresh settings window for the container under
 * the meters panel, shows it, and writes its documentation into the request's context. The
 * unique_ptr deletes the window when the handler returns.
 */
#include "meters/MMetersTimeGraphSettingsDocumentation.h"

#include <memory>

#include "core/MEvent.h"
#include "core/MException.h"
#include "gui/MDocumentation.h"
#include "gui/controls/MButton.h"
#include "meters/MMetersContainer.h"
#include "meters/MMetersTimeGraphSettings.h"

namespace {

// "TSdc": the button's attachment that writes the page.
constexpr uint32_t kTimeGraphSettingsDocumentationTag = 0x54536463;

class TimeGraphSettingsDocumenter final : public MEventTarget {
public:
    explicit TimeGraphSettingsDocumenter(::MMeters::MMeters& container) : fContainer(container) {}

    void OnGenerateDoc(MOnItemParams<MDocumentationContext*>* params)
    {
        // Without a documentation context there is nowhere to write, so no window is built.
        if (!params || !params->item)
            return;
        auto window = std::make_unique<MMetersTimeGraphSettings>(fContainer.GetMetersPanel(), fContainer);
        window->Show();
        ShowWindowDocumentation(window.get(), params->item, MString(), 1);
    }

private:
    ::MMeters::MMeters& fContainer;
};

}  // namespace

void MAttachTimeGraphSettingsDocumentation(MButton& button, ::MMeters::MMeters& container)
{
    auto* documenter = new TimeGraphSettingsDocumenter(container);
    // The button owns the documenter from the call on, also when it refuses it.
    if (!button.SetAttachment(kTimeGraphSettingsDocumentationTag, documenter, true))
        return;
    button.OnGenerateDoc.AddHandler(documenter, &TimeGraphSettingsDocumenter::OnGenerateDoc);
}
