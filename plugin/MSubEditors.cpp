/*
 * Keeps one floating editor window per modulator and per multi-parameter, plus one for the
 * arpeggiator and one for the controllers, and opens, toggles, reuses and releases them for the
 * bridge. Each slot owns its window in `kept` and points at it through `open` while it is shown. A
 * window reports its closing through the listener set when its slot adopts it; that clears `open`
 * and detaches the views but keeps the window for the next opening. Windows come only from the
 * factory registered for the process, so without one nothing opens. Documentation generation opens
 * each available window, writes it, then releases it.
 */
#include "plugin/MSubEditors.h"

#include "core/MException.h"
#include "io/MModule.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MAutomationAdapter.h"

namespace {

// Not owned; while null no sub-editor window can be created.
MSubEditorFactory* gSubEditorFactory = nullptr;

}  // namespace

void MSetSubEditorFactory(MSubEditorFactory* factory) noexcept
{
    gSubEditorFactory = factory;
}

MSubEditorFactory* MGetSubEditorFactory() noexcept
{
    return gSubEditorFactory;
}

// After its slot released the window the listener is null, so a late close reaches nothing.
void MSubEditorWindow::NotifyClosed()
{
    if (fListener)
        fListener->OnWindowClosed(*this);
}

// --- The windows' slots ------------------------------------------------------------------------

MSubEditors::~MSubEditors()
{
    ReleaseAll();
}

// Modulator and multi-parameter slots are looked up by index and give null outside the vector
// (index 3 with three slots gives null). The arpeggiator and controllers have one slot each and
// ignore the index.
MSubEditors::Slot* MSubEditors::Find(MSubEditorKind kind, int32_t index)
{
    auto at = [index](std::vector<Slot>& slots) -> Slot* {
        return index >= 0 && index < static_cast<int32_t>(slots.size()) ? &slots[static_cast<size_t>(index)]
                                                                          : nullptr;
    };
    switch (kind) {
    case MSubEditorKind::kModulator:
        return at(fModulators);
    case MSubEditorKind::kMultiParameter:
        return at(fMultiParameters);
    case MSubEditorKind::kArpeggiator:
        return &fArpeggiator;
    case MSubEditorKind::kControllers:
        return &fControllers;
    }
    return nullptr;
}

// Slots only grow: a smaller count keeps every existing slot and its window (four slots and a
// count of 2 still leave four).
void MSubEditors::Reserve(int32_t modulators, int32_t multiParameters)
{
    if (modulators > static_cast<int32_t>(fModulators.size()))
        fModulators.resize(static_cast<size_t>(modulators));
    if (multiParameters > static_cast<int32_t>(fMultiParameters.size()))
        fMultiParameters.resize(static_cast<size_t>(multiParameters));
}

void MSubEditors::Release(Slot& slot)
{
    // `open` is cleared before the kept window is destroyed, so the slot never points at a freed
    // window.
    slot.open = nullptr;
    if (slot.kept) {
        // A window that reports its closing while it goes finds no listener.
        slot.kept->fListener = nullptr;
        slot.kept->DetachViews();
        slot.kept.reset();
    }
}

void MSubEditors::ReleaseAll()
{
    for (Slot& slot : fModulators)
        Release(slot);
    for (Slot& slot : fMultiParameters)
        Release(slot);
    Release(fControllers);
    Release(fArpeggiator);
}

// Any window already in the slot is released first. The new window learns its kind and index so
// that OnWindowClosed can find this slot again through Find.
void MSubEditors::Adopt(Slot& slot, std::unique_ptr<MSubEditorWindow> window, MSubEditorKind kind, int32_t index)
{
    Release(slot);
    window->fKind = kind;
    window->fIndex = index;
    window->fListener = this;
    slot.kept = std::move(window);
}

void MSubEditors::OnWindowClosed(MSubEditorWindow& window)
{
    if (Slot* slot = Find(window.GetKind(), window.GetIndex())) {
        // Only the shown window of the slot counts; a window that is not shown, or that belongs to
        // another slot, changes nothing. The window stays kept either way.
        if (slot->open == &window) {
            slot->open = nullptr;
            window.DetachViews();
        }
    }
}

// --- The bridge's openers --------------------------------------------------------------------------

MSubEditorWindow* MAudioEffectPluginToAudioPluginAdapter::OpenSubEditor(MSubEditorKind kind, int32_t index,
                                                                       int32_t slotToShow, int32_t flag,
                                                                       bool toggle, bool alwaysNew)
{
    // Slots grow to the current counts before the lookup, so an index added since the last opening
    // finds a slot.
    if (MModulationObjects* objects = GetModulationObjects())
        fSubEditors.Reserve(objects->GetModulatorCount(), objects->GetMultiParameterCount());
    MSubEditors::Slot* slot = fSubEditors.Find(kind, index);
    if (!slot)
        return nullptr;
    // Toggling a shown window hides it and returns null; the window stays kept and is reused on
    // the next opening.
    if (toggle && slot->open) {
        MSubEditorWindow* window = slot->open;
        slot->open = nullptr;
        window->Hide();
        return nullptr;
    }
    // A window is built when none is kept, or, with alwaysNew, when the kept one is not shown. A
    // shown window is reused even with alwaysNew.
    if (!slot->kept || (alwaysNew && !slot->open)) {
        MSubEditorFactory* factory = MGetSubEditorFactory();
        if (!factory)
            return nullptr;
        std::unique_ptr<MSubEditorWindow> window = factory->CreateSubEditor(kind, *this, index, slotToShow, flag);
        if (!window)
            return nullptr;
        fSubEditors.Adopt(*slot, std::move(window), kind, index);
    }
    // Views are attached on every showing because a closing detached them. The owner is whatever
    // editor is current now.
    slot->open = slot->kept.get();
    slot->open->AttachViews();
    slot->open->SetOwnerWindow(GetEditor());
    slot->open->Show();
    return slot->open;
}

// Every adapter, with null entries skipped, reconnects its editor; the LFO and arpeggiator openers
// call this after a window opens.
void MAudioEffectPluginToAudioPluginAdapter::AttachEditorToAllParameters()
{
    MAudioPluginParameters& adapters = GetAutomationAdapters();
    for (int32_t i = 0; i < adapters.GetAdapterCount(); ++i) {
        if (MAutomationAdapter* adapter = adapters.GetAdapterAt(i))
            adapter->AttachEditor();
    }
}

MSubEditorWindow* MAudioEffectPluginToAudioPluginAdapter::OpenLFOEditor(int32_t index, bool toggle)
{
    return MEntryPoint<MSubEditorWindow*>(
        "LFOEditor",
        [&]() -> MSubEditorWindow* {
            MModulationObjects* objects = GetModulationObjects();
            if (!objects || index < 0 || index >= objects->GetModulatorCount())
                return nullptr;
            // A modulator that is learning stops learning instead of opening a window, and null is
            // returned.
            if (objects->IsModulatorLearning(index)) {
                objects->EndModulatorLearning(index);
                return nullptr;
            }
            MSubEditorWindow* window = OpenSubEditor(MSubEditorKind::kModulator, index, -1, 0, toggle, false);
            if (window)
                AttachEditorToAllParameters();
            return window;
        },
        nullptr);
}

MSubEditorWindow* MAudioEffectPluginToAudioPluginAdapter::OpenArpEditor(bool toggle)
{
    return MEntryPoint<MSubEditorWindow*>(
        "ArpEditor",
        [&]() -> MSubEditorWindow* {
            MModulationObjects* objects = GetModulationObjects();
            if (!objects || !objects->HasArpeggiator())
                return nullptr;
            MSubEditorWindow* window = OpenSubEditor(MSubEditorKind::kArpeggiator, 0, -1, 0, toggle, false);
            if (window)
                AttachEditorToAllParameters();
            return window;
        },
        nullptr);
}

MSubEditorWindow* MAudioEffectPluginToAudioPluginAdapter::OpenMultiParameterEditor(int32_t index, bool toggle)
{
    return MEntryPoint<MSubEditorWindow*>(
        "MultiParameterEditor",
        [&]() -> MSubEditorWindow* {
            MModulationObjects* objects = GetModulationObjects();
            if (!objects || index < 0 || index >= objects->GetMultiParameterCount())
                return nullptr;
            if (objects->IsMultiParameterLearning(index)) {
                objects->EndMultiParameterLearning(index);
                return nullptr;
            }
            // While the multi-parameter settings lock is set, no multi-parameter window opens.
            if (fSubEditors.multiParameterSettingsLock)
                return nullptr;
            return OpenSubEditor(MSubEditorKind::kMultiParameter, index, -1, 0, toggle, false);
        },
        nullptr);
}

MSubEditorWindow* MAudioEffectPluginToAudioPluginAdapter::OpenControllerEditor(int32_t slot, int32_t flag,
                                                                              bool toggle)
{
    return MEntryPoint<MSubEditorWindow*>(
        "LFOEditor",
        [&]() -> MSubEditorWindow* {
            // With alwaysNew a kept but hidden window is replaced, so slotToShow and flag reach
            // the factory again.
            if (!GetModulationObjects())
                return nullptr;
            // A closed window is made anew, so that it shows the slot asked for.
            return OpenSubEditor(MSubEditorKind::kControllers, 0, slot, flag, toggle, true);
        },
        nullptr);
}

void MAudioEffectPluginToAudioPluginAdapter::CloseSubEditors()
{
    fSubEditors.ReleaseAll();
}

void MAudioEffectPluginToAudioPluginAdapter::OnEditorResetState()
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnEditorResetState", [&] {
        MAudioPluginEditor* editor = GetEditor();
        // Runs only in documentation mode with easy mode on, and not while a documentation step
        // writes the editor.
        if (!editor || !editor->IsDocumentationMode() || !fActivePresets.easyMode || fDocumentationStepRunning)
            return;
        // The help is saved once, so a repeated reset does not append the active-presets text a
        // second time.
        if (!fEditorHelpSaved) {
            fSavedEditorHelp = editor->GetHelp();
            fEditorHelpSaved = true;
            editor->SetHelp(fSavedEditorHelp + "<p><p>" +
                            MModule::LoadDocumentation(MGetModule(), MString("F_ActivePresets")));
        }
        SetEditMode(false);
        editor->SetUseParentHelp(false);
    });
}

void MAudioEffectPluginToAudioPluginAdapter::OnEditorDocumentation(void* arguments)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::OnEditorDocumentation", [&] {
        MAudioPluginEditor* editor = GetEditor();
        // The editor written once more walks to this hook again.
        if (!editor || !editor->IsDocumentationMode() || fDocumentationStepRunning)
            return;
        std::unique_ptr<MSubEditorDocumentation> documentation = editor->GetDocumentation(arguments);
        if (!documentation)
            return;
        // In easy mode the editor is written in edit mode with the edit-mode help. The earlier
        // help is put back both after the write and when it throws.
        if (fActivePresets.easyMode) {
            const MString help = fEditorHelpSaved ? fSavedEditorHelp : editor->GetHelp();
            SetEditMode(true);
            editor->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_EditMode")));
            struct StepMark {
                bool& running;
                ~StepMark() { running = false; }
            };
            fDocumentationStepRunning = true;
            // The mark clears the running flag on every exit from this block, the exception path
            // included.
            StepMark mark{fDocumentationStepRunning};
            try {
                documentation->WriteEditor(MString("Edit mode"));
            } catch (...) {
                editor->SetHelp(help);
                throw;
            }
            editor->SetHelp(help);
        }
        // Cleared so that the next reset state saves the editor's help anew.
        fEditorHelpSaved = false;
        documentation->WritePresetSelector();
        GenerateEditorsDocumentation(*documentation);
    });
}

void MAudioEffectPluginToAudioPluginAdapter::GenerateEditorsDocumentation(MSubEditorDocumentation& documentation)
{
    if (!documentation.IsEnabled())
        return;
    MModulationObjects* objects = GetModulationObjects();
    if (!objects)
        return;
    // A window that does not open throws the given text. Each written window's slot is released
    // afterwards, so documentation leaves no window kept.
    auto write = [&](MSubEditorWindow* window, MSubEditorKind kind, const char* missing, const char* title) {
        if (!window)
            MThrow(missing);
        documentation.WriteSubWindow(*window, title);
        if (MSubEditors::Slot* slot = fSubEditors.Find(kind, window->GetIndex()))
            MSubEditors::Release(*slot);
    };
    if (objects->GetModulatorCount() > 0)
        write(OpenLFOEditor(0, false), MSubEditorKind::kModulator, "LFO editor not available.", "Plugin LFO editor");
    if (objects->HasArpeggiator())
        write(OpenArpEditor(false), MSubEditorKind::kArpeggiator, "ARP editor not available.",
              "Plugin arpeggiator editor");
    if (objects->GetMultiParameterCount() > 0)
        write(OpenMultiParameterEditor(0, false), MSubEditorKind::kMultiParameter,
              "MultiParameter editor not available.", "Plugin MultiParameter editor");
    // Slot -1 and flag 0 are passed to the controllers window, which is always built anew when it
    // is not shown.
    if (objects->GetControllerSlotCount() > 0)
        write(OpenControllerEditor(-1, 0, false), MSubEditorKind::kControllers, "MIDI editor not available.",
              "Plugin MIDI editor");
}

void MAudioEffectPluginToAudioPluginAdapter::ForgetEditorControls()
{
    // The sub-editor windows are released together with the editor's references.
    fEditorReferences.Clear();
    // The floating windows go with the editor; the next opening builds them
    // anew.
    fSubEditors.ReleaseAll();
}

bool MAudioEffectPluginToAudioPluginAdapter::ReportParameterGroup(int32_t effectIndex)
{
    // The static map is searched first, so an index found in both maps reports only the static
    // group. Without a group nothing is sent and false is returned.
    MAutomationAdapter* group = fStaticMap.Find(effectIndex);
    if (!group)
        group = fDynamicMap.Find(effectIndex);
    if (!group)
        return false;
    group->SendAllAutomation();
    return true;
}
