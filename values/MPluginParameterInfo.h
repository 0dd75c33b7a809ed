#pragma once
// The declaration record of one parameter: kind, texts, range and curve,
// default, current value, value-text callback, format text and flags. The
// effect declares its parameters with it and the framework its modulator,
// multiparameter and arpeggiator settings. The value lives here: parameter
// objects, the effect and the stored state all read and write it in place.

#include "core/MArray.h"
#include "core/MList.h"
#include "core/MString.h"

#include <cstdint>

class MContent;
class MControl;
class MObject;
class MPresetManagerBase;
class MStringList;
struct MPluginParameterInfo;

// With an empty input, writes the text of the current value into output;
// with a non-empty input, parses it into the record's current value (and
// backup value) and leaves output alone.
using MParameterTextConverter = void (*)(MString& output, MPluginParameterInfo& record, const MString& input);
// What an action button (kind 5) does when clicked: called with its index in
// the declaration list.
using MParameterAction = void (*)(int32_t index);

struct MPluginParameterInfo {
    enum Kind : uint32_t {
        KindNone = 0,
        KindFloat = 1, // continuous
        KindInteger = 2,
        KindEnum = 3,
        KindBool = 4,
        KindReserved = 5, // never a host parameter
        KindText = 6,
        KindGroup = 7,
        KindGroupBoundary = 8, // group boundary of the group-wise store
    };

    enum Flag : uint32_t {
        FlagAutomatable = 1u << 0,
        FlagInterpolated = 1u << 3,
        FlagInterpolating = 1u << 4,
        FlagMarksEffect = 1u << 5,
        FlagRandomizable = 1u << 6,
        FlagResetsGroupPrefix = 1u << 11,
        FlagStoresCollapsed = 1u << 12,
        FlagWholeRandomValues = 1u << 14,
        FlagCollapsed = 1u << 23,
        FlagTopLevelGroup = 1u << 24,
        FlagTrimmedKey = 1u << 25,
        FlagGroupEnd = 1u << 26,

        // The parameter panel's layout bits.
        FlagBoldLabel = 1u << 1,
        FlagHidden = 1u << 2,
        FlagBesideSliders = 1u << 7, // beside the previous group, editor mode 0
        FlagGroupBackground = 1u << 8,
        FlagEnabled = 1u << 10,
        FlagCollapsable = FlagStoresCollapsed,
        FlagBesideKnobs = 1u << 15,   // editor mode 1
        FlagBesideButtons = 1u << 16, // editor mode 2
        FlagMainPanel = 1u << 18,
        FlagAdvanced = 1u << 19,
        FlagFillsParent = 1u << 20,
        FlagShowLabel = 1u << 21,
        FlagDocumentInline = 1u << 22,
    };
    // The three editor modes: sliders, knobs, value buttons.
    static constexpr int32_t kEditorModes = 3;
    // Automatable, marks-effect, randomizable, top-level group, trimmed key
    // and the panel's layout bits 8, 10, 18, 21 and 22.
    static constexpr uint32_t kDefaultFlags = 0x03640561;

    enum Curve : int32_t {
        CurveLinear = 0,
        CurveSquare = 1,
        CurveFourthPower = 2,
    };

    struct IntegerArea {
        int32_t minimum = 0;
        int32_t maximum = 0;
        int32_t defaultValue = 0;
        int32_t value = 0;
        int32_t secondaryValue = 0;
        uint8_t fewValues = 0; // maximum - minimum < 20
    };
    struct EnumArea {
        const char* const* itemNames = nullptr; // not owned; may be null
        const MStringList* itemTexts = nullptr; // not owned; used without item names
        uintptr_t extra = 0;
        int32_t count = 0;
        int32_t defaultIndex = 0;
        int32_t index = 0;
        uint8_t storeByName = 0; // the stored state keeps the item's text
        // One content per item (text, icon or both) shown in place of the
        // item's text; not owned; null: the texts.
        const MPointerList<MContent>* itemContents = nullptr;
        // Non-zero: every item shown side by side (a selector) instead of
        // one at a time between arrows.
        uint8_t selector = 0;
    };
    struct BoolArea {
        uint8_t defaultValue = 0;
        uint8_t value = 0;
        uint8_t style = 0; // non-zero: shown as a switchable button
        uint8_t zero = 0;
        // Shown as a switch in the caption of the group before it.
        uint8_t captionSwitch = 0;
    };
    struct TextArea {
        // Non-zero: the text is a folder's path, edited with a folder
        // chooser beside it.
        uint8_t folder = 0;
    };
    struct GroupArea {
        uint8_t* onOff = nullptr; // the group's switch, held by the declarer
        uint8_t defaultValue = 0;
        int32_t icon = -1;          // MStdIcon shown at the group's right edge; -1 none
        uint8_t toRoot = 0;         // the group goes back to the panel's top level
        int32_t ratio[kEditorModes] = {1, 1, 1}; // the group's share of its row's width
        MPresetManagerBase* presetManager = nullptr; // not owned
    };
    // How the parameter panel places the declaration, per editor mode, and
    // what it made for it.
    struct PanelLayout {
        int32_t columns[kEditorModes] = {};   // positive: a new grid of this many parameter columns
        int32_t shift[kEditorModes] = {};     // places the declaration moves before layout
        int32_t span[kEditorModes] = {};      // parameter columns the control covers
        uint8_t moved = 0;                    // set while the panel reorders
        void* tabButton = nullptr;            // the tab's button in the tab set; not owned
        MControl* mainControl = nullptr;      // made for the main panel; not owned
        MControl* advancedControl = nullptr;  // made for the advanced window; not owned
        MParameterAction action = nullptr;    // kind 5: the button's action
    };

    MPluginParameterInfo() = default;
    // A copy for evaluation: every field but the attached object, which
    // stays with the original alone.
    MPluginParameterInfo(const MPluginParameterInfo& other);
    MPluginParameterInfo& operator=(const MPluginParameterInfo&) = delete;
    ~MPluginParameterInfo();

    uint32_t flags = kDefaultFlags;
    Kind kind = KindNone;
    MString name;
    MString id;
    MString description;
    MString subGroup;
    MString group;
    MArray<uintptr_t> valueList;
    uintptr_t reservedValue = 0;
    MParameterTextConverter converter = nullptr;
    MString format;
    int32_t order = 0;
    // While non-zero, sets of a continuous parameter leave its value alone.
    int32_t locked = 0;

    // Continuous.
    double minimum = 0;
    double maximum = 1;
    double defaultValue = 0;
    double value = 0;
    // The target while the plug-in ramps the parameter.
    double secondaryValue = 0;
    // Kept equal to value by SetFloat and the value-text callbacks.
    double backupValue = 0;
    int32_t curve = CurveLinear;

    IntegerArea integer;
    EnumArea enumeration;
    BoolArea onOff;
    TextArea text;
    GroupArea groupSwitch;
    PanelLayout panel;

    // Owned; deleted with the record.
    MObject* attached = nullptr;
    uintptr_t reservedPointers[3] = {};
    int32_t reservedCounts[3] = {1, 1, 1};
    int32_t reservedWord = 0;
    // The current value of a text parameter.
    MString textValue;
    uintptr_t reservedTail[2] = {};
    // The custom parameter object made for this record; not owned.
    MObject* parameter = nullptr;

    bool HasFlag(Flag flag) const noexcept { return (flags & flag) != 0; }
    // The beside flag of an editor mode (0 to 2).
    static Flag BesideFlag(int32_t mode) noexcept
    {
        return mode == 0 ? FlagBesideSliders : mode == 1 ? FlagBesideKnobs : FlagBesideButtons;
    }
    void SetFlag(Flag flag, bool on) noexcept { flags = on ? flags | flag : flags & ~uint32_t(flag); }

    // Declares a continuous parameter; the default becomes the current and
    // backup value. Flags and curve stay.
    void SetFloat(const MString& parameterName, const MString& parameterId, const MString& descriptionText,
                  const MString& formatText, MParameterTextConverter converterFunction, double minimumValue,
                  double maximumValue, double defaultNumber);
    // Declares an integer parameter. Flags stay.
    void SetInteger(const MString& parameterName, const MString& parameterId, const MString& descriptionText,
                    int32_t minimumValue, int32_t maximumValue, int32_t defaultNumber, const MString& formatText,
                    MParameterTextConverter converterFunction);
    // Declares an on/off parameter.
    void SetBool(const MString& parameterName, const MString& parameterId, const MString& descriptionText,
                 bool defaultOn, uint8_t style);
    // Declares an enumeration over an array of item names (not owned), stored
    // by the item's name.
    void SetEnum(const MString& parameterName, const MString& parameterId, const MString& descriptionText,
                 const char* const* itemNames, int32_t itemCount, int32_t defaultIndex,
                 MParameterTextConverter converterFunction, uintptr_t extra);
    // Takes over the other record's kind, names, callback, format and current
    // value; unlocks. Range, default, description, groups, flags and the
    // attached object stay.
    void Assign(const MPluginParameterInfo& other);

    // The current value and the backup value together (value-text callbacks).
    void StoreValue(double number)
    {
        value = number;
        backupValue = number;
    }

private:
    void Declare(Kind newKind, const MString& parameterName, const MString& parameterId,
                 const MString& descriptionText);
};
