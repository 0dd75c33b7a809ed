#pragma once
// Active presets: a few predefined settings of the product, each exposing
// its named multiparameters as big controls in the editor's easy mode. The
// product's list comes from "<product>presets.active" in the maker's
// machine-wide data folder; the bridge (MActivePresets.cpp) loads, stores
// and shows them. Main thread only.

#include <cstdint>
#include <vector>

#include "core/MString.h"
#include "io/MCategorizer.h"
#include "plugin/MModulationObjects.h"

class MStream;
class MXMLItem;

struct MActivePresetEntry {
    MString name;
    // The XML text of a settings layer (compressed or plain).
    MString settings;
};

// The active presets file: a root with "NamePrefix" and one "preset"
// sub-element per entry ("Name" attribute, settings as the text). Throws
// MException for data that holds no XML; entries is replaced only on success.
void MParseActivePresets(MStream& stream, std::vector<MActivePresetEntry>& entries);
void MParseActivePresets(const MXMLItem& root, std::vector<MActivePresetEntry>& entries);

// What the easy mode shows for a set of multiparameters: the named ones
// (non-empty name not starting with '*'), sorted by group without regard to
// case (stable), cut into captioned groups and rows of at most four.
struct MUserControlPlan {
    struct Control {
        int32_t multiParameter; // index in the multiparameter list
        MMultiParameterFace face;
    };
    struct Row {
        std::vector<Control> controls;
    };
    struct Group {
        // False only for controls before the first named group: they sit
        // in the container itself, in no captioned panel.
        bool panel = true;
        MString caption;
        // An 8 by 8 spacer goes before the panel.
        bool spacerBefore = false;
        std::vector<Row> rows;
    };
    std::vector<Group> groups;

    bool IsEmpty() const { return groups.empty(); }
    int32_t GetControlCount() const;

    static constexpr int32_t kMaxRowLength = 4;
};

// faces[i] is multiparameter i.
MUserControlPlan MPlanUserControls(const std::vector<MMultiParameterFace>& faces);
bool MIsNamedMultiParameter(const MString& name);

// The markup the easy mode shows when no multiparameter is named.
extern const char* const kNoEditorText;

// The editor's half of the easy mode: it builds the controls the bridge
// asks for into its own windows. Set by the editor while it exists.
class MUserControlsView {
public:
    virtual ~MUserControlsView() = default;
    // The full editor in edit mode, the easy-mode panel outside it, and
    // the meters panel in the matching holder.
    virtual void ShowEditMode(bool editMode) = 0;
    // Forgets the controls of every multiparameter (knob and button).
    virtual void ClearMultiParameterControls() = 0;
    // Fills the easy mode from the plan (the "NoEditor" text for an empty
    // one).
    virtual void BuildUserControls(const MUserControlPlan& plan) = 0;
    // The active preset selector shows the current entry (the current name
    // in the folder's selector).
    virtual void ActualiseSelector() = 0;
    // The folder's selector reads the folder again.
    virtual void ReadActivePresetsFolder() {}
    // The window's layout is out of date: lay out and repaint.
    virtual void Relayout() = 0;
};

// The new-preset dialog: asks for the name and information (starting with
// the given ones) over the window; false when the user cancels. Installed
// by the GUI; without one the proposed name is taken.
using MNewPresetDialog = bool (*)(void* window, MString& name, MString& info);
void MSetNewPresetDialog(MNewPresetDialog dialog) noexcept;
MNewPresetDialog MGetNewPresetDialog() noexcept;

// The bridge's active preset members.
struct MActivePresets {
    // Every operation does nothing while it is off; on when the modulation
    // objects exist, off again when the list form finds no file.
    bool easyMode = false;
    // List form: the presets come from the product's active presets file.
    bool fileForm = true;
    // Off: the easy view is the full selector view over the folder of
    // active preset files (categorizer items) instead of a simple list.
    bool withoutEditor = true;
    // The full selector view's folder; empty: the product's default.
    MString folder;
    // The categorizer state and item information of the preset last loaded
    // from the folder, and what the save dialog starts with.
    MCategoryMasks categoryState{};
    MCategoryItemInfo itemInfo;
    // While a file's settings load: its own active presets state is not
    // taken over.
    bool loadingFile = false;
    // Off: a fresh instance starts in edit mode without an active preset.
    bool easyModeFirst = true;
    std::vector<MActivePresetEntry> entries;
    int32_t currentIndex = 0;
    MString currentName;
    bool editMode = false;
    // The edit mode the editor last showed; 255 until the first rebuild.
    uint8_t appliedEditMode = 255;

    bool IsValidIndex(int32_t index) const { return index >= 0 && index < static_cast<int32_t>(entries.size()); }
    // The first entry whose name equals the name without regard to case, or -1.
    int32_t FindEntry(const MString& name) const;
};

// An active preset file's name as the folder's selector gives it: a plain
// file name. Names with a path separator, "..", a zero character or no
// text would reach outside the folder and are refused.
bool MIsActivePresetFileName(const MString& name);
