/*
 * Runs the easy mode of the effect-plugin adapter, where a list of named settings and the plugin's
 * named multiparameters replace the full editor. A presets.active file is parsed into entries.
 * LoadActivePreset feeds one entry's compressed settings to StoreSettings, and a folder of preset
 * files can be loaded the same way through a categorizer. RebuildUserControls swaps between the
 * edit view and controls laid out by MPlanUserControls, with the editor size kept for each mode.
 * StoreActivePresets keeps the mode and the current name inside the plugin's stored settings.
 */
#include "plugin/MActivePresets.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "io/MFile.h"
#include "io/MFileStream.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MPluginPresetManagerLink.h"
#include "plugin/MAudioPluginAdapter.h"

const char* const kNoEditorText =
    "<l1>No editor available</l1><p><p>There are no named multiparameters, therefore there are no controls "
    "here.<p><p>Select an active preset, or switch to the edit mode and define some multiparameters.";

namespace {

// Null until MSetNewPresetDialog is called; while it is null, SavePreset keeps the proposed name
// without asking.
MNewPresetDialog gNewPresetDialog = nullptr;

bool ActivePresetsSameName(const MString& a, const MString& b)
{
    // Case is ignored both when presets are looked up by name and when control groups are told
    // apart.
    return MString::CompareNoCase(a, b) == 0;
}

// Clears the editor window's laid-out flag for a scope, so that control
// changes do not each re-lay out the window.
class ActivePresetsLayoutPause {
public:
    explicit ActivePresetsLayoutPause(MAudioPluginEditor* editor) : fEditor(editor)
    {
        if (fEditor)
            fWasLaidOut = fEditor->SetLaidOut(false);
    }
    ~ActivePresetsLayoutPause()
    {
        if (fEditor)
            fEditor->SetLaidOut(fWasLaidOut);
    }
    ActivePresetsLayoutPause(const ActivePresetsLayoutPause&) = delete;
    ActivePresetsLayoutPause& operator=(const ActivePresetsLayoutPause&) = delete;

private:
    MAudioPluginEditor* fEditor;
    bool fWasLaidOut = true;
};

// The folder file's element, read the categorizer's way; false, with nothing
// read, when the file is missing or is a folder.
bool ActivePresetsReadFile(const MCategorizer& categorizer, const MString& name, MXMLItem& element)
{
    const MString& folder = categorizer.GetFolder();
    if (folder.IsEmpty())
        return false;
    const MString path = MFile::MakePath(folder, name);
    if (!MFile::Exists(path) || MFile::IsDirectory(path))
        return false;
    // True once the path names a file, whatever LoadItem put into the element.
    categorizer.LoadItem(name, element);
    return true;
}

}  // namespace

void MSetNewPresetDialog(MNewPresetDialog dialog) noexcept
{
    gNewPresetDialog = dialog;
}

MNewPresetDialog MGetNewPresetDialog() noexcept
{
    return gNewPresetDialog;
}

// --- The file ----------------------------------------------------------------------------

void MParseActivePresets(const MXMLItem& root, std::vector<MActivePresetEntry>& entries)
{
    // The presets are gathered into a local vector, so entries is replaced in one step at the end.
    std::vector<MActivePresetEntry> parsed;
    // The root's NamePrefix goes in front of every Name: "Pad " and "Warm" give "Pad Warm".
    // Missing attributes give empty strings, and each element's text holds that preset's settings.
    const MString prefix = root.GetAttribute("NamePrefix", MString());
    MXMLItemIterator presets(&root, "preset");
    while (const MXMLItem* preset = presets.Next())
        parsed.push_back({prefix + preset->GetAttribute("Name", MString()), preset->text});
    entries = std::move(parsed);
}

void MParseActivePresets(MStream& stream, std::vector<MActivePresetEntry>& entries)
{
    MXMLItem root;
    // XML that cannot be read throws before entries is touched.
    if (!root.Load(stream))
        MThrow("The active presets file holds no XML.", MException::kStreamData);
    MParseActivePresets(root, entries);
}

bool MIsActivePresetFileName(const MString& name)
{
    // Accepts only a single path component, so MakePath joins it inside the folder.
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (int32_t i = 0; i < name.GetLength(); ++i) {
        const char16_t unit = name[i];
        if (unit == u'/' || unit == u'\\' || unit == 0)
            return false;
    }
    return true;
}

int32_t MActivePresets::FindEntry(const MString& name) const
{
    // The first match wins, so of two entries whose names differ only in case, the later one can
    // never be found.
    for (size_t i = 0; i < entries.size(); ++i) {
        if (ActivePresetsSameName(entries[i].name, name))
            return static_cast<int32_t>(i);
    }
    return -1;
}

// --- The easy mode's plan --------------------------------------------------------------------

bool MIsNamedMultiParameter(const MString& name)
{
    // An empty name or one that starts with '*' stays out of the generated controls and is not
    // reset by StoreActivePresetSettings.
    return !name.IsEmpty() && name[0] != u'*';
}

int32_t MUserControlPlan::GetControlCount() const
{
    int32_t count = 0;
    for (const Group& group : groups) {
        for (const Row& row : group.rows)
            count += static_cast<int32_t>(row.controls.size());
    }
    return count;
}

MUserControlPlan MPlanUserControls(const std::vector<MMultiParameterFace>& faces)
{
    std::vector<int32_t> named;
    for (size_t i = 0; i < faces.size(); ++i) {
        if (MIsNamedMultiParameter(faces[i].name))
            named.push_back(static_cast<int32_t>(i));
    }
    // A stable sort keeps the faces of one group in their original order, so sameRow still refers
    // to the face just before.
    std::stable_sort(named.begin(), named.end(), [&faces](int32_t a, int32_t b) {
        return MString::CompareNoCase(faces[a].group, faces[b].group) < 0;
    });

    MUserControlPlan plan;
    MString currentGroup;
    for (size_t n = 0; n < named.size(); ++n) {
        const MMultiParameterFace& face = faces[named[n]];
        bool newRow = true;
        // A face starts a new group, with a caption and a spacer when controls come before it,
        // whenever its group name differs from the last one. The first face of a group always
        // opens a row.
        if (!ActivePresetsSameName(face.group, currentGroup)) {
            MUserControlPlan::Group group;
            group.caption = face.group;
            group.spacerBefore = n > 0;
            plan.groups.push_back(std::move(group));
            currentGroup = face.group;
        } else if (plan.groups.empty()) {
            // Controls before any named group sit in the container itself.
            MUserControlPlan::Group group;
            group.panel = false;
            plan.groups.push_back(std::move(group));
        } else {
            const MUserControlPlan::Row& row = plan.groups.back().rows.back();
            // A face joins the last row only if it asks for sameRow and that row has fewer than
            // kMaxRowLength controls; otherwise it opens a new row.
            newRow = !(face.sameRow && static_cast<int32_t>(row.controls.size()) < MUserControlPlan::kMaxRowLength);
        }
        std::vector<MUserControlPlan::Row>& rows = plan.groups.back().rows;
        if (newRow)
            rows.emplace_back();
        // Each control keeps the face's index into faces together with a copy of the face.
        rows.back().controls.push_back({named[n], face});
    }
    return plan;
}

// --- The bridge's operations ------------------------------------------------------------------

MModulationObjects* MAudioEffectPluginToAudioPluginAdapter::GetModulationObjects() const
{
    // Without a modulation engine there are no multiparameters, and SetUpActivePresets then turns
    // easy mode off.
    return fModulationEngine ? fModulationEngine->GetObjects() : nullptr;
}

MString MAudioEffectPluginToAudioPluginAdapter::GetActivePresetsPath() const
{
    return MModule::GetDataPath_File_Global(MGetModule(), fPluginName + "presets.active", false);
}

void MAudioEffectPluginToAudioPluginAdapter::SetUpActivePresets()
{
    MActivePresets& active = fActivePresets;
    // 255 is neither view's mode, so the next RebuildUserControls counts as a mode change and
    // stores and applies the sizes.
    active.appliedEditMode = 255;
    active.easyMode = GetModulationObjects() != nullptr;
    if (!active.easyMode)
        return;
    // Fresh means no default settings have been loaded yet; unless easy mode comes first, the
    // plugin then opens in edit mode with no preset chosen.
    const bool fresh = !fDefaultSettingsLoaded;
    if (fresh && !active.easyModeFirst) {
        active.editMode = true;
        active.currentIndex = -1;
    }
    // A zero size tells ApplyEditorSize to leave the easy view at the size its layout gives.
    fEditorSizeEasy = MEditorSize{0, 0};
    if (fEditorReferences.userControls)
        fEditorReferences.userControls->ClearMultiParameterControls();
    // Without the file form, easy mode stays on with whatever entries are already there.
    if (!active.fileForm)
        return;
    const MString path = GetActivePresetsPath();
    if (!MFile::Exists(path)) {
        active.easyMode = false;
        return;
    }
    // A file that cannot be read counts as none: the full editor stays.
    active.easyMode = MEntryPoint<bool>(
        "MAudioEffectPluginToAudioPluginAdapter::SetUpActivePresets",
        [&] {
            MFileStream stream(path, MFileStream::kRead);
            MParseActivePresets(stream, active.entries);
            return true;
        },
        false);
    if (!active.easyMode)
        return;
    // A fresh start with entries loads the first one, which also leaves edit mode.
    if (fresh && !active.entries.empty()) {
        active.currentIndex = 0;
        LoadActivePreset();
    }
}

void MAudioEffectPluginToAudioPluginAdapter::LoadActivePreset()
{
    MEntryPoint("LoadActivePreset", [&] {
        MActivePresets& active = fActivePresets;
        // An index outside the list (none chosen, or a list that shrank)
        // loads nothing.
        if (!active.easyMode || !active.IsValidIndex(active.currentIndex))
            return;
        const int32_t index = active.currentIndex;
        // The index and entry are copied before StoreSettings runs and the index is written back
        // afterwards, so nothing that load does to currentIndex or entries changes which preset
        // counts as chosen.
        const MActivePresetEntry entry = active.entries[static_cast<size_t>(index)];
        MMemoryStream stream;
        stream.WriteString(entry.settings);
        // The stream is rewound so that LoadCompressed reads the text from its start.
        stream.Seek(0, MStream::kFromStart);
        MXMLItem settings;
        settings.LoadCompressed(stream);
        // Text that is no XML leaves the live settings as they are.
        if (settings.name.IsEmpty())
            return;
        settings.RemoveAttribute("CurrentPresetIndex");
        settings.SetAttribute("CurrentPresetName", MString());
        {
            ActivePresetsLayoutPause pause(GetEditor());
            // Direction 0 loads the item into the plugin; the writers below pass 1.
            XMLStoreContext context{0, &settings};
            StoreSettings(context);
        }
        AssignMultiParameterControllers();
        active.currentIndex = index;
        active.currentName = entry.name;
        // Once a preset is loaded the view leaves edit mode, so the rebuild shows the generated
        // controls.
        active.editMode = false;
        RebuildUserControls();
    });
}

void MAudioEffectPluginToAudioPluginAdapter::SelectActivePreset(int32_t index)
{
    // An index outside the list is ignored and the current choice stays.
    if (!fActivePresets.IsValidIndex(index))
        return;
    fActivePresets.currentIndex = index;
    LoadActivePreset();
}

MString MAudioEffectPluginToAudioPluginAdapter::GetActivePresetsFolder() const
{
    // A folder set on the active presets replaces the plugin's default data folder.
    if (!fActivePresets.folder.IsEmpty())
        return fActivePresets.folder;
    return MModule::GetDataPath_File_Global(MGetModule(), fPluginName + "ActivePresets", false);
}

bool MAudioEffectPluginToAudioPluginAdapter::LoadActivePresetFile(const MString& name)
{
    // The name comes from a listing of the folder, or from whoever calls:
    // it must not lead anywhere else.
    if (!MIsActivePresetFileName(name))
        MThrow(MStringFormatter::Format(MString("Invalid active preset name \"{0}\"."), name));
    MCategorizer categorizer(GetActivePresetsFolder());
    MXMLItem element;
    if (!ActivePresetsReadFile(categorizer, name, element))
        return false;

    MActivePresets& active = fActivePresets;
    {
        // The file's settings, not the active presets' own state: the view
        // and the choice stay as they are.
        struct LoadingFile {
            bool& flag;
            // The destructor clears the flag even when StoreSettings throws.
            explicit LoadingFile(bool& f) : flag(f) { flag = true; }
            ~LoadingFile() { flag = false; }
        } loading(active.loadingFile);
        ActivePresetsLayoutPause pause(GetEditor());
        element.RemoveAttribute("CurrentPresetIndex");
        element.SetAttribute("CurrentPresetName", MString());
        XMLStoreContext context{0, &element};
        StoreSettings(context);
    }
    // Texts the file lacks are not the last file's.
    active.itemInfo = MCategoryItemInfo();
    // The categorizer reads the texts and category state from the same element that was just
    // loaded.
    LoadCategoryItemInfo(categorizer, active.itemInfo, element);
    LoadCategoryState(categorizer, active.categoryState, element);
    // Only the name changes; currentIndex keeps pointing at the list's choice.
    active.currentName = name;
    RebuildUserControls();
    if (MUserControlsView* view = fEditorReferences.userControls)
        view->ActualiseSelector();
    UpdateMultiParameterButtons();
    return true;
}

void MAudioEffectPluginToAudioPluginAdapter::ReadActivePresetFileInfo()
{
    MActivePresets& active = fActivePresets;
    // Both are cleared first, so a rejected name or a missing file leaves empty texts and zero
    // category state.
    active.itemInfo = MCategoryItemInfo();
    active.categoryState.fill(0);
    // The name comes from stored settings, so it gets the same check as LoadActivePresetFile's
    // argument, but a failure here simply returns.
    if (!MIsActivePresetFileName(active.currentName))
        return;
    // A file that went bad since it was chosen only loses its face.
    try {
        MCategorizer categorizer(GetActivePresetsFolder());
        MXMLItem element;
        if (!ActivePresetsReadFile(categorizer, active.currentName, element))
            return;
        LoadCategoryItemInfo(categorizer, active.itemInfo, element);
        LoadCategoryState(categorizer, active.categoryState, element);
    } catch (const MException&) {
        active.itemInfo = MCategoryItemInfo();
    }
}

void MAudioEffectPluginToAudioPluginAdapter::StoreActivePresetSettings(MXMLItem& element)
{
    // Saved at their defaults, the preset opens with its controls there.
    if (MModulationObjects* objects = GetModulationObjects()) {
        // This changes the live values as well: after the call, the named multiparameters sit at
        // their defaults.
        const int32_t count = objects->GetMultiParameterCount();
        for (int32_t i = 0; i < count; ++i) {
            const MMultiParameterFace face = objects->GetMultiParameterFace(i);
            if (MIsNamedMultiParameter(face.name))
                objects->SetMultiParameterValue(i, face.defaultValue);
        }
    }
    element.Clear();
    element.name = "ActivePreset";
    XMLStoreContext context{1, &element};
    // Direction 1 writes the plugin's settings into the cleared element.
    if (!StoreSettings(context))
        MThrow("The settings could not be stored.");
    // Any ActivePreset sub-item, the one StoreActivePresets writes, is dropped, so the preset
    // carries no mode or current name.
    element.RemoveSubItems("ActivePreset");
}

void MAudioEffectPluginToAudioPluginAdapter::AssignMultiParameterControllers()
{
    MModulationObjects* objects = GetModulationObjects();
    if (!fActivePresets.easyMode || !objects)
        return;
    objects->AssignMultiParameterControllers();
}

void MAudioEffectPluginToAudioPluginAdapter::StoreEditorSize()
{
    MAudioPluginEditor* editor = GetEditor();
    if (!editor)
        return;
    const MEditorSize size = editor->GetDisplayedSize();
    // A size that is not yet known, with zero or negative sides, is not kept.
    if (size.width <= 0 || size.height <= 0)
        return;
    // Only while the easy view is applied (mode 0) does the size go to fEditorSizeEasy; mode 1 or
    // 255 goes to the stored size.
    if (fActivePresets.easyMode && fActivePresets.appliedEditMode == 0)
        fEditorSizeEasy = size;
    else
        fEditorSizeStored = size;
}

void MAudioEffectPluginToAudioPluginAdapter::ApplyEditorSize()
{
    MAudioPluginEditor* editor = GetEditor();
    if (!editor)
        return;
    const bool easy = fActivePresets.easyMode && fActivePresets.appliedEditMode == 0;
    const MEditorSize& size = easy ? fEditorSizeEasy : fEditorSizeStored;
    // An unset size, such as the zero one SetUpActivePresets leaves, keeps the editor at its
    // current size.
    if (size.width <= 0 || size.height <= 0)
        return;
    // The host's window holds ours: it is asked to follow.
    if (MAudioPluginAdapter* adapter = GetAdapter(); adapter && IsEditorShown())
        adapter->ChangeEditorSize(size);
    editor->SetSize(size);
}

std::vector<MMultiParameterFace> MAudioEffectPluginToAudioPluginAdapter::GetMultiParameterFaces() const
{
    std::vector<MMultiParameterFace> faces;
    if (MModulationObjects* objects = GetModulationObjects()) {
        const int32_t count = objects->GetMultiParameterCount();
        for (int32_t i = 0; i < count; ++i)
            faces.push_back(objects->GetMultiParameterFace(i));
    }
    return faces;
}

void MAudioEffectPluginToAudioPluginAdapter::RebuildUserControls()
{
    MActivePresets& active = fActivePresets;
    MUserControlsView* view = fEditorReferences.userControls;
    if (!active.easyMode || !view)
        return;
    // 1 is the edit view and 0 the easy view, the values appliedEditMode compares against.
    const uint8_t mode = active.editMode ? 1 : 0;
    const bool modeChanged = mode != active.appliedEditMode;
    {
        ActivePresetsLayoutPause pause(GetEditor());
        if (modeChanged) {
            // The size must be stored before appliedEditMode changes, because StoreEditorSize
            // files it under the mode that is still applied.
            StoreEditorSize();
            active.appliedEditMode = mode;
            // Without a stored size a view opens at what the mode it leaves laid out.
            if (MAudioPluginEditor* editor = GetEditor())
                editor->Relayout();
        }
        view->ShowEditMode(active.editMode);
        // The multiparameter controls are always cleared; they are rebuilt only outside edit mode.
        view->ClearMultiParameterControls();
        if (!active.editMode)
            view->BuildUserControls(MPlanUserControls(GetMultiParameterFaces()));
        view->Relayout();
    }
    // A size set while the layout pauses never reaches the system's window.
    if (modeChanged)
        ApplyEditorSize();
}

void MAudioEffectPluginToAudioPluginAdapter::SetEditMode(bool on)
{
    fActivePresets.editMode = on;
    RebuildUserControls();
}

void MAudioEffectPluginToAudioPluginAdapter::StoreActivePresets(XMLStoreContext& context)
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::StoreActivePresets", [&] {
        MActivePresets& active = fActivePresets;
        // Neither the list nor the folder, or a folder file's settings loading.
        if (!active.easyMode || (!active.fileForm && active.withoutEditor) || active.loadingFile)
            return;
        MXMLItem& item = *context.item;
        if (context.IsWriting()) {
            MXMLItem& element = *item.GetOrCreateSubItem("ActivePreset");
            // Edit is left out exactly when it equals what reading assumes without it, which is
            // !easyModeFirst. So with easyModeFirst off and edit mode on, the attribute is omitted
            // and still reads back as true.
            if (!active.easyModeFirst && active.editMode)
                element.RemoveAttribute("Edit");
            else
                element.SetAttribute("Edit", active.editMode ? 1 : 0);
            element.SetAttribute("CurrentActivePresetName", active.currentName);
            return;
        }
        const MXMLItem* element = item.FindFirstSubItem("ActivePreset");
        if (!element) {
            // Settings that carry no ActivePreset element open in edit mode, and the current name
            // and index stay as they were.
            active.editMode = true;
            return;
        }
        if (const MAttribute* edit = element->FindAttribute("Edit"))
            active.editMode = edit->value.ToInteger() != 0;
        else
            active.editMode = !active.easyModeFirst;
        // The index is found again from the name, ignoring case; it is -1 when the name is missing
        // or no entry has it.
        active.currentIndex = -1;
        if (const MAttribute* name = element->FindAttribute("CurrentActivePresetName")) {
            active.currentName = name->value;
            active.currentIndex = active.FindEntry(name->value);
        }
        // With an editor, the texts and category state of a folder file by that name are read too.
        if (!active.withoutEditor)
            ReadActivePresetFileInfo();
    });
}

void MAudioEffectPluginToAudioPluginAdapter::ActualiseGUIAfterStore()
{
    MAudioPlugin::ActualiseGUIAfterStore();
    // Loaded names and learning show on the buttons.
    UpdateMultiParameterButtons();
    UpdateModulatorCaptions();
    ActualiseActivePresetsAfterLoading();
    // The preset manager's caption is refreshed last, after the active presets have been brought
    // up to date.
    if (fPresetManager)
        fPresetManager->UpdateCaptionButton();
}

void MAudioEffectPluginToAudioPluginAdapter::ActualiseActivePresetsAfterLoading()
{
    MEntryPoint("MAudioEffectPluginToAudioPluginAdapter::ActualiseActivePresetsAfterLoading", [&] {
        // Nothing is rebuilt unless easy mode is on and the editor is shown.
        if (!fActivePresets.easyMode || !IsEditorShown())
            return;
        RebuildUserControls();
        if (MUserControlsView* view = fEditorReferences.userControls)
            view->ActualiseSelector();
    });
}

bool MAudioEffectPluginToAudioPluginAdapter::SavePreset(MXMLItem* element, int32_t index, void* window,
                                                        bool doNotAsk)
{
    if (!element)
        return false;
    return MEntryPoint<bool>(
        "Adapter::SavePreset",
        [&] {
            if (!doNotAsk) {
                MNewPresetDialog dialog = MGetNewPresetDialog();
                // The proposed name counts from 1, so index 0 gives "Preset 1". The dialog may
                // change name and info, and returning false cancels before anything is stored.
                MString name = MString("Preset ") + MString::FromInteger(index + 1);
                MString info = element->GetAttribute("info", MString());
                // Without a GUI the proposed name is taken, as the presets'
                // headless dialog does.
                if (dialog && !dialog(window, name, info))
                    return false;
                // With doNotAsk the element's own name and info are left untouched.
                element->SetAttribute("name", name);
                element->SetAttribute("info", info);
            }
            struct LoadingCount {
                int32_t& counter;
                // The counter stays raised while StoreSettings runs and drops again even if it
                // throws; a count, unlike a flag, lets saves nest.
                explicit LoadingCount(int32_t& c) : counter(c) { ++counter; }
                ~LoadingCount() { --counter; }
            } loading(fLoadingPreset);
            XMLStoreContext context{1, element};
            // A store that failed part-way must not become a preset.
            return StoreSettings(context);
        },
        false);
}

bool MAudioEffectPluginToAudioPluginAdapter::IsActivePresetRandomization()
{
    const MActivePresets& active = fActivePresets;
    // Randomizing is possible only with easy mode on, easy mode first, at least one entry, and the
    // view out of edit mode.
    return active.easyMode && active.easyModeFirst && !active.entries.empty() && !active.editMode;
}
