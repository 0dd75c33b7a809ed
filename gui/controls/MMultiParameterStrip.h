#pragma once
// The standard controls' share of the effect plug-in's multiparameter
// strip: refreshing the strip's buttons from the multiparameters, ordering
// multiparameters by group, and re-resolving the plug-in parameter a host
// parameter names. The strip, the multiparameters and the plug-in live in
// higher layers (the effect adapter, the modulation engine, the plug-in
// core); they reach this code through the narrow interfaces below, which
// those layers implement.

#include <cstdint>
#include <utility>

#include "core/MString.h"

class MControl;
class MControlContent;

// What the strip shows of one multiparameter.
struct MMultiParameterFace {
    enum Mode : int32_t { Normal = 0, Switch = 1, Trigger = 2, Banks = 3 };
    MString name;
    MString group;
    bool learning = false; // recording a new assignment
    int32_t mode = Normal;
};

// The effect adapter's strip: per multiparameter its button (may be null),
// its value control and its switch control.
class MMultiParameterStrip {
public:
    virtual ~MMultiParameterStrip() = default;
    virtual int32_t GetMultiParameterCount() = 0;
    virtual MMultiParameterFace GetMultiParameterFace(int32_t index) = 0;
    virtual MControlContent* GetStripButton(int32_t index) = 0;
    virtual MControl* GetStripValueControl(int32_t index) = 0;
    virtual MControl* GetStripSwitchControl(int32_t index) = 0;
    // Brings the multiparameter's current value to its controls.
    virtual void ParameterSyncAll(int32_t index) = 0;
};

// Captions ("REC" in bold while learning, the name, or "M <n>"), which of
// the value and switch controls shows, and the value sync, for every
// multiparameter that has a button.
void UpdateMultiParameterButtons(MMultiParameterStrip& strip);

// Ascending by group without regard to case; multiparameters of one group
// keep their order (a bidirectional bubble sort that never swaps equals).
template <class List, class GroupOf>
void SortMultiParametersByGroup(List& list, GroupOf groupOf)
{
    const int32_t count = static_cast<int32_t>(list.GetCount());
    const auto outOfOrder = [&](int32_t i) { return MString::CompareNoCase(groupOf(list[i]), groupOf(list[i + 1])) > 0; };
    for (;;) {
        bool swapped = false;
        for (int32_t i = 0; i + 1 < count; ++i)
            if (outOfOrder(i)) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        if (!swapped)
            return;
        swapped = false;
        for (int32_t i = count - 2; i >= 0; --i)
            if (outOfOrder(i)) {
                std::swap(list[i], list[i + 1]);
                swapped = true;
            }
        if (!swapped)
            return;
    }
}

// The plug-in's lookup of a parameter by name: the index of the parameter
// the key names, or of the closest name, which then goes into name.
class MParameterNameLookup {
public:
    virtual ~MParameterNameLookup() = default;
    virtual int32_t MakeParameterDisplayName(const MString& key, MString& name) = 0;
};

// A host parameter that refers to a plug-in parameter by name.
struct MHostParameterReference {
    MParameterNameLookup* plugin = nullptr;
    MString parameterName;
    int32_t parameterIndex = -1;
};

// Looks the stored name up again: the index it resolves to, and the name of
// the parameter it settled on when the stored one was not exact.
void UpdateDisplayName(MHostParameterReference& reference);
