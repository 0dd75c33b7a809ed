/*
 * Merges one preset tree into another. Source presets are appended to the target folder, and a
 * source folder whose name matches a target folder case-insensitively merges into that folder
 * recursively; any other folder is copied whole. MergePresets validates the source and every
 * target folder the merge will descend into, so a missing name throws before any preset moves.
 * MergeValidated then does the copying. The result counts the presets added, and a non-negative
 * exchange index is stamped on each of them.
 */
#include "presets/MPresetMerge.h"

#include "core/MArray.h"
#include "io/MXMLItem.h"
#include "presets/MPresetTree.h"

#include <algorithm>

namespace {

// The names of one folder's children as they were before the merge, sorted
// for a binary search.
class PresetNameIndex {
public:
    void Build(MXMLItem& folder, bool folders)
    {
        for (MXMLItem* child : folder.GetSubItems()) {
            if (folders ? IsDirectoryElement(*child) : IsPresetElement(*child))
                fRecords.Add(Record{child->GetRequiredAttribute(folders ? "Name" : "name"), child});
        }
        // The sort is stable, so same-named children keep their document order and Find returns
        // the first of them.
        std::stable_sort(fRecords.begin(), fRecords.end(),
            [](const Record& a, const Record& b) { return MString::CompareNoCase(a.name, b.name) < 0; });
    }

    MXMLItem* Find(const MString& name) const
    {
        // This binary search needs the same case-insensitive ordering that Build sorted by.
        const Record* found = std::lower_bound(fRecords.begin(), fRecords.end(), name,
            [](const Record& record, const MString& wanted) { return MString::CompareNoCase(record.name, wanted) < 0; });
        if (found != fRecords.end() && MString::CompareNoCase(found->name, name) == 0)
            return found->item;
        return nullptr;
    }

private:
    struct Record {
        MString name;
        MXMLItem* item;
    };
    MArray<Record> fRecords;
};

MString Decimal(int32_t value)
{
    return MString::Format("%d", value);
}

int32_t MergeValidated(MXMLItem& target, MXMLItem& source, int32_t exchangeIndex, MPresetMergeMode mode,
    bool categories)
{
    int32_t count = 0;
    // Only skipping looks presets up by name; adding takes nameless ones too.
    const bool skipExisting = mode == MPresetMergeMode::kSkipExisting;
    PresetNameIndex presets;
    // The index holds only the target's presets from before this loop, so two same-named source
    // presets are both added.
    if (skipExisting)
        presets.Build(target, false);
    for (MXMLItem* preset : source.GetSubItems()) {
        if (!IsPresetElement(*preset))
            continue;
        if (skipExisting && presets.Find(preset->GetRequiredAttribute("name")))
            continue;
        // The copy keeps the source element's tag and gets all its attributes and children through
        // XMLNodeCopy.
        MXMLItem* copy = target.AddSubItem(preset->name);
        XMLNodeCopy(*copy, *preset);
        if (exchangeIndex >= 0)
            copy->SetAttribute("ExchangeIndex", Decimal(exchangeIndex));
        ++count;
    }
    // Folders are indexed after the presets are appended, but appended presets are not folders, so
    // the index stays the same.
    PresetNameIndex folders;
    folders.Build(target, true);
    for (MXMLItem* folder : source.GetSubItems()) {
        if (!IsDirectoryElement(*folder))
            continue;
        MString name = folder->GetRequiredAttribute("Name");
        // Writing the category back onto the source folder makes a folder copied whole carry the
        // category name as well.
        if (categories) {
            name = CategoryForFolderName(name);
            folder->SetAttribute("Name", name);
        }
        if (MXMLItem* existing = folders.Find(name)) {
            count += MergeValidated(*existing, *folder, exchangeIndex, mode, categories);
            continue;
        }
        MXMLItem* copy = target.AddSubItem(folder->name);
        XMLNodeCopy(*copy, *folder);
        // An unmarked copy is counted by its preset children. A marked copy is counted by
        // MarkExchangeIndex, which overwrites and so counts every preset it reaches.
        if (exchangeIndex < 0)
            count += copy->CountSubItems("preset");
        else
            count += MarkExchangeIndex(*copy, true, Decimal(exchangeIndex));
    }
    return count;
}

// Only the folders a merge may descend into: validating the whole target
// would cost a walk of the user's bank for every import.
void ValidateTargetFolders(MXMLItem& target, bool presetNames)
{
    for (MXMLItem* child : target.GetSubItems()) {
        if (IsPresetElement(*child)) {
            if (presetNames)
                child->GetRequiredAttribute("name");
        } else if (IsDirectoryElement(*child)) {
            child->GetRequiredAttribute("Name");
        }
    }
}

}  // namespace

int32_t MergePresets(MXMLItem& target, MXMLItem& source, int32_t exchangeIndex, MPresetMergeMode mode,
    bool categories)
{
    MPresetTreeLimits limits;
    limits.presetNamesRequired = mode == MPresetMergeMode::kSkipExisting;
    ValidatePresetTree(source, limits);
    // A merge descends into every target folder that a source folder names;
    // those must all carry names before the first preset moves.
    MArray<MXMLItem*> pending;
    pending.Add(&target);
    MArray<MXMLItem*> sources;
    sources.Add(&source);
    // The two arrays act as one stack of target/source folder pairs and are always pushed and
    // popped together.
    while (!pending.IsEmpty()) {
        MXMLItem* folder = pending[pending.GetCount() - 1];
        MXMLItem* incoming = sources[sources.GetCount() - 1];
        pending.RemoveAt(pending.GetCount() - 1, false, false);
        sources.RemoveAt(sources.GetCount() - 1, false, false);
        // presetNamesRequired follows kSkipExisting, because only skipping looks up target presets
        // by name.
        ValidateTargetFolders(*folder, limits.presetNamesRequired);
        PresetNameIndex folders;
        folders.Build(*folder, true);
        for (MXMLItem* sub : incoming->GetSubItems()) {
            if (!IsDirectoryElement(*sub))
                continue;
            MString name = sub->GetRequiredAttribute("Name");
            // The category name has to be matched here exactly as MergeValidated will match it, or
            // an unvalidated folder could be descended into.
            if (categories)
                name = CategoryForFolderName(name);
            if (MXMLItem* existing = folders.Find(name)) {
                pending.Add(existing);
                sources.Add(sub);
            }
        }
    }
    return MergeValidated(target, source, exchangeIndex, mode, categories);
}

int32_t MarkExchangeIndex(MXMLItem& element, bool overwrite, const MString& value)
{
    int32_t count = 0;
    // The walk goes into folders only. Elements inside a preset, and elements that are neither
    // presets nor folders, are not visited.
    WalkPresetTree(element, [&](MXMLItem& item) {
        if (IsPresetElement(item)) {
            // Without overwrite, a preset that already has an index keeps it and is not counted.
            if (overwrite || !item.FindAttribute("ExchangeIndex")) {
                item.SetAttribute("ExchangeIndex", value);
                ++count;
            }
            return PresetWalk::kSkipChildren;
        }
        return IsDirectoryElement(item) ? PresetWalk::kContinue : PresetWalk::kSkipChildren;
    });
    return count;
}

MString CategoryForFolderName(const MString& name)
{
    struct Row {
        const char* keyword;
        const char* category;
    };
    static const Row kRows[] = {
        {"drum", "Drums"}, {"arp", "Arp"}, {"bass", "Bass"}, {"fx", "FX"}, {"effect", "FX"}, {"pad", "Pad"},
        {"lead", "Lead"}, {"key", "Keyboards"}, {"organ", "Organ"}, {"bell", "Bells"}, {"perc", "Percussive"},
        {"pluck", "Pluck"}, {"syn", "Synth"}, {"brass", "Brass"}, {"gato", "Gator"}, {"seq", "Sequences"},
        {"dron", "Drones"}, {"string", "Strings"},
    };
    // The first row whose keyword the name contains wins, so the table order decides. For example,
    // "syn bass" contains "bass" before "syn" in the table and becomes "Bass".
    for (const Row& row : kRows)
        if (name.Find(row.keyword) >= 0)
            return row.category;
    // A name that matches no keyword is kept as it is.
    return name;
}
