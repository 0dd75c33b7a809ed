/*
 * Wraps an MControllerEditor window so the plug-in's sub-editor opener can place, show and hide
 * it, and passes the window's close event back through a listener that calls NotifyClosed. A
 * factory placed in front of whichever factory was installed before it makes this window for the
 * controllers kind and hands every other kind down the chain.
 */
#include "modulation/editors/MControllerEditorWindow.h"

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "modulation/editors/MControllerEditor.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

// Tells the opener when the user closed the window.
struct MControllerEditorWindow::CloseListener : MEventTarget {
    MControllerEditorWindow* owner = nullptr;
    void OnClose(MOnNotifyParams*) { owner->NotifyClosed(); }
};

MControllerEditorWindow::MControllerEditorWindow(std::unique_ptr<MControllerEditor> window)
    : fWindow(std::move(window)), fListener(std::make_unique<CloseListener>())
{
    fListener->owner = this;
    fWindow->OnClose.AddHandler(fListener.get(), &CloseListener::OnClose);
}

MControllerEditorWindow::~MControllerEditorWindow()
{
    // Resetting here destroys the window, whose close event holds the listener, while fListener
    // still exists; without it the members would go in reverse order and the listener would die
    // first.
    fWindow.reset();
}

void MControllerEditorWindow::SetOwnerWindow(MAudioPluginEditor* owner)
{
    fWindow->SetOwnerWindow(dynamic_cast<MControl*>(owner));
}

void MControllerEditorWindow::Show()
{
    fWindow->Show();
    fWindow->BringToFront();
}

void MControllerEditorWindow::Hide()
{
    fWindow->HideWindow();
}

namespace {

class MControllerEditorFactory : public MSubEditorFactory {
public:
    void SetNext(MSubEditorFactory* next) { fNext = next; }

    std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind kind,
                                                      MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t index,
                                                      int32_t slot, int32_t flag) override
    {
        if (kind != MSubEditorKind::kControllers)
            return fNext ? fNext->CreateSubEditor(kind, plugin, index, slot, flag) : nullptr;
        // Learning starts only with a slot and a non-zero flag; slot -1 with flag 1 gives a window
        // without learning, and index plays no part for this kind.
        return std::make_unique<MControllerEditorWindow>(
            std::make_unique<MControllerEditor>(plugin, slot, slot >= 0 && flag != 0));
    }

private:
    MSubEditorFactory* fNext = nullptr;
};

} // namespace

void MInstallControllerEditorFactory()
{
    static MControllerEditorFactory factory;
    MSubEditorFactory* current = MGetSubEditorFactory();
    // A second install would otherwise make the factory its own next, and any other kind would
    // then recurse without end.
    if (current == &factory)
        return;
    // The factory in place keeps the other kinds.
    factory.SetNext(current);
    MSetSubEditorFactory(&factory);
}
