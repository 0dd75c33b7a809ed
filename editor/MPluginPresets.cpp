/*
 * Connects the editor to a plug-in's preset manager. MPluginPresets takes the manager the plug-in
 * object already has, or makes and owns one bound to the same editor-window hook, names it if it
 * is still unnamed, and passes adding and applying presets on to it. ApplyPreset looks up the
 * preset by name with a depth-first search of the manager's preset tree.
 * WritePresetSelectorDocumentation builds a short-lived preset window over the editor for the
 * documentation, then gives the manager its own view port back.
 */
#include "editor/MPluginPresets.h"

#include "editor/MEditorWindow.h"
#include "gui/MDocumentation.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "presets/ui/MPresetWindow.h"
#include "presets/instances/MPluginPresetManager.h"
#include "presets/instances/MSpecialParameterPresets.h"

namespace {

// Depth-first and pre-order: the item is tested before its sub-items, so the first "preset" item
// of that name in document order wins. Items with other names are searched through as well. Null
// when nothing matches.
MXMLItem* PluginPresetNamed(MXMLItem& item, const MString& name)
{
    if (item.name == "preset" && item.GetAttribute("name", MString()) == name)
        return &item;
    for (int32_t i = 0; i < item.GetSubItemCount(); ++i) {
        if (MXMLItem* found = PluginPresetNamed(*item.GetSubItem(i), name))
            return found;
    }
    return nullptr;
}

MControl* PluginPresetsEditorWindow(MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    auto* window = dynamic_cast<MEditorWindow*>(plugin.GetEditor());
    // Null when no editor is open or the editor is not an MEditorWindow; the manager then has no
    // window to use.
    return window ? &window->GetRoot() : nullptr;
}

MString PluginPresetsName(const MAudioEffectPluginToAudioPluginAdapter& plugin)
{
    // An empty preset name base falls back to the plug-in's name.
    return plugin.fPresetNameBase.IsEmpty() ? plugin.fPluginName : plugin.fPresetNameBase;
}

}  // namespace

void InstallPluginPresets() noexcept
{
    InstallPluginPresetManager(&PluginPresetsEditorWindow);
    InstallSpecialParameterPresets();
}

void WritePresetSelectorDocumentation(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* editorWindow,
                                      MDocumentationContext& context)
{
    // Presets switched off count the same as having no manager; Of may also give null.
    MPluginPresetManager* presets = plugin.fPresetsEnabled ? MPluginPresetManager::Of(plugin) : nullptr;
    if (!presets)
        return;
    MPresetManagerBase& manager = presets->GetManager();
    // The window's view stands in for the manager's own only meanwhile.
    MPresetViewPort& own = manager.GetViewPort();
    {
        MPresetWindowView view(manager);
        if (MPresetWindow* window = view.CreateWindow(editorWindow))
            window->ShowSubWindowForDocumentation(&context, MString("Preset selector"), 0);
    }
    // Set back only after the view's block has closed, so the manager is not left with the
    // destroyed window view.
    manager.SetViewPort(&own);
}

MPluginPresets::MPluginPresets(MAudioEffectPluginToAudioPluginAdapter& plugin)
    : fManager(MPluginPresetManager::Of(plugin))
{
    if (!fManager) {
        // Owned here only in this case. Otherwise fManager points at the plug-in's manager, which
        // this object does not own.
        fOwn = std::make_unique<MPluginPresetManager>(plugin, &PluginPresetsEditorWindow);
        fManager = fOwn.get();
    }
    // A manager the plug-in's Initialize set up keeps its owner window.
    if (fManager->GetManager().GetName().IsEmpty())
        fManager->Setup(PluginPresetsName(plugin), nullptr);
}

MPluginPresets::~MPluginPresets() = default;

void MPluginPresets::SetOwnerWindow(MControl* window)
{
    // Keeps the manager's current name and changes only the owner window.
    fManager->Setup(fManager->GetManager().GetName(), window);
}

MPresetManagerBase& MPluginPresets::GetManager()
{
    return fManager->GetManager();
}

const MString& MPluginPresets::GetName() const
{
    return fManager->GetManager().GetName();
}

bool MPluginPresets::AddPreset(const MString& name)
{
    return fManager->GetManager().AddPreset(name);
}

bool MPluginPresets::ApplyPreset(const MString& name)
{
    MPresetManagerBase& manager = fManager->GetManager();
    MXMLItem* preset = PluginPresetNamed(manager.GetPresets(), name);
    // False without calling the manager when no preset of that name exists.
    return preset && manager.ApplyPreset(*preset, nullptr);
}
