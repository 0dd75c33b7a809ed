// The smart randomizer: a base preset with a few others mixed into it, steered
// by the "Randomizer" and "Randomizer Multi" folders of the presets file.
#include "presets/MPresetManagerBase.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "io/MXMLItem.h"

#include <algorithm>
#include <cmath>

namespace {

uint32_t Below(uint32_t bound)
{
    return (MRandom::Next() >> 16) % bound;
}

bool Coin()
{
    return (MRandom::Next() & 0x10000) != 0;
}

MXMLItem* RootFolder(MXMLItem& root, const char* name)
{
    for (MXMLItem* child : root.GetSubItems())
        if (IsDirectoryElement(*child) && MString::CompareNoCase(child->GetAttribute("Name", MString()), name) == 0)
            return child;
    return nullptr;
}

// A negative weight counts as 0: it must not cancel the weights of others.
int64_t Weight(const MXMLItem& item, const MString& attribute)
{
    return std::max<int64_t>(item.GetAttribute(attribute, "100").ToInteger(), 0);
}

// The element at which the running total reaches 0 or less. The sum is
// 64-bit, so weights never wrap; a walk that takes none (it cannot with
// weights of 0 or more) takes the last.
int32_t PickByWeight(const MArray<MXMLItem*>& items, const MString& attribute)
{
    int64_t total = 0;
    for (const MXMLItem* item : items)
        total += Weight(*item, attribute);
    int64_t t = total > 0 ? int64_t(Below(uint32_t(std::min<int64_t>(total, 0xFFFFFFFF)))) : total;
    for (int32_t i = 0; i < items.GetCount(); ++i) {
        t -= Weight(*items[i], attribute);
        if (t <= 0)
            return i;
    }
    return items.GetCount() - 1;
}

}  // namespace

int32_t MPresetManagerBase::GenerateRandomSettings()
{
    LoadPresets(false, nullptr);
    MXMLItem& root = *fPresets;
    MXMLItem* randomizer = RootFolder(root, "Randomizer");
    bool multi = false;
    if (!randomizer || Coin()) {
        if (MXMLItem* multiFolder = RootFolder(root, "Randomizer Multi")) {
            randomizer = multiFolder;
            multi = true;
        }
    }
    MXMLItem* source = randomizer ? randomizer : &root;
    bool allowPostProcessing = true;
    if (randomizer) {
        MArray<MXMLItem*> choices;
        for (MXMLItem* child : randomizer->GetSubItems())
            if (IsDirectoryElement(*child))
                choices.Add(child);
        if (!choices.IsEmpty()) {
            MString weightName("Probability");
            weightName += fProbabilitySuffix;
            source = choices[PickByWeight(choices, weightName)];
            // Only the chosen sub-folder's lowest 8 bits decide.
            if (const MAttribute* allow = source->FindAttribute("AllowPostProcessing"))
                allowPostProcessing = (allow->value.ToInteger() & 0xFF) != 0;
        }
    }
    MPresetList pool;
    CollectPresetList(*source, pool, false);
    const int32_t poolSize = pool.GetCount();
    bool ok = true;
    if (poolSize >= 2) {
        MString weightName("Probability");
        weightName += fProbabilitySuffix;
        int32_t base = 0;
        if (pool[0]->FindAttribute(weightName)) {
            base = PickByWeight(pool, weightName);
        } else {
            base = int32_t(Below(uint32_t(poolSize)));
        }
        MXMLItem result;
        DecodePresetSettings(*pool[base], result);
        pool.RemoveAt(base, false, false);
        if (source->GetAttribute("Merge", "1").ToInteger() != 0) {
            const MAttribute* iterations = source->FindAttribute("Iterations");
            const int32_t k = iterations ? int32_t(iterations->value.ToInteger())
                                         : RandomizerIterations(pool.GetCount(), multi);
            for (int32_t i = 0; i < k && !pool.IsEmpty(); ++i) {
                const int32_t index = int32_t(Below(uint32_t(pool.GetCount())));
                MXMLItem mixed;
                DecodePresetSettings(*pool[index], mixed);
                pool.RemoveAt(index, false, false);
                result.RandomMerge(mixed, true);
                CopySharedAttributes(mixed, result);
            }
        }
        CopySharedAttributes(*source, result);
        result.GetOrCreateSubItem("ActivePreset")->SetAttribute("Edit", "1");
        // The mixture is taken whole or not at all, as a clicked preset is:
        // an owner that throws gets back what it held and counts as refusing.
        ok = OfferSettings(result, fRefreshControl);
    }
    // Nothing changed: the current preset, the owner and the events stay
    // as they were (post-processing would change the old settings).
    if (!ok)
        return 0;
    fCurrentPreset->id.Clear();
    fCurrentPreset->name.Clear();
    UpdateCaptionButton();
    if (allowPostProcessing)
        Owner().PostProcessRandomSettings();
    fRandomSettingsEvent.Fire(MOnNotifyParams(nullptr, this));
    FireChanged();
    return multi ? poolSize * poolSize : poolSize;
}

int32_t MPresetManagerBase::RandomizerIterations(int32_t remaining, bool multi)
{
    if (multi)
        return std::max(std::min(remaining, 3), std::min(remaining / 2, 8));
    return std::clamp(int32_t(std::pow(double(remaining), 0.4)), 1, 7);
}
