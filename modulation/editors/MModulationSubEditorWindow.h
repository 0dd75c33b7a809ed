#pragma once
// The window of a modulation object as the bridge's opener sees it, and the
// factory that makes it for one kind and passes every other kind on to the
// factory installed before it. Window is the editor class, made from
// (index, object, plug-in); Objects gives the engine's list of the objects.

#include <memory>

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MSubEditors.h"

template <class Window>
class MModulationSubEditorWindow : public MSubEditorWindow, public MEventTarget {
public:
    explicit MModulationSubEditorWindow(std::unique_ptr<Window> window) : fWindow(std::move(window))
    {
        fWindow->OnClose.AddHandler(this, &MModulationSubEditorWindow::OnClosed);
    }
    void SetOwnerWindow(MAudioPluginEditor* owner) override
    {
        fWindow->SetOwnerWindow(dynamic_cast<MControl*>(owner));
    }
    void Show() override
    {
        fWindow->Show();
        fWindow->BringToFront();
    }
    void Hide() override { fWindow->CloseWindow(); }
    // Windows whose object refers to their views hand them over.
    void AttachViews() override
    {
        if constexpr (requires(Window& window) { window.AttachViews(true); })
            fWindow->AttachViews(true);
    }
    void DetachViews() override
    {
        if constexpr (requires(Window& window) { window.AttachViews(false); })
            fWindow->AttachViews(false);
    }
    Window& GetEditor() const { return *fWindow; }

private:
    void OnClosed(MOnNotifyParams*) { NotifyClosed(); }

    std::unique_ptr<Window> fWindow;
};

template <class Window, MSubEditorKind Kind, auto Objects>
class MModulationSubEditorFactory : public MSubEditorFactory {
public:
    std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind kind,
                                                      MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t index,
                                                      int32_t slot, int32_t flag) override
    {
        if (kind != Kind)
            return next ? next->CreateSubEditor(kind, plugin, index, slot, flag) : nullptr;
        auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
        if (!engine || index < 0 || index >= (engine->*Objects).GetCount())
            return nullptr;
        auto window = std::make_unique<Window>(index, *(engine->*Objects)[index], plugin);
        window->SetAttachmentValue(0, index);
        return std::make_unique<MModulationSubEditorWindow<Window>>(std::move(window));
    }
    // Installs the factory once, in front of the one installed before.
    void Install() noexcept
    {
        MSubEditorFactory* current = MGetSubEditorFactory();
        if (current == this)
            return;
        next = current;
        MSetSubEditorFactory(this);
    }

    MSubEditorFactory* next = nullptr;
};
