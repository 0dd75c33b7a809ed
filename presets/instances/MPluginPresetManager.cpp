/*
 * Wraps the presets of the plug-in's complete settings. InstallPluginPresetManager registers a
 * maker that builds one MPluginPresetManager per plug-in; it owns a typed manager whose
 * current-preset record is the plug-in's own. The manager does nothing until Setup gives it a
 * name. After that it steps through presets, loads a numbered program from a named folder, and
 * mixes random settings. MixRandomSettings sets a capture target, so the load trait copies the
 * settings there instead of calling the plug-in's LoadPreset, and the target is cleared on exit.
 */
#include "presets/instances/MPluginPresetManager.h"

#include <algorithm>
#include <atomic>

#include "core/MException.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "presets/MPresetTree.h"

bool MPresetOwnerTraits<MAudioEffectPluginToAudioPluginAdapter>::SavePreset(
    MAudioEffectPluginToAudioPluginAdapter& plugin, MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    // The plug-in names the preset itself (its dialog is the presets' own).
    return plugin.SavePreset(&preset, index, parent, silent);
}

bool MPresetOwnerTraits<MAudioEffectPluginToAudioPluginAdapter>::LoadPreset(
    MAudioEffectPluginToAudioPluginAdapter& plugin, MXMLItem& settings, MControl* parent)
{
    // Of is null when the plug-in holds another kind of manager; the load then goes straight to
    // the plug-in.
    MPluginPresetManager* manager = MPluginPresetManager::Of(plugin);
    if (manager && manager->fCapture) {
        // While a capture is active, the plug-in is not touched at all: the settings are only
        // copied and flagged for MixRandomSettings to check.
        XMLNodeCopy(*manager->fCapture, settings);
        manager->fCaptured = true;
        return true;
    }
    return plugin.LoadPreset(&settings, parent);
}

namespace {

// Holds the finder set by InstallPluginPresetManager. The maker reads it once per manager, so a
// later install only affects managers made afterwards.
std::atomic<MPluginPresetManager::EditorWindowFinder> gPluginPresetEditorWindow{nullptr};

std::unique_ptr<MPluginPresetManagerLink> MakePluginPresetManager(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    return std::make_unique<MPluginPresetManager>(plugin, gPluginPresetEditorWindow.load());
}

MXMLItem* PluginPresetProgramFolder(MXMLItem& root, const MString& name)
{
    // Only direct children are searched. The first directory whose Name matches without regard to
    // case wins, and null means there is none.
    for (MXMLItem* child : root.GetSubItems())
        if (IsDirectoryElement(*child) && MString::CompareNoCase(child->GetAttribute("Name", MString()), name) == 0)
            return child;
    return nullptr;
}

}  // namespace

void InstallPluginPresetManager(MPluginPresetManager::EditorWindowFinder finder) noexcept
{
    // The finder is stored before the maker is registered, so the first manager the new maker
    // builds already sees it.
    gPluginPresetEditorWindow.store(finder);
    MSetPluginPresetManagerMaker(&MakePluginPresetManager);
}

MPluginPresetManager::MPluginPresetManager(MAudioEffectPluginToAudioPluginAdapter& plugin,
                                           EditorWindowFinder editorWindow)
    : fPlugin(plugin), fEditorWindow(editorWindow)
{
    // The record travels with the plug-in's settings and its state.
    fManager.SetCurrentPresetRecord(&plugin.fCurrentPreset);
}

MPluginPresetManager::~MPluginPresetManager() = default;

MPluginPresetManager* MPluginPresetManager::Of(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    return dynamic_cast<MPluginPresetManager*>(plugin.GetPresetManager());
}

void MPluginPresetManager::Setup(const MString& name, void* ownerWindow)
{
    fManager.Initialize(&fPlugin, name, static_cast<MControl*>(ownerWindow));
}

void MPluginPresetManager::ForgetOwnerWindow()
{
    // The name is kept, so IsSetUp stays true; only the owner window is dropped.
    fManager.Initialize(&fPlugin, fManager.GetName(), nullptr);
}

void MPluginPresetManager::LoadNeighbourPreset(int32_t step)
{
    if (!IsSetUp())
        return;
    // Without a finder, or when the finder returns null, the manager gets no window.
    fManager.LoadNeighbourPreset(fEditorWindow ? fEditorWindow(fPlugin) : nullptr, step);
}

bool MPluginPresetManager::LoadProgram(const MString& folderName, int32_t program)
{
    if (!IsSetUp())
        return false;
    // The change adds the folder only when it is missing. It returns the item it made, or null
    // when nothing was added.
    MXMLItem* folder = fManager.ChangePresets([&]() -> MXMLItem* {
        MXMLItem& root = fManager.GetPresets();
        if (PluginPresetProgramFolder(root, folderName))
            return nullptr;
        MXMLItem* made = root.AddSubItem("Directory");
        made->SetAttribute("Name", folderName);
        return made;
    });
    // Saving may have rebuilt the document: the folder is looked up again.
    folder = PluginPresetProgramFolder(fManager.GetPresets(), folderName);
    if (!folder)
        return false;
    MPresetList list;
    CollectPresetList(*folder, list, true);
    if (list.IsEmpty())
        return false;
    // The program number is clamped to the list. With 4 presets, program -3 picks index 0 and
    // program 10 picks index 3; the list is known not to be empty here.
    MXMLItem& preset = *list[std::clamp(program, int32_t(0), list.GetCount() - 1)];
    if (!fManager.ApplyPreset(preset, fEditorWindow ? fEditorWindow(fPlugin) : nullptr))
        return false;
    // The current preset is set only after a successful apply, so a failed load leaves the
    // previous one marked.
    fManager.SetCurrentPreset(preset);
    return true;
}

void MPluginPresetManager::UpdateCaptionButton()
{
    fManager.UpdateCaptionButton();
}

int32_t MPluginPresetManager::MixRandomSettings(MXMLItem& settings)
{
    if (!IsSetUp())
        return 0;
    // The guard clears fCapture on every exit, including an exception from the randomizer, so
    // later loads reach the plug-in again. fCaptured starts false for each call.
    struct CaptureScope {
        MPluginPresetManager& self;
        CaptureScope(MPluginPresetManager& s, MXMLItem& target) : self(s)
        {
            self.fCapture = &target;
            self.fCaptured = false;
        }
        ~CaptureScope() { self.fCapture = nullptr; }
    } scope(*this, settings);
    const int32_t odds = fManager.GenerateRandomSettings();
    // If the randomizer never reached the load trait, 0 is returned, even though the odds were
    // computed.
    return fCaptured ? odds : 0;
}
