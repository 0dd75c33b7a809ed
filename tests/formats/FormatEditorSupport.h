/*
 * An adapter under test drives a WindowedPlugin whose CreateEditorWindow hands out a
 * RecordingEditor sharing the plug-in's calls vector. The editor appends a word for each window
 * step it is asked to take, and the plug-in appends "shown 1" or "shown 0" before passing
 * SetEditorShown on. One list thus holds the order of editor steps and shown notifications
 * together.
 */
#pragma once

// The editor side of the format harnesses: an editor that writes down what
// an adapter asks of it, inside the plug-in object of a library that has a
// window manager, which writes down the editor-open notifications too.

#include <string>
#include <vector>

#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"

namespace format_test {

struct RecordingEditor : MAudioPluginEditor {
    explicit RecordingEditor(std::vector<std::string>& calls) : calls(calls) {}
    void SetSize(const MEditorSize&) override {}
    void Refresh() override {}
    MEditorSize GetDisplayedSize() override { return displayed; }
    void PrepareWindow() override { calls.push_back("prepare"); }
    void AttachToHostView(void* view) override
    {
        calls.push_back("attach");
        attachedTo = view;
    }
    void SnapshotWindow() override { calls.push_back("snapshot"); }
    void* GetNativeView() override
    {
        calls.push_back("view");
        // Recorded as "view" either way; with hasView false the editor answers null, as an editor
        // without a native view would.
        return hasView ? &nativeView : nullptr;
    }
    void Show() override { calls.push_back("show"); }
    void CloseWindow() override { calls.push_back("close"); }

    // Held by reference: the vector must outlive both the editor and the plug-in.
    std::vector<std::string>& calls;
    MEditorSize displayed{320, 240};
    void* attachedTo = nullptr;
    bool hasView = true;
    int nativeView = 0;
};

class WindowedPlugin : public MVantrelAudioEffectPlugin {
public:
    explicit WindowedPlugin(std::vector<std::string>& calls, bool editorHasView = true)
        : calls(calls), editorHasView(editorHasView)
    {
        const MEditorSize size{100, 100};
        Initialize("Kestrune", "Kestrune", "Kestrune", "Vantrel", &TestEffectInterface, &size);
    }
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override
    {
        // Each call replaces editor, so it points at the most recently created one.
        editor = new RecordingEditor(calls);
        editor->hasView = editorHasView;
        return editor;
    }
    void SetEditorShown(bool shown) override
    {
        // Logged before the base runs, so it precedes any editor call the base makes.
        calls.push_back(shown ? "shown 1" : "shown 0");
        MVantrelAudioEffectPlugin::SetEditorShown(shown);
    }

    std::vector<std::string>& calls;
    bool editorHasView;
    RecordingEditor* editor = nullptr;
};

}  // namespace format_test
