#pragma once
// An instance of the linked test plug-in with its main editor open on the
// offscreen window system, for tests of the editors Kestrune hides. Keep a
// gui_test::TestWindows alive around it (tests/support/gui/TestWindows.h).

#include <functional>
#include <memory>

#include "editor/MEditorWindow.h"
#include "gui/MCaptionButton.h"
#include "tests/testplugin/TestrunePlugin.h"

namespace testrune {

class EditorSession {
public:
    EditorSession() = default;
    ~EditorSession() { Close(); }
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    // A new instance of the configuration, prepared at 48 kHz (adjust sees
    // the plug-in object first), with its editor open. False, and a test
    // failure, when any step fails.
    bool Open(const Configuration& configuration,
              const std::function<void(MVantrelAudioEffectPlugin&)>& adjust = nullptr)
    {
        Close();
        ScopedConfiguration environment(configuration);
        fFactory = TestruneLinkedFactory();
        fInstance = std::make_unique<Instance>(fFactory, fHost);
        plugin = fInstance->IsMade() ? fInstance->GetPlugin() : nullptr;
        if (!plugin) {
            ADD_FAILURE() << "no test plug-in instance";
            return false;
        }
        if (adjust)
            adjust(*plugin);
        if (fInstance->Activate(48000.0) != kResultOk || !plugin->CreateEditor()) {
            ADD_FAILURE() << "the test plug-in's editor did not open";
            return false;
        }
        window = dynamic_cast<MEditorWindow*>(plugin->GetEditor());
        if (!window)
            ADD_FAILURE() << "the test plug-in's editor is no main editor window";
        return window != nullptr;
    }
    void Close()
    {
        if (plugin && plugin->GetEditor())
            plugin->DestroyEditor();
        fInstance.reset();
        if (fFactory)
            fFactory->release();
        fFactory = nullptr;
        plugin = nullptr;
        window = nullptr;
    }

    // The open instance as the host holds it; null before Open.
    Instance* GetInstance() const noexcept { return fInstance.get(); }

    MVantrelAudioEffectPlugin* plugin = nullptr;
    MEditorWindow* window = nullptr;

private:
    Vst3Test::HostApplication fHost;
    IPluginFactory* fFactory = nullptr;
    std::unique_ptr<Instance> fInstance;
};

// The first control with the id in the tree under parent, or null.
inline MControl* FindControl(MControl& parent, const char* id)
{
    for (int32_t i = 0; i < parent.GetChildCount(); ++i) {
        MControl* child = parent.GetChild(i);
        if (ToUTF8(child->GetId()) == id)
            return child;
        if (MControl* found = FindControl(*child, id))
            return found;
    }
    return nullptr;
}

// The window's caption button of that name, or null.
inline MCaptionButton* FindCaptionButton(MControl& window, const char* name)
{
    for (int32_t i = 0; i < window.GetCaptionButtonCount(); ++i)
        if (ToUTF8(window.GetCaptionButton(i)->GetName()) == name)
            return window.GetCaptionButton(i);
    return nullptr;
}

}  // namespace testrune
