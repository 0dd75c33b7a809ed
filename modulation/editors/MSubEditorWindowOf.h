#pragma once
// A floating editor window as the bridge's opener sees it: the opener shows,
// hides and owns it through this wrapper, and the window's close box tells
// the opener that it is no longer open. Main thread.

#include <memory>

#include "gui/MControl.h"
#include "plugin/MSubEditors.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MAudioPluginEditor;

template <class Window>
class MSubEditorWindowOf : public MSubEditorWindow, public MEventTarget {
public:
    explicit MSubEditorWindowOf(std::unique_ptr<Window> window) : fWindow(std::move(window))
    {
        fWindow->OnClose.AddHandler(this, &MSubEditorWindowOf::OnClosed);
    }
    void SetOwnerWindow(MAudioPluginEditor* owner) override
    {
        fWindow->SetOwnerWindow(dynamic_cast<MControl*>(owner));
    }
    void Show() override
    {
        fWindow->Show();
        fWindow->BringToFront();
        OnShown();
    }
    void Hide() override
    {
        OnHidden();
        fWindow->CloseWindow();
    }
    Window& GetEditor() const { return *fWindow; }

protected:
    // What a window does beyond being shown and hidden.
    virtual void OnShown() {}
    virtual void OnHidden() {}

private:
    void OnClosed(MOnNotifyParams*)
    {
        OnHidden();
        NotifyClosed();
    }

    std::unique_ptr<Window> fWindow;
};

// The factory of one kind of window; every other kind goes to the factory
// that was installed before it.
class MChainedSubEditorFactory : public MSubEditorFactory {
public:
    explicit MChainedSubEditorFactory(MSubEditorKind kind) : fKind(kind) {}
    std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind kind,
                                                      MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t index,
                                                      int32_t slot, int32_t flag) override
    {
        if (kind != fKind)
            return fNext ? fNext->CreateSubEditor(kind, plugin, index, slot, flag) : nullptr;
        return Make(plugin, index);
    }
    // Puts this factory in front of the installed one, once.
    void Install() noexcept
    {
        MSubEditorFactory* current = MGetSubEditorFactory();
        if (current == this)
            return;
        fNext = current;
        MSetSubEditorFactory(this);
    }

protected:
    // The window of the kind, or null when the plug-in has no owner for it.
    virtual std::unique_ptr<MSubEditorWindow> Make(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t index) = 0;

private:
    MSubEditorKind fKind;
    MSubEditorFactory* fNext = nullptr;
};
