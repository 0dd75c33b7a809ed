/*
 * Implements the presets document as a tree of "Directory" and "preset" elements, matching element
 * names without regard to case. CollectPresetList flattens the tree into the list that preset
 * paths index into, so GetPresetPath and FindPresetByPath only agree when both get a list built
 * the same way. The current preset record functions always rebuild that list over the whole
 * document, randomizer folders included. Walks, collection and comparison use explicit stacks
 * rather than recursion, so deep nesting cannot overflow the call stack.
 */
#include "presets/MPresetTree.h"

#include "core/MCurrentPresetName.h"
#include "core/MException.h"
#include "io/MXMLItem.h"

#include <algorithm>

namespace {

bool SameText(const MString& a, const MString& b)
{
    return MString::CompareNoCase(a, b) == 0;
}

// The first direct "Directory" children of the root named so.
MXMLItem* FindRootFolder(MXMLItem& root, const char* name)
{
    for (MXMLItem* child : root.GetSubItems())
        if (IsDirectoryElement(*child) && SameText(child->GetAttribute("Name", MString()), name))
            return child;
    return nullptr;
}

void CollectFrom(MXMLItem& folder, MPresetList& list, const MXMLItem* skipA, const MXMLItem* skipB)
{
    // Explicit stack: documents nest as deep as the parser allows.
    MArray<MXMLItem*> pending;
    // Each folder popped lists all its own presets before any of its sub-folders is visited.
    pending.Add(&folder);
    while (!pending.IsEmpty()) {
        MXMLItem* current = pending[pending.GetCount() - 1];
        pending.RemoveAt(pending.GetCount() - 1, false, false);
        MArray<MXMLItem*> folders;
        for (MXMLItem* child : current->GetSubItems()) {
            if (IsPresetElement(*child))
                list.Add(child);
            else if (IsDirectoryElement(*child) && child != skipA && child != skipB)
                folders.Add(child);
        }
        if (folders.GetCount() > 1)
            SortDirectoriesByName(folders, 0, folders.GetCount() - 1);
        // Pushing in reverse sorted order pops the lowest name first: folders "b" and "a" sort to
        // a, b, b is pushed then a, and a is collected next.
        for (int32_t i = folders.GetCount() - 1; i >= 0; --i)
            pending.Add(folders[i]);
    }
}

int32_t IndexOf(const MPresetList& list, const MXMLItem* item)
{
    for (int32_t i = 0; i < list.GetCount(); ++i)
        if (list[i] == item)
            return i;
    return -1;
}

MString EscapeName(const MString& name)
{
    // For example "a~b" becomes "a~~b"; a name without '~' is returned unchanged.
    if (name.FindChar(u'~') < 0)
        return name;
    MString escaped = name;
    escaped.ReplaceChar(u'~', "~~");
    return escaped;
}

bool IsPathComponent(const MString& name)
{
    // An empty name, or one with '~' at either end, would run into the separator, so the caller
    // falls back to an index path.
    return !name.IsEmpty() && name[0] != u'~' && name[name.GetLength() - 1] != u'~';
}

bool IsIndexPath(const MString& path)
{
    // "~12" passes; "~" alone, "~1a" and "~-1" fail.
    if (path.GetLength() < 2 || path[0] != u'~')
        return false;
    for (int32_t i = 1; i < path.GetLength(); ++i)
        if (path[i] < u'0' || path[i] > u'9')
            return false;
    return true;
}

// Name, text, attributes in order and sub-items alike, all the way down.
bool SameElements(const MXMLItem& a, const MXMLItem& b)
{
    MArray<std::pair<const MXMLItem*, const MXMLItem*>> pending;
    pending.Add({&a, &b});
    while (!pending.IsEmpty()) {
        // Comparison order does not matter because any mismatch ends the whole test with false.
        const auto [x, y] = pending[pending.GetCount() - 1];
        pending.RemoveAt(pending.GetCount() - 1, false, false);
        if (x->name != y->name || x->text != y->text || x->GetAttributeCount() != y->GetAttributeCount()
            || x->GetSubItemCount() != y->GetSubItemCount())
            return false;
        for (int32_t i = 0; i < x->GetAttributeCount(); ++i) {
            const MAttribute& left = *x->GetAttributes()[i];
            const MAttribute& right = *y->GetAttributes()[i];
            if (left.name != right.name || left.value != right.value)
                return false;
        }
        for (int32_t i = 0; i < x->GetSubItemCount(); ++i)
            pending.Add({x->GetSubItem(i), y->GetSubItem(i)});
    }
    return true;
}

// The "preset" children of the folders the path's folder parts name. Folders
// of one name may stand side by side: each is looked into, in the order the
// preset list takes them (document order among equal names).
template <typename Visit>
void ForPresetsNamedBy(MXMLItem& root, const MString& path, Visit visit)
{
    const MArray<MString> parts = SplitPresetPath(path);
    MArray<MXMLItem*> nodes;
    nodes.Add(&root);
    // Every part but the last is a folder name. Each step keeps every same-named folder found at
    // that level, so a path may go down several side-by-side folders at once.
    for (int32_t i = 0; i + 1 < parts.GetCount(); ++i) {
        MArray<MXMLItem*> next;
        for (MXMLItem* node : nodes)
            for (MXMLItem* child : node->GetSubItems())
                if (IsDirectoryElement(*child) && SameText(child->GetAttribute("Name", MString()), parts[i]))
                    next.Add(child);
        // A folder part that matches nothing means no preset is visited.
        if (next.IsEmpty())
            return;
        nodes = std::move(next);
    }
    const MString& last = parts[parts.GetCount() - 1];
    for (MXMLItem* node : nodes)
        for (MXMLItem* child : node->GetSubItems())
            if (IsPresetElement(*child) && child->FindAttribute("name")
                && SameText(child->GetAttribute("name", MString()), last))
                if (!visit(child))
                    return;
}

struct RandomizerFolders {
    const MXMLItem* single = nullptr;
    const MXMLItem* multi = nullptr;
};

RandomizerFolders FindRandomizerFolders(MXMLItem& root)
{
    return {FindRootFolder(root, "Randomizer"), FindRootFolder(root, "Randomizer Multi")};
}

}  // namespace

bool IsPresetElement(const MXMLItem& item)
{
    return SameText(item.name, "preset");
}

bool IsDirectoryElement(const MXMLItem& item)
{
    return SameText(item.name, "Directory");
}

void WalkPresetTree(MXMLItem& root, const std::function<PresetWalk(MXMLItem&)>& visit)
{
    struct Entry {
        MXMLItem* item;
        int32_t next;
    };
    MArray<Entry> stack;
    stack.Add(Entry{&root, 0});
    while (!stack.IsEmpty()) {
        // `top` is only used before anything is added, because adding to the stack may move its
        // elements.
        Entry& top = stack[stack.GetCount() - 1];
        if (top.next >= top.item->GetSubItemCount()) {
            stack.RemoveAt(stack.GetCount() - 1, false, false);
            continue;
        }
        MXMLItem* parent = top.item;
        const int32_t index = top.next;
        MXMLItem* child = parent->GetSubItem(index);
        switch (visit(*child)) {
        case PresetWalk::kStop:
            return;
        case PresetWalk::kRemove:
            // The index is not advanced, so the sibling that slides into the removed slot is
            // visited next.
            RemoveXMLNodeAt(*parent, index, false, false);
            break;
        case PresetWalk::kSkipChildren:
            stack[stack.GetCount() - 1].next = index + 1;
            break;
        case PresetWalk::kContinue:
            // The parent's position is advanced before the child is pushed, because the push may
            // invalidate references into the stack.
            stack[stack.GetCount() - 1].next = index + 1;
            if (child->GetSubItemCount() > 0)
                stack.Add(Entry{child, 0});
            break;
        }
    }
}

void SortDirectoriesByName(MArray<MXMLItem*>& folders, int32_t first, int32_t last)
{
    // An invalid or single-element range leaves the array untouched.
    if (first < 0 || last >= folders.GetCount() || first >= last)
        return;
    // A stable sort keeps same-named folders in document order, which path lookup relies on when
    // names repeat.
    std::stable_sort(folders.begin() + first, folders.begin() + last + 1, [](MXMLItem* a, MXMLItem* b) {
        return MString::CompareNoCase(a->GetAttribute("Name", MString()), b->GetAttribute("Name", MString())) < 0;
    });
}

void CollectPresetList(MXMLItem& root, MPresetList& list, bool skipRandomizerFolders)
{
    list.Clear(false, false);
    // Only the first folder of each randomizer name at the root level is left out. Deeper or later
    // folders with those names are still collected.
    const RandomizerFolders skip = skipRandomizerFolders ? FindRandomizerFolders(root) : RandomizerFolders{};
    CollectFrom(root, list, skip.single, skip.multi);
}

MString GetPresetPath(const MXMLItem& preset, const MPresetList& list)
{
    // A path is the names joined by '~', each '~' inside a name doubled. That
    // reads back only when no name is empty and none starts or ends with '~';
    // any other preset is named by its index, like a nameless one.
    const MAttribute* name = preset.FindAttribute("name");
    bool readable = name != nullptr;
    MString path;
    if (readable) {
        path = EscapeName(name->value);
        readable = IsPathComponent(name->value);
    }
    // The loop stops at the folder without a parent, so the root's own name never enters the path.
    // It also stops as soon as a name proves unreadable. Example: preset "Warm" in "Pads" under
    // the root gives "Pads~Warm".
    for (const MXMLItem* folder = preset.GetParent(); readable && folder && folder->GetParent();
         folder = folder->GetParent()) {
        const MString folderName = folder->GetAttribute("Name", MString());
        readable = IsPathComponent(folderName);
        MString longer = EscapeName(folderName);
        longer += "~";
        longer += path;
        path = longer;
    }
    if (readable)
        return path;
    MString index("~");
    // A preset missing from the list yields "~-1". IsIndexPath rejects that, so the path never
    // finds anything.
    index += MString::Format("%d", IndexOf(list, &preset));
    return index;
}

int32_t FindPresetByPath(MXMLItem& root, const MPresetList& list, const MString& path)
{
    if (path.IsEmpty())
        return -1;
    if (IsIndexPath(path)) {
        // An index past the end of the list gives -1 rather than clamping.
        const int64_t index = path.Mid(1, MString::kWholeText).ToInteger();
        return index >= 0 && index < list.GetCount() ? int32_t(index) : -1;
    }
    // The first the list holds: a preset of a folder the list leaves out
    // (a second "Randomizer") does not hide a later one it holds.
    int32_t found = -1;
    ForPresetsNamedBy(root, path, [&](MXMLItem* preset) {
        found = IndexOf(list, preset);
        // Returning false once a listed preset is found stops the search at the first one the list
        // holds.
        return found < 0;
    });
    return found;
}

int32_t CountPresetsByPath(MXMLItem& root, const MString& path)
{
    if (path.IsEmpty() || IsIndexPath(path))
        return path.IsEmpty() ? 0 : 1;
    int32_t count = 0;
    ForPresetsNamedBy(root, path, [&](MXMLItem*) {
        ++count;
        return true;
    });
    return count;
}

void RecordCurrentPreset(CurrentPresetRecord& record, MXMLItem& root, const MXMLItem& preset)
{
    MPresetList all;
    CollectPresetList(root, all, false);
    record.id = GetPresetPath(preset, all);
    record.name = preset.GetAttribute("name", MString());
}

MXMLItem* FindCurrentPreset(MXMLItem& root, const CurrentPresetRecord& record)
{
    MPresetList all;
    CollectPresetList(root, all, false);
    const int32_t index = FindPresetByPath(root, all, record.id);
    if (index < 0)
        return nullptr;
    // If the preset now at that index has gained a readable name path, the list has shifted since
    // the record was taken, and the record no longer names it.
    if (IsIndexPath(record.id) && !IsIndexPath(GetPresetPath(*all[index], all)))
        return nullptr;
    return all[index];
}

bool RecordsPresetPlace(const CurrentPresetRecord& record)
{
    return IsIndexPath(record.id);
}

MXMLItem* FindSamePreset(MXMLItem& root, const CurrentPresetRecord& record, const MXMLItem& former)
{
    // The preset at the recorded place wins only if it matches exactly. Otherwise the whole
    // document is searched.
    if (MXMLItem* atPlace = FindCurrentPreset(root, record); atPlace && SameElements(*atPlace, former))
        return atPlace;
    MPresetList all;
    CollectPresetList(root, all, false);
    MXMLItem* found = nullptr;
    for (MXMLItem* preset : all) {
        if (!SameElements(*preset, former))
            continue;
        // A second exact match makes the answer ambiguous, so none is given.
        if (found)
            return nullptr;
        found = preset;
    }
    return found;
}

void StoreStringAttribute(XMLStoreContext& context, const MString& attribute, MString& value, const MString& fallback)
{
    if (context.IsWriting()) {
        // The comparison ignores case, so a value differing from the default only in case is not
        // written.
        if (SameText(value, fallback))
            context.item->RemoveAttribute(attribute);
        else
            context.item->SetAttribute(attribute, value);
        return;
    }
    // When reading, an absent attribute yields the fallback.
    value = context.item->GetAttribute(attribute, fallback);
}

void StoreCurrentPresetID(CurrentPresetRecord& record, XMLStoreContext& context)
{
    StoreStringAttribute(context, "CurrentPresetID", record.id, MString());
    if (context.IsWriting())
        return;
    // A stored name takes priority; otherwise the name is derived from the id.
    if (context.item->FindAttribute("CurrentPresetName")) {
        record.name = context.item->GetAttribute("CurrentPresetName", MString());
        return;
    }
    record.name = CurrentPresetNameFromID(record.id);
}

void ValidatePresetTree(MXMLItem& root, const MPresetTreeLimits& limits)
{
    const int32_t rootLevel = root.GetLevel();
    WalkPresetTree(root, [&](MXMLItem& item) {
        // Depth is measured from the root passed in, not from the document's top. With the default
        // limit, an element 65 levels below the root throws.
        if (item.GetLevel() - rootLevel > limits.maximumDepth)
            MThrow("The presets are nested too deeply.");
        if (IsPresetElement(item)) {
            if (limits.presetNamesRequired)
                item.GetRequiredAttribute("name");
            // A preset's own content is not checked for depth or names.
            return PresetWalk::kSkipChildren;
        }
        if (IsDirectoryElement(item))
            item.GetRequiredAttribute("Name");
        return PresetWalk::kContinue;
    });
}
