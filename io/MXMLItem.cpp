/*
 * Carries out the case-insensitive XML element tree. Items and attributes are allocated through
 * the node pool, and each item keeps its attributes sorted by name for binary search. Sub-items
 * are kept in an owning list, with parent, level and sibling links alongside it; the links are set
 * when an item is appended and rebuilt by RelinkSubItems after a reorder. Removal paths empty the
 * sub-item caches from the acting item up to the root. Deep walks use WalkXMLTree with a pre-order
 * callback and a leave callback, or an explicit stack (ReleaseSubTree, RandomMerge,
 * MXMLTreeIterator), so tree depth does not consume the machine stack.
 */
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "core/MObject.h"
#include "core/MRandom.h"
#include "core/MSortedArray.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MXMLNodePool.h"
#include "io/MXMLTreeWalk.h"

#include <algorithm>
#include <memory>

namespace {

bool SameName(const MString& a, const MString& b) noexcept
{
    return MString::CompareNoCase(a, b) == 0;
}

[[noreturn]] void ThrowWithName(const char* pattern, const MString& name)
{
    // The pattern is translated before its {0} is replaced by the name, so the name itself is
    // never translated.
    MThrow(MStringFormatter::Format(MTranslateMessage(pattern), name));
}

bool Contains(const MXMLItem* ancestor, const MXMLItem* item) noexcept
{
    // Climbs from item through its parents, so this is true also when item equals ancestor.
    for (; item; item = item->GetParent()) {
        if (item == ancestor)
            return true;
    }
    return false;
}

// A text of a read's arena gets a block of its own: a tree copied or merged
// into another keeps no read's arena alive.
MString KeptCopy(const MString& text)
{
    return text.IsLent() ? MString(text.GetUnits(), text.GetLength()) : text;
}

void CopyAttributes(MXMLItem& destination, const MXMLItem& source)
{
    // Both name and value go through KeptCopy. The destination's SetAttribute keeps its own list
    // sorted whatever order the source gives.
    for (const MAttribute* attribute : source.GetAttributes())
        destination.SetAttribute(KeptCopy(attribute->name), KeptCopy(attribute->value));
}

} // namespace

void* MAttribute::operator new(size_t bytes)
{
    return MXMLNodePool::AllocateNode(bytes);
}

void MAttribute::operator delete(void* block, size_t bytes) noexcept
{
    MXMLNodePool::FreeNode(block, bytes);
}

void* MXMLItem::operator new(size_t bytes)
{
    return MXMLNodePool::AllocateNode(bytes);
}

void MXMLItem::operator delete(void* block, size_t bytes) noexcept
{
    MXMLNodePool::FreeNode(block, bytes);
}

MXMLItem::MXMLItem() noexcept = default;

MXMLItem::~MXMLItem()
{
    // Order matters: the owned attached object goes first, then the attributes and strings, and
    // the sub-tree last.
    SetAttachedObject(nullptr, 0);
    fAttributes.ClearPointerArray(false, true);
    text.Clear();
    name.Clear();
    ReleaseSubTree();
}

MXMLItem* MXMLItem::GetSubItem(int32_t index) const
{
    fSubItems.CheckIndex(index);
    return fSubItems[index];
}

// Deletes the sub-tree bottom-up, always taking the last sub-item, so that
// neither the machine stack nor the heap is needed however deep the tree is.
void MXMLItem::ReleaseSubTree() noexcept
{
    MXMLItem* node = this;
    for (;;) {
        const int32_t count = node->fSubItems.GetCount();
        if (count > 0) {
            node = node->fSubItems[count - 1];
            continue;
        }
        if (node == this)
            break;
        MXMLItem* parent = node->fParent;
        // The slot is emptied and dropped before the delete, so the parent's list never holds a
        // pointer to a freed item.
        parent->fSubItems[parent->fSubItems.GetCount() - 1] = nullptr;
        parent->fSubItems.RemoveAt(parent->fSubItems.GetCount() - 1, true, false);
        delete node;
        node = parent;
    }
    // Only runs once every sub-item is gone; it gives back the list's storage.
    fSubItems.ClearPointerArray(true, true);
}

void MXMLItem::ForgetSubItemCaches() noexcept
{
    // Walks from this item up to the root. A cached hit found by HasSubItem can belong to any
    // ancestor, so clearing only this item would not be enough.
    for (MXMLItem* item = this; item; item = item->fParent)
        item->fSubItemCache = nullptr;
}

void MXMLItem::RelinkSubItems() noexcept
{
    MXMLItem* previous = nullptr;
    // Links follow list order: the first item has no previous sibling and the last has no next
    // one. An empty list changes nothing.
    for (MXMLItem* item : fSubItems) {
        item->fPreviousSibling = previous;
        item->fNextSibling = nullptr;
        if (previous)
            previous->fNextSibling = item;
        previous = item;
    }
}

// --- Building the tree -------------------------------------------------------

MXMLItem* MXMLItem::AddSubItem(const MString& subItemName)
{
    // The check is on the parent. At level 1023 a child gets 1024, the deepest allowed; at level
    // 1024 this throws before anything is allocated.
    if (fLevel >= kMaxLevel)
        MThrow("XML elements are nested too deeply.");
    auto item = std::make_unique<MXMLItem>();
    item->name = subItemName;
    item->fParent = this;
    item->fLevel = fLevel + 1;
    MXMLItem* last = fSubItems.IsEmpty() ? nullptr : fSubItems[fSubItems.GetCount() - 1];
    MXMLItem* added = item.get();
    fSubItems.Add(std::move(item));
    // The links are set after the list took ownership, from the item that was last before it.
    added->fPreviousSibling = last;
    if (last)
        last->fNextSibling = added;
    return added;
}

MXMLItem* MXMLItem::GetOrCreateSubItem(const MString& subItemName)
{
    if (MXMLItem* item = FindFirstSubItem(subItemName))
        return item;
    return AddSubItem(subItemName);
}

MXMLItem* MXMLItem::GetOrCreateSubItemByAttribute(const MString& subItemName, const MString& attributeName,
                                                  const MString& value)
{
    // The value is matched ignoring case, but a new item stores the value exactly as given.
    if (MXMLItem* item = FindSubItemByAttribute(subItemName, attributeName, value))
        return item;
    MXMLItem* item = AddSubItem(subItemName);
    item->SetAttribute(attributeName, value);
    return item;
}

// --- Attributes ----------------------------------------------------------------

const MAttribute* MXMLItem::FindAttribute(const MString& attributeName) const
{
    // Binary search works only because every insertion keeps the list sorted by MNoCaseOrder.
    const int32_t index = fAttributes.FindSorted(attributeName, MNoCaseOrder{});
    return index < 0 ? nullptr : fAttributes[index];
}

MString MXMLItem::GetAttribute(const MString& attributeName, const MString& defaultText) const
{
    const int32_t index = fAttributes.FindSorted(attributeName, MNoCaseOrder{});
    return index < 0 ? defaultText : fAttributes[index]->value;
}

bool MXMLItem::HasAttribute(const MString& attributeName)
{
    const int32_t index = fAttributes.FindSorted(attributeName, MNoCaseOrder{});
    // Replaced on every call, so a failed test leaves the cache empty, not holding the previous
    // hit.
    fAttributeCache = index < 0 ? nullptr : fAttributes[index];
    return fAttributeCache != nullptr;
}

MString MXMLItem::GetCachedAttribute() const
{
    if (!fAttributeCache) {
        MThrowUntranslated(
            "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.");
    }
    // Returns a copy of the value, so later changes to the attribute do not alter the returned
    // text.
    return fAttributeCache->value;
}

MString MXMLItem::GetRequiredAttribute(const MString& attributeName) const
{
    const int32_t index = fAttributes.FindSorted(attributeName, MNoCaseOrder{});
    if (index < 0)
        ThrowWithName("Could not find required attribute ({0}).", attributeName);
    return fAttributes[index]->value;
}

void MXMLItem::InsertAttribute(std::unique_ptr<MAttribute> attribute)
{
    // Before the first name not smaller, found by halving: the list is
    // always in order, so names set in order cost no scan of the list.
    MAttribute* const* place = std::lower_bound(
        fAttributes.begin(), fAttributes.end(), attribute.get(),
        [](const MAttribute* stored, const MAttribute* added) { return MNoCaseOrder{}(stored, added) < 0; });
    // Released only after InsertAt has stored the pointer; if InsertAt throws, the unique_ptr
    // still frees the attribute.
    fAttributes.InsertAt(static_cast<int32_t>(place - fAttributes.begin()), attribute.get());
    attribute.release();
}

void MXMLItem::SetAttribute(const MString& attributeName, const MString& value)
{
    // Names set in order (a copy, a store) go last, found with one comparison.
    const int32_t count = fAttributes.GetCount();
    // Fast path: setting "a", "b", "c" in that order costs one comparison each and appends. A name
    // equal to the last one falls through and replaces that value.
    if (count == 0 || MString::CompareNoCase(fAttributes[count - 1]->name, attributeName) < 0) {
        fAttributes.Add(std::make_unique<MAttribute>(MAttribute{attributeName, value}));
        return;
    }
    const int32_t index = fAttributes.FindSorted(attributeName, MNoCaseOrder{});
    // The existing attribute keeps its stored name; only its value changes.
    if (index >= 0)
        fAttributes[index]->value = value;
    else
        InsertAttribute(std::make_unique<MAttribute>(MAttribute{attributeName, value}));
}

void MXMLItem::SetAttribute(const MString& attributeName, int value)
{
    SetAttribute(attributeName, MString::FromInteger(value));
}

void MXMLItem::SetAttribute(const MString& attributeName, long long value)
{
    SetAttribute(attributeName, MString::FromInteger(value));
}

void MXMLItem::SetAttribute(const MString& attributeName, unsigned long long value)
{
    SetAttribute(attributeName, MString::FromUnsigned(value));
}

void MXMLItem::SetAttribute(const MString& attributeName, double value)
{
    // Twelve significant digits.
    SetAttribute(attributeName, MString::FromDouble(value, 12));
}

void MXMLItem::SetAttribute(const MString& attributeName, float value)
{
    // Six digits of precision, as passed to FromDouble.
    SetAttribute(attributeName, MString::FromDouble(value, 6));
}

void MXMLItem::RemoveAttribute(const MString& attributeName)
{
    const int32_t index = fAttributes.FindSorted(attributeName, MNoCaseOrder{});
    if (index < 0)
        return;
    // The cache is emptied when it holds this attribute, so GetCachedAttribute cannot read the
    // removed one.
    if (fAttributes[index] == fAttributeCache)
        fAttributeCache = nullptr;
    fAttributes.RemoveAt(index, false, false);
}

void MXMLItem::RemoveAllAttributes() noexcept
{
    fAttributeCache = nullptr;
    fAttributes.ClearPointerArray(false, true);
}

void MXMLItem::TakeAttributes(MAttributeList& attributes)
{
    // The empty case moves the whole list in its given order, so lookups here depend on the list
    // arriving already sorted by name.
    if (fAttributes.IsEmpty()) {
        // Storage made to measure once; the list keeps its own for reuse.
        fAttributes.ReservePow2(attributes.GetCount());
        for (MAttribute* attribute : attributes)
            fAttributes.Add(attribute);
        // Empties the source list's slots; the attributes now belong to this item.
        attributes.ClearPointerArray(true, false);
        return;
    }
    // Taken one at a time from the front, each placed by InsertAttribute in sorted position.
    while (!attributes.IsEmpty()) {
        MAttribute* attribute = attributes[0];
        attributes.RemoveAt(0, true, false);
        InsertAttribute(std::unique_ptr<MAttribute>(attribute));
    }
}

// --- Sub-items -------------------------------------------------------------------

bool MXMLItem::FindSubItem(const MString& subItemName)
{
    // The cache is set from the first direct match only, unlike HasSubItem, which searches the
    // whole sub-tree.
    fSubItemCache = FindFirstSubItem(subItemName);
    return fSubItemCache != nullptr;
}

MXMLItem* MXMLItem::FindFirstSubItem(const MString& subItemName) const
{
    for (MXMLItem* item : fSubItems) {
        if (SameName(item->name, subItemName))
            return item;
    }
    return nullptr;
}

bool MXMLItem::HasSubItem(const MString& subItemName)
{
    MXMLItem* hit = nullptr;
    WalkXMLTree(
        this,
        [&](MXMLItem* item, int32_t depth) {
            // Depth 0 is this item itself, so it never matches its own name.
            if (depth > 0 && SameName(item->name, subItemName)) {
                hit = item;
                // Stopping ends the walk at the first match in pre-order.
                return MXMLWalkStep::Stop;
            }
            return MXMLWalkStep::Descend;
        },
        // Every item whose sub-tree was searched in vain forgets its hit.
        [](MXMLItem* item, int32_t) { item->fSubItemCache = nullptr; });
    if (hit) {
        // Sets the cache on every item from the hit's parent up to this, the ones the leave
        // callback had not cleared on the way down.
        for (MXMLItem* item = hit->fParent; item; item = item->fParent) {
            item->fSubItemCache = hit;
            if (item == this)
                break;
        }
    }
    return hit != nullptr;
}

MXMLItem* MXMLItem::GetCachedSubItem() const
{
    if (!fSubItemCache) {
        MThrowUntranslated(
            "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
    }
    return fSubItemCache;
}

MXMLItem* MXMLItem::GetRequiredSubItem(const MString& subItemName) const
{
    MXMLItem* item = FindFirstSubItem(subItemName);
    if (!item)
        ThrowWithName("Could not find required subitem ({0}).", subItemName);
    return item;
}

MXMLItem* MXMLItem::FindSubItemByAttribute(const MString& subItemName, const MString& attributeName,
                                           const MString& value)
{
    for (MXMLItem* item : fSubItems) {
        // HasAttribute is used for its cache, so each candidate's attribute cache ends on this
        // name or empty.
        if (SameName(item->name, subItemName) && item->HasAttribute(attributeName) &&
            MString::CompareNoCase(item->GetCachedAttribute(), value) == 0)
            return item;
    }
    return nullptr;
}

int32_t MXMLItem::CountSubItems(const MString& subItemName) const
{
    int32_t count = 0;
    WalkXMLTree(
        this,
        [&](const MXMLItem* item, int32_t depth) {
            // Counts every depth below this item, so a match nested inside another match is
            // counted too.
            if (depth > 0 && SameName(item->name, subItemName))
                ++count;
            return MXMLWalkStep::Descend;
        },
        [](const MXMLItem*, int32_t) {});
    return count;
}

int32_t MXMLItem::CountMatchingSubItems(const MString& subItemName, const MString& attribute1,
                                        const MString& text1, const MString& attribute2,
                                        const MString& text2) const
{
    int32_t count = 0;
    WalkXMLTree(
        this,
        [&](const MXMLItem* item, int32_t depth) {
            // An absent attribute reads as an empty string, and the two conditions are joined with
            // or.
            if (depth > 0 && SameName(item->name, subItemName) &&
                (item->GetAttribute(attribute1, MString()).Find(text1) >= 0 ||
                 item->GetAttribute(attribute2, MString()).Find(text2) >= 0))
                ++count;
            return MXMLWalkStep::Descend;
        },
        [](const MXMLItem*, int32_t) {});
    return count;
}

void MXMLItem::RemoveAllSubItems() noexcept
{
    ForgetSubItemCaches();
    ReleaseSubTree();
}

void MXMLItem::RemoveSubItems(const MString& subItemName) noexcept
{
    bool removed = false;
    // Walks backwards so removals do not shift the indices still to be visited.
    for (int32_t i = fSubItems.GetCount() - 1; i >= 0; --i) {
        if (SameName(fSubItems[i]->name, subItemName)) {
            fSubItems.RemoveAt(i, false, false);
            removed = true;
        }
    }
    // Caches and links are redone only when something went away, and then once for the whole pass.
    if (removed) {
        ForgetSubItemCaches();
        RelinkSubItems();
    }
}

void MXMLItem::Clear() noexcept
{
    // The name and the attached object are left alone, as is the place in the parent.
    RemoveAllAttributes();
    text.Clear();
    RemoveAllSubItems();
}

void MXMLItem::Delete(MXMLItem* item) noexcept
{
    if (!item)
        return;
    MXMLItem* parent = item->fParent;
    // A root has no list to leave, so it is deleted directly.
    if (!parent) {
        delete item;
        return;
    }
    // The item's index is found by scanning; RemoveXMLNodeAt then unlinks it, empties the caches
    // and deletes it.
    for (int32_t i = 0; i < parent->fSubItems.GetCount(); ++i) {
        if (parent->fSubItems[i] == item) {
            RemoveXMLNodeAt(*parent, i, false, false);
            return;
        }
    }
}

void MXMLItem::SortSubItems(const MString& attributeName)
{
    // The comparator returns a CompareNoCase result, and an absent attribute counts as empty text.
    fSubItems.QuickSort([&attributeName](const MXMLItem* a, const MXMLItem* b) {
        return MString::CompareNoCase(a->GetAttribute(attributeName, MString()),
                                      b->GetAttribute(attributeName, MString()));
    });
    RelinkSubItems();
}

void MXMLItem::MoveSubItem(int32_t from, int32_t to) noexcept
{
    const int32_t count = fSubItems.GetCount();
    if (count == 0)
        return;
    // Example with five sub-items: from -3 becomes 0 and to 9 becomes 4, so out-of-range values
    // never throw.
    fSubItems.MoveItem(std::clamp(from, 0, count - 1), std::clamp(to, 0, count - 1));
    RelinkSubItems();
}

void MXMLItem::SortSubItemsByName()
{
    // Insertion keeps equal names in their order (the folders before the
    // presets of a preset folder, each group as it was).
    for (int32_t i = 1; i < fSubItems.GetCount(); ++i) {
        int32_t place = i;
        // The strict greater-than stops before an equal name, which keeps equal names in their
        // original order.
        while (place > 0 && MString::CompareNoCase(fSubItems[place - 1]->name, fSubItems[i]->name) > 0)
            --place;
        if (place != i)
            fSubItems.MoveItem(i, place);
    }
    RelinkSubItems();
}

int32_t MXMLItem::GetDepthBelow() const noexcept
{
    // A leaf gives 0, and an item whose only child is a leaf gives 1.
    int32_t deepest = 0;
    for (const MXMLItem* sub : fSubItems)
        deepest = std::max(deepest, 1 + sub->GetDepthBelow());
    return deepest;
}

namespace {

// Goes through a function pointer because the caller's lambda, written inside a member, may assign
// the private fLevel while this free function may not.
void SetSubTreeLevel(MXMLItem& item, int32_t level, void (*set)(MXMLItem&, int32_t))
{
    set(item, level);
    for (MXMLItem* sub : item.GetSubItems())
        SetSubTreeLevel(*sub, level + 1, set);
}

}  // namespace

void MXMLItem::AdoptSubItem(std::unique_ptr<MXMLItem> item)
{
    // An item that has a parent is still owned by that parent's list, so only roots are accepted.
    if (!item || item->fParent)
        MThrow("Only a root element can be adopted.");
    // Example: at level 1000 with a sub-tree 30 levels deep, 1000 + 1 + 30 = 1031 > 1024 throws
    // before the list changes.
    if (fLevel + 1 + item->GetDepthBelow() > kMaxLevel)
        MThrow("XML elements are nested too deeply.");
    MXMLItem* last = fSubItems.IsEmpty() ? nullptr : fSubItems[fSubItems.GetCount() - 1];
    MXMLItem* added = item.get();
    fSubItems.Add(std::move(item));
    added->fParent = this;
    added->fPreviousSibling = last;
    added->fNextSibling = nullptr;
    if (last)
        last->fNextSibling = added;
    // The adopted root gets this level plus one, and each item below gets one more than its
    // parent.
    SetSubTreeLevel(*added, fLevel + 1, [](MXMLItem& node, int32_t level) { node.fLevel = level; });
    ForgetSubItemCaches();
}

void MXMLItem::SetAttachedObject(MObject* object, int32_t mode) noexcept
{
    // Only an object held in owned mode is deleted; an object attached in another mode is left to
    // its owner.
    MObject* old = fAttachedMode == kOwnedObject ? fAttachedObject : nullptr;
    fAttachedObject = object;
    fAttachedMode = mode;
    // Re-setting the same pointer does not delete the object just installed. The delete runs only
    // after the fields hold the new object.
    if (old != object)
        delete old;
}

// --- Random merge --------------------------------------------------------------------

namespace {

bool RandomBit16(uint32_t value) noexcept
{
    // Bit 16 of the raw value, so each call gives an even chance.
    return (value & 0x10000u) != 0;
}

// One level of the merge: this item's sub-items are walked by index; a
// sub-item that is merged recursively gets a frame of its own, and the
// matched sub-item of the other tree is deleted when that frame is done.
struct MergeFrame {
    MXMLItem* self;
    MXMLItem* other;
    int32_t index;
    MXMLItem* matched; // the other's sub-item being merged into sub-item index
};

void FinishMerge(MXMLItem& self, MXMLItem& other)
{
    // Only sub-items of other that were not matched and deleted remain here. Each is copied
    // shallowly (name, text, attributes, no sub-items) when the random bit is set.
    for (const MXMLItem* left : other.GetSubItems()) {
        if (RandomBit16(MRandom::Next())) {
            MXMLItem* added = self.AddSubItem(KeptCopy(left->name));
            added->text = KeptCopy(left->text);
            CopyAttributes(*added, *left);
        }
    }
    for (const MAttribute* attribute : other.GetAttributes()) {
        // An attribute of other replaces or joins this item's when the high bits give remainder 0
        // modulo 3.
        if ((MRandom::Next() >> 16) % 3 == 0)
            self.SetAttribute(KeptCopy(attribute->name), KeptCopy(attribute->value));
    }
}

} // namespace

void MXMLItem::RandomMerge(MXMLItem& other, bool recurse)
{
    // Checked in both directions, so neither tree may be a sub-tree of the other.
    if (Contains(this, &other) || Contains(&other, this))
        MThrow("An XML tree cannot be merged with a part of itself.");
    MArray<MergeFrame> frames;
    // Starts a level: the text is taken from the other tree on a random bit, and a frame is pushed
    // at index 0.
    auto begin = [&frames](MXMLItem& self, MXMLItem& from) {
        if (RandomBit16(MRandom::Next()))
            self.text = KeptCopy(from.text);
        frames.Add(MergeFrame{&self, &from, 0, nullptr});
    };
    begin(*this, other);
    while (!frames.IsEmpty()) {
        const int32_t top = frames.GetCount() - 1;
        MergeFrame frame = frames[top];
        // A set matched field means the child frame pushed for this index has been popped; the
        // matched item is deleted and the walk moves on.
        if (frame.matched) {
            // The recursive merge of sub-item index has finished.
            Delete(frame.matched);
            frames[top].matched = nullptr;
            frames[top].index = frame.index + 1;
            continue;
        }
        MXMLItem& self = *frame.self;
        // All of this level's sub-items are done, so unmatched parts of other are mixed in and the
        // frame is popped.
        if (frame.index >= self.GetSubItemCount()) {
            FinishMerge(self, *frame.other);
            frames.RemoveAt(top, false, false);
            continue;
        }
        int32_t i = frame.index;
        MXMLItem* s = self.fSubItems[i];
        const MString subName = s->name;
        // Computed before any change, because deleting s or appending shifts the list.
        const bool sameAsNext =
            i + 1 < self.GetSubItemCount() && SameName(self.fSubItems[i + 1]->name, subName);
        MXMLItem* o = frame.other->FindFirstSubItem(subName);
        if (!o) {
            frames[top].index = i + 1;
            continue;
        }
        // k takes one of eight values, 0 to 7, drawn from three bits above bit 15.
        const uint32_t k = (MRandom::Next() >> 16) & 7;
        if (k == 1) {
            // With k of 1, the matched item of other replaces s wholesale.
            XMLNodeCopy(*s, *o);
        } else if (k == 2 && sameAsNext) {
            if (RandomBit16(MRandom::Next())) {
                Delete(s);
                // Decrementing lets the later i + 1 land on the same index, where the next item
                // now sits.
                --i;
            } else {
                // The copy of o is appended at the end; the walk will reach it later too.
                XMLNodeCopy(*self.AddSubItem(subName), *o);
            }
        } else if (k != 0 && recurse) {
            frames[top].matched = o;
            begin(*s, *o);
            continue;
        }
        // Reached with k of 0, or whenever the case above did not recurse; o leaves the other tree
        // either way.
        Delete(o);
        frames[top].index = i + 1;
    }
}

// --- Copy and removal ------------------------------------------------------------------

void XMLNodeCopy(MXMLItem& destination, const MXMLItem& source)
{
    if (&destination == &source)
        return;
    // The copy is built aside first: a failure leaves the destination as it
    // was, and either item may lie inside the other.
    MXMLItem copy;
    // The copy takes destination's level, so AddSubItem's depth check throws before destination is
    // touched.
    copy.fLevel = destination.fLevel;
    copy.name = KeptCopy(source.name);
    copy.text = KeptCopy(source.text);
    CopyAttributes(copy, source);
    MArray<MXMLItem*> copies;
    copies.Add(&copy);
    WalkXMLTree(
        &source,
        [&](const MXMLItem* item, int32_t depth) {
            if (depth == 0)
                return MXMLWalkStep::Descend;
            // copies[d] holds the copy of the latest source item at depth d. Example: root, A at
            // depth 1, B under A at depth 2, then C at depth 1. C goes under copies[0] and
            // replaces copies[1].
            MXMLItem* added = copies[depth - 1]->AddSubItem(KeptCopy(item->name));
            added->text = KeptCopy(item->text);
            CopyAttributes(*added, *item);
            if (copies.GetCount() > depth)
                copies[depth] = added;
            else
                copies.Add(added);
            return MXMLWalkStep::Descend;
        },
        [](const MXMLItem*, int32_t) {});

    // The copy is complete by this point, so deleting destination's sub-tree cannot disturb a
    // source that lay inside it.
    destination.RemoveAllAttributes();
    destination.RemoveAllSubItems();
    destination.name = copy.name;
    destination.text = copy.text;
    destination.fAttributes.MoveAllFrom(copy.fAttributes);
    destination.fSubItems.MoveAllFrom(copy.fSubItems);
    // Only the direct sub-items need their parent reset; the deeper ones were linked to their
    // copied parents by AddSubItem.
    for (MXMLItem* item : destination.fSubItems)
        item->fParent = &destination;
}

void XMLNodeCopyInto(MXMLItem& target, const MXMLItem& source)
{
    // Copied aside first, so that source may be target itself or lie inside it.
    MXMLItem copy;
    // source is fully copied before target changes, so adding to target cannot change what is
    // read.
    XMLNodeCopy(copy, source);
    for (const MAttribute* attribute : copy.GetAttributes())
        target.SetAttribute(attribute->name, attribute->value);
    for (const MXMLItem* sub : copy.GetSubItems())
        XMLNodeCopy(*target.AddSubItem(sub->name), *sub);
}

MXMLItem* RemoveXMLNodeAt(MXMLItem& owner, int32_t index, bool keep, bool shrink)
{
    MXMLItemList& list = owner.fSubItems;
    // Throws before any link or list changes.
    list.CheckIndex(index);
    MXMLItem* item = list[index];
    MXMLItem* previous = index > 0 ? list[index - 1] : nullptr;
    MXMLItem* next = index + 1 < list.GetCount() ? list[index + 1] : nullptr;
    // Stitches the neighbours together, so the sibling chain skips the removed item.
    if (previous)
        previous->fNextSibling = next;
    if (next)
        next->fPreviousSibling = previous;
    item->fPreviousSibling = nullptr;
    item->fNextSibling = nullptr;
    list.RemoveAt(index, true, shrink);
    // Empties the caches of owner and its ancestors, so none points at the removed item or
    // anything below it.
    owner.ForgetSubItemCaches();
    if (keep) {
        // A kept item becomes a root the caller owns. Its level and its sub-tree's levels are not
        // changed.
        item->fParent = nullptr;
        return item;
    }
    delete item;
    return nullptr;
}

// --- Iterators ---------------------------------------------------------------------------

void MXMLItemIterator::Init(const MXMLItem* item, const MString& wantedName)
{
    fItem = item;
    fWantedName = wantedName;
    fCurrent = nullptr;
    // An index of -1 makes the first Advance look at sub-item 0.
    fIndex = -1;
}

template <typename Matches>
MXMLItem* MXMLItemIterator::Advance(Matches matches)
{
    fCurrent = nullptr;
    if (!fItem)
        return nullptr;
    const int32_t count = fItem->GetSubItemCount();
    // Once the index reaches count it stays there. Example with three sub-items: 0, 1 and 2 are
    // tried, then every later call returns null.
    if (fIndex < count)
        ++fIndex;
    for (; fIndex < count; ++fIndex) {
        MXMLItem* item = fItem->GetSubItems()[fIndex];
        if (matches(item->name)) {
            fCurrent = item;
            return item;
        }
    }
    return nullptr;
}

MXMLItem* MXMLItemIterator::Next()
{
    return Advance([this](const MString& itemName) { return SameName(itemName, fWantedName); });
}

MXMLItem* MXMLItemIterator::NextWithPrefix()
{
    return Advance([this](const MString& itemName) {
        const int32_t length = fWantedName.GetLength();
        // Compares only the first length units of the item's name, ignoring case.
        return itemName.GetLength() >= length &&
               MString::CompareNoCase(itemName, 0, fWantedName, 0, length) == 0;
    });
}

MXMLItem* MXMLItemIterator::GetItem() const
{
    if (!fCurrent)
        MThrowUntranslated("XML item iterator has not been initialized.");
    return fCurrent;
}

void MXMLTreeIterator::Init(MXMLItem* root)
{
    fStack.Clear(false, false);
    // The root is pushed with child index -1, so the first Next increments it to 0. A null root
    // leaves the stack empty, and Next then returns null.
    if (root)
        fStack.Add(Entry{root, -1});
    // GetItem right after Init gives the root itself.
    fCurrent = root;
    currentRemoved = false;
}

MXMLItem* MXMLTreeIterator::Next()
{
    bool removed = currentRemoved;
    currentRemoved = false;
    for (;;) {
        if (fStack.IsEmpty()) {
            fCurrent = nullptr;
            return nullptr;
        }
        if (removed) {
            // The removed item's own entry goes (an item without attributes
            // or sub-items never had one); its successor now has the index
            // the parent entry holds. Only the pointer value of the deleted
            // item is compared.
            removed = false;
            if (fStack[fStack.GetCount() - 1].item == fCurrent) {
                fStack.RemoveAt(fStack.GetCount() - 1, false, false);
                if (fStack.IsEmpty())
                    continue;
            }
        } else {
            // Only when nothing was removed does the parent's index move on. Example: the item at
            // index 2 is removed, the index stays 2, and the successor that slid into slot 2 is
            // visited next.
            ++fStack[fStack.GetCount() - 1].childIndex;
        }
        const Entry top = fStack[fStack.GetCount() - 1];
        // Once an entry's sub-items are used up it is popped, and its parent's index advances on
        // the next turn of the loop.
        if (top.childIndex >= top.item->GetSubItemCount()) {
            fStack.RemoveAt(fStack.GetCount() - 1, false, false);
            continue;
        }
        MXMLItem* item = top.item->GetSubItems()[top.childIndex];
        fCurrent = item;
        // Items without attributes or sub-items are never pushed, which is why removal compares
        // only the top entry's pointer.
        if (item->GetAttributeCount() > 0 || item->GetSubItemCount() > 0)
            fStack.Add(Entry{item, -1});
        return item;
    }
}

MXMLItem* MXMLTreeIterator::GetItem() const
{
    if (!fCurrent)
        MThrowUntranslated("XML item iterator has not been initialized.");
    return fCurrent;
}
