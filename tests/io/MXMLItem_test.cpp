/*
 * Checks MXMLItem as a tree in memory: attributes are kept in case-insensitive order, with a cache
 * filled by HasAttribute, and numbers are written the same whatever the locale. Sub-items are
 * linked to their parent and siblings; the file covers lookups, counts, removal, sorting,
 * iterators that survive deletion, deep copies that keep the destination's place, the nesting
 * bound, owned attached objects, StoreXMLList, and RandomMerge. ExpectLinksFollowLists confirms
 * after each change that parent, level and sibling links agree with the sub-item lists. The
 * RandomMerge cases search for a seed whose MRandom draws steer the merge down a chosen branch, so
 * their outcomes depend on how many draws the merge takes and which bits it reads.
 */
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "core/MObject.h"
#include "core/MRandom.h"
#include "tests/core/MStringTestSupport.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// The message of the MException that body throws.
template <typename Body>
std::string ThrownMessage(Body&& body)
{
    // Thrown runs body and returns the MException it throws; only the message text is kept.
    return Text(Thrown(body).GetMessage());
}

// The sibling links and parents of every list follow the list's order.
void ExpectLinksFollowLists(const MXMLItem& item)
{
    // previous trails one step behind, so each sub-item's previous link and the earlier item's
    // next link are checked as a pair. The recursion covers the whole tree, and the last sub-item
    // must have no next sibling.
    const MXMLItem* previous = nullptr;
    for (const MXMLItem* sub : item.GetSubItems()) {
        EXPECT_EQ(sub->GetParent(), &item);
        EXPECT_EQ(sub->GetLevel(), item.GetLevel() + 1);
        EXPECT_EQ(sub->GetPreviousSibling(), previous);
        if (previous) {
            EXPECT_EQ(previous->GetNextSibling(), sub);
        }
        previous = sub;
        ExpectLinksFollowLists(*sub);
    }
    if (previous) {
        EXPECT_EQ(previous->GetNextSibling(), nullptr);
    }
}

// Increments a shared counter when destroyed, so tests can count deletions of attached objects.
class CountedObject : public MObject {
public:
    explicit CountedObject(int& deleted) : fDeleted(deleted) {}
    ~CountedObject() override { ++fDeleted; }

private:
    // The counter is held by reference and must outlive the object.
    int& fDeleted;
};

TEST(MXMLItemTest, AttributesStaySortedIgnoringCase)
{
    MXMLItem item;
    item.SetAttribute("b", "1");
    item.SetAttribute("C", "2");
    item.SetAttribute("a", "3");
    // The order ignores case: "C" follows "b".
    EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"a", "b", "C"}));

    item.SetAttribute("Value", 1);
    // Names equal but for case are one attribute: setting "value" replaces the value of "Value"
    // and keeps its first spelling, and "VALUE" finds it.
    item.SetAttribute("value", 2);
    EXPECT_EQ(item.GetAttributeCount(), 4);
    EXPECT_EQ(item.GetAttribute("VALUE", "x"), "2");
    EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"a", "b", "C", "Value"}));

    item.RemoveAttribute("B");
    // Removing a missing name is ignored.
    item.RemoveAttribute("missing");
    EXPECT_EQ(AttributeNames(item), (std::vector<std::string>{"a", "C", "Value"}));
}

TEST(MXMLItemTest, MissingAttributes)
{
    MXMLItem item;
    item.SetAttribute("present", "yes");
    EXPECT_EQ(item.GetAttribute("missing", "x"), "x");
    EXPECT_EQ(item.GetRequiredAttribute("Present"), "yes");
    EXPECT_EQ(ThrownMessage([&] { item.GetRequiredAttribute("missing"); }),
              "Could not find required attribute (missing).");
    EXPECT_EQ(ThrownMessage([&] { item.GetRequiredSubItem("child"); }), "Could not find required subitem (child).");
}

TEST(MXMLItemTest, AttributeCache)
{
    const std::string cacheMessage =
        "There is no attribute in the cache. Previous call to HasAttribute probably did not succeed.";
    MXMLItem item;
    item.SetAttribute("a", "1");
    item.SetAttribute("b", "2");
    // The cache is empty until HasAttribute succeeds.
    EXPECT_EQ(ThrownMessage([&] { item.GetCachedAttribute(); }), cacheMessage);
    ASSERT_TRUE(item.HasAttribute("A"));
    EXPECT_EQ(item.GetCachedAttribute(), "1");
    EXPECT_FALSE(item.HasAttribute("zz"));
    // A failed HasAttribute empties the cache again.
    EXPECT_EQ(ThrownMessage([&] { item.GetCachedAttribute(); }), cacheMessage);

    ASSERT_TRUE(item.HasAttribute("a"));
    item.RemoveAttribute("b");
    EXPECT_EQ(item.GetCachedAttribute(), "1");  // another attribute went
    // Removing the cached attribute itself empties the cache.
    item.RemoveAttribute("a");
    EXPECT_EQ(ThrownMessage([&] { item.GetCachedAttribute(); }), cacheMessage);
}

// The stored texts of numbers follow printf in the C locale, whatever locale
// the host has set.
TEST(MXMLItemTest, NumbersAreWrittenLikePrintfInTheCLocale)
{
    const char* commaLocale = nullptr;
    // Tries a few locales that use a comma as the decimal sign; if none is installed, the checks
    // still run in the C locale.
    for (const char* localeName : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
        if (std::setlocale(LC_NUMERIC, localeName)) {
            commaLocale = localeName;
            break;
        }
    }
    const double doubles[] = {0.1, 0.00001, 0.5, 1.0 / 3.0, -2.5e-300, 1e300, 123456789012345.0, 0.0, -0.0, 100};
    const float floats[] = {0.5f, -1.25f, 1e-7f, 3.4e38f, 1.0f / 3.0f, 0.0f};
    std::vector<std::string> expectedDoubles, expectedFloats;
    // The expected texts are made in the C locale, with %.12g for doubles and %.06f for floats.
    std::setlocale(LC_NUMERIC, "C");
    char reference[512];
    for (double value : doubles) {
        std::snprintf(reference, sizeof reference, "%.12g", value);
        expectedDoubles.push_back(reference);
    }
    for (float value : floats) {
        std::snprintf(reference, sizeof reference, "%.06f", value);
        expectedFloats.push_back(reference);
    }
    // The comma locale is set again before writing, so an item that formatted through the locale
    // would write commas and fail.
    if (commaLocale)
        std::setlocale(LC_NUMERIC, commaLocale);

    MXMLItem item;
    for (size_t i = 0; i < std::size(doubles); ++i) {
        item.SetAttribute("d", doubles[i]);
        EXPECT_EQ(Text(item.GetAttribute("d", "")), expectedDoubles[i]);
    }
    for (size_t i = 0; i < std::size(floats); ++i) {
        item.SetAttribute("f", floats[i]);
        EXPECT_EQ(Text(item.GetAttribute("f", "")), expectedFloats[i]);
    }
    // Restores the C locale so later tests are not affected.
    std::setlocale(LC_NUMERIC, "C");

    // These pin the reference texts themselves, so a change of the snprintf formats cannot pass
    // unnoticed.
    EXPECT_EQ(expectedDoubles[0], "0.1");
    EXPECT_EQ(expectedDoubles[1], "1e-05");
    EXPECT_EQ(expectedFloats[0], "0.500000");
}

TEST(MXMLItemTest, IntegersAreDecimal)
{
    struct Case {
        long long value;
        const char* text;
    };
    const Case cases[] = {{0, "0"},
                          {-5, "-5"},
                          {-42, "-42"},
                          {2147483647, "2147483647"},
                          {5000000000LL, "5000000000"},
                          {9223372036854775807LL, "9223372036854775807"},
                          {-9223372036854775807LL - 1, "-9223372036854775808"}};
    MXMLItem item;
    for (const Case& c : cases) {
        item.SetAttribute("v", c.value);
        EXPECT_EQ(item.GetAttribute("v", ""), c.text);
        // Setting a name that is there replaces its value.
        EXPECT_EQ(item.GetAttributeCount(), 1);
    }
    item.SetAttribute("v", -7);
    EXPECT_EQ(item.GetAttribute("v", ""), "-7");
    // Unsigned values beyond the signed range are written in full, and a bool is written as 1.
    item.SetAttribute("v", 18446744073709551615ULL);
    EXPECT_EQ(item.GetAttribute("v", ""), "18446744073709551615");
    item.SetAttribute("v", true);
    EXPECT_EQ(item.GetAttribute("v", ""), "1");
}

TEST(MXMLItemTest, SubItemsAreLinkedInOrder)
{
    MXMLItem root;
    MXMLItem* a = root.AddSubItem("a");
    MXMLItem* b = root.AddSubItem("b");
    MXMLItem* c = root.AddSubItem("c");
    c->AddSubItem("c1");
    // GetOrCreateSubItem returns an existing item whose name matches ignoring case; only an
    // unknown name adds a new item at the end.
    EXPECT_EQ(root.GetOrCreateSubItem("B"), b);
    MXMLItem* d = root.GetOrCreateSubItem("d");
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(a->GetLevel(), 1);
    EXPECT_EQ(c->GetSubItem(0)->GetLevel(), 2);
    EXPECT_EQ(d->GetPreviousSibling(), c);
    ExpectLinksFollowLists(root);

    // Delete unlinks the item from its parent and joins its neighbours.
    MXMLItem::Delete(b);
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"a", "c", "d"}));
    EXPECT_EQ(a->GetNextSibling(), c);
    EXPECT_EQ(c->GetPreviousSibling(), a);
    ExpectLinksFollowLists(root);
}

TEST(MXMLItemTest, SubItemsByAttribute)
{
    MXMLItem root;
    MXMLItem* first = root.AddSubItem("preset");
    first->SetAttribute("name", "Warm");
    MXMLItem* second = root.AddSubItem("preset");
    second->SetAttribute("name", "Bright");
    root.AddSubItem("other")->SetAttribute("name", "Bright");

    // The element name, attribute name and value all match ignoring case; the "other" item with
    // the same value is not taken because its element name differs.
    EXPECT_EQ(root.FindSubItemByAttribute("PRESET", "Name", "bright"), second);
    EXPECT_EQ(root.FindSubItemByAttribute("preset", "name", "Dark"), nullptr);
    EXPECT_EQ(root.GetOrCreateSubItemByAttribute("preset", "name", "WARM"), first);
    // When no item matches, one is added with the attribute set to the value.
    MXMLItem* created = root.GetOrCreateSubItemByAttribute("preset", "name", "Dark");
    EXPECT_EQ(root.GetSubItemCount(), 4);
    EXPECT_EQ(created->GetAttribute("name", ""), "Dark");
}

TEST(MXMLItemTest, HasSubItemSearchesDepthFirst)
{
    MXMLItem root;
    MXMLItem* first = root.AddSubItem("first");
    MXMLItem* deep = first->AddSubItem("inner")->AddSubItem("x");
    MXMLItem* direct = root.AddSubItem("x");
    // HasSubItem searches depth first in document order, so the x under first/inner is found
    // before the direct x; root's cache and first's cache both hold that deep item.
    ASSERT_TRUE(root.HasSubItem("X"));
    EXPECT_EQ(root.GetCachedSubItem(), deep);
    EXPECT_EQ(first->GetCachedSubItem(), deep);
    // FindSubItem looks only at direct sub-items, and it too fills the cache.
    ASSERT_TRUE(root.FindSubItem("x"));
    EXPECT_EQ(root.GetCachedSubItem(), direct);

    MXMLItem other;
    other.AddSubItem("a")->AddSubItem("b")->AddSubItem("x");
    // The only x lies three levels down, out of FindSubItem's reach, so the cache stays empty.
    EXPECT_FALSE(other.FindSubItem("x"));
    EXPECT_EQ(ThrownMessage([&] { other.GetCachedSubItem(); }),
              "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
    EXPECT_TRUE(other.HasSubItem("x"));
    EXPECT_EQ(other.GetCachedSubItem()->GetLevel(), 3);
    EXPECT_FALSE(other.HasSubItem("nothing"));
    EXPECT_EQ(ThrownMessage([&] { other.GetCachedSubItem(); }),
              "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");
}

// A cache that pointed below a deleted item would hand out freed memory.
TEST(MXMLItemTest, DeletingItemsEmptiesTheCachesAbove)
{
    MXMLItem root;
    MXMLItem* child = root.AddSubItem("child");
    child->AddSubItem("grand")->AddSubItem("x");
    ASSERT_TRUE(root.HasSubItem("x"));
    // Removing the branch that holds the cached item empties the cache of root, two levels above
    // it.
    child->RemoveSubItems("grand");
    EXPECT_EQ(ThrownMessage([&] { root.GetCachedSubItem(); }),
              "There is no subitem in the cache. Previous call to HasSubItem probably did not succeed.");

    child->AddSubItem("x");
    ASSERT_TRUE(root.HasSubItem("x"));
    // Copying an empty item over child deletes child's sub-items, so root's cache, which pointed
    // at one of them, must empty as well.
    XMLNodeCopy(*child, MXMLItem());
    EXPECT_THROW(root.GetCachedSubItem(), MException);
}

TEST(MXMLItemTest, CountsCoverTheWholeSubTree)
{
    MXMLItem root;
    root.name = "preset";
    MXMLItem* folder = root.AddSubItem("folder");
    MXMLItem* p1 = folder->AddSubItem("preset");
    p1->SetAttribute("name", "Warm Pad");
    p1->SetAttribute("author", "Ann");
    MXMLItem* p2 = p1->AddSubItem("Preset");
    p2->SetAttribute("name", "Cold");
    p2->SetAttribute("author", "Bob WARMER");
    MXMLItem* p3 = root.AddSubItem("preset");
    p3->SetAttribute("name", "");
    // CountSubItems counts through the whole subtree ignoring case: p1, p2 and p3, not root
    // itself.
    EXPECT_EQ(root.CountSubItems("preset"), 3);
    EXPECT_EQ(folder->CountSubItems("preset"), 2);

    struct Case {
        const char* text1;
        const char* text2;
        int expected;
    };
    const Case cases[] = {
        {"warm", "none", 1},   // Find folds 'A'-'Z'
        {"zzz", "warm", 1},    // second attribute
        {"a", "b", 2},         // "Warm Pad"; "Bob WARMER"
        {"", "", 0},           // an empty text is never found
    };
    // An item counts once when its first attribute contains text1 or its second contains text2, as
    // the cases show.
    for (const Case& c : cases)
        EXPECT_EQ(root.CountMatchingSubItems("preset", "name", c.text1, "author", c.text2), c.expected) << c.text1;
}

TEST(MXMLItemTest, RemoveAtChecksTheIndexFirst)
{
    MXMLItem root;
    root.AddSubItem("a");
    MXMLItem* b = root.AddSubItem("b");
    root.AddSubItem("c");
    for (int32_t index : {-1, 3}) {
        // Indexes out of range on either side throw before anything changes.
        EXPECT_EQ(ThrownMessage([&] { RemoveXMLNodeAt(root, index, false, false); }), "Index out of range.");
        EXPECT_EQ(root.GetSubItemCount(), 3);
    }
    // With these flags the item at index 1 comes back detached, with no parent or sibling, and is
    // freed with Delete below; with both flags false the call returns nullptr and the item is gone
    // from the list.
    MXMLItem* kept = RemoveXMLNodeAt(root, 1, true, true);
    ASSERT_EQ(kept, b);
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(kept->GetNextSibling(), nullptr);
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"a", "c"}));
    ExpectLinksFollowLists(root);
    MXMLItem::Delete(kept);
    EXPECT_EQ(RemoveXMLNodeAt(root, 0, false, false), nullptr);
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"c"}));
}

TEST(MXMLItemTest, RemoveSubItemsByName)
{
    MXMLItem root;
    for (const char* itemName : {"x", "a", "X", "b", "x"})
        root.AddSubItem(itemName);
    // Every item of the name is removed, matching ignoring case, wherever it stands.
    root.RemoveSubItems("x");
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"a", "b"}));
    ExpectLinksFollowLists(root);
    root.RemoveAllSubItems();
    EXPECT_EQ(root.GetSubItemCount(), 0);
    // RemoveAllSubItems also gives back the list's storage.
    EXPECT_EQ(root.GetSubItems().GetCapacity(), 0);
}

TEST(MXMLItemTest, SortByAttributeRelinksSiblings)
{
    MXMLItem root;
    for (const char* value : {"delta", "Alpha", "charlie", "", "Bravo"})
        root.AddSubItem(value)->SetAttribute("name", value);
    root.AddSubItem("none");
    // The attribute name is matched ignoring case. Items with an empty value or without the
    // attribute come first in either order, and the rest ascend ignoring case.
    root.SortSubItems("NAME");
    EXPECT_EQ(SubItemNames(root).size(), 6u);
    std::vector<std::string> order = SubItemNames(root);
    EXPECT_TRUE(order[0] == "" || order[0] == "none");
    EXPECT_TRUE(order[1] == "" || order[1] == "none");
    EXPECT_EQ(std::vector<std::string>(order.begin() + 2, order.end()),
              (std::vector<std::string>{"Alpha", "Bravo", "charlie", "delta"}));
    ExpectLinksFollowLists(root);
}

TEST(MXMLItemTest, ItemIterator)
{
    MXMLItem root;
    MXMLItem* p1 = root.AddSubItem("p");
    root.AddSubItem("q");
    MXMLItem* p2 = root.AddSubItem("P");
    MXMLItemIterator iterator(&root, "p");
    // Before the first Next, the iterator has no current item.
    EXPECT_EQ(ThrownMessage([&] { iterator.GetItem(); }), "XML item iterator has not been initialized.");
    EXPECT_EQ(iterator.Next(), p1);
    EXPECT_EQ(iterator.GetItem(), p1);
    EXPECT_EQ(iterator.Next(), p2);
    // Once exhausted, Next keeps returning nullptr and GetItem throws.
    EXPECT_EQ(iterator.Next(), nullptr);
    EXPECT_EQ(iterator.Next(), nullptr);
    EXPECT_THROW(iterator.GetItem(), MException);

    MXMLItem knobs;
    MXMLItem* k1 = knobs.AddSubItem("Knob1");
    knobs.AddSubItem("Kno");
    MXMLItem* k2 = knobs.AddSubItem("knobBig");
    MXMLItemIterator prefix(&knobs, "Knob");
    // NextWithPrefix takes names that begin with the prefix ignoring case; "Kno" is shorter and is
    // skipped.
    EXPECT_EQ(prefix.NextWithPrefix(), k1);
    EXPECT_EQ(prefix.NextWithPrefix(), k2);
    EXPECT_EQ(prefix.NextWithPrefix(), nullptr);
}

TEST(MXMLItemTest, TreeIteratorWalksDepthFirst)
{
    MXMLItem root;
    MXMLItem* a = root.AddSubItem("a");
    MXMLItem* b = a->AddSubItem("b");
    MXMLItem* c = root.AddSubItem("c");
    MXMLTreeIterator iterator(&root);
    // Pre-order: a, then its child b, then c; root itself is never returned.
    EXPECT_EQ(iterator.Next(), a);
    EXPECT_EQ(iterator.Next(), b);
    EXPECT_EQ(iterator.GetItem(), b);
    EXPECT_EQ(iterator.Next(), c);
    EXPECT_EQ(iterator.Next(), nullptr);
    EXPECT_EQ(ThrownMessage([&] { iterator.GetItem(); }), "XML item iterator has not been initialized.");
    EXPECT_EQ(iterator.Next(), nullptr);
}

// Items carrying an attribute are removed while walking; the item that moves
// into the removed one's place is still visited.
TEST(MXMLItemTest, TreeIteratorSurvivesRemovalOfTheCurrentItem)
{
    MXMLItem root;
    MXMLItem* folder = root.AddSubItem("folder");
    for (const char* itemName : {"drop", "drop", "keep", "drop"})
        folder->AddSubItem(itemName)->SetAttribute("n", itemName);
    folder->GetSubItem(0)->AddSubItem("inner");
    root.AddSubItem("last");
    root.AddSubItem("drop");  // no attribute, no sub-item

    std::vector<std::string> visited;
    MXMLTreeIterator iterator(&root);
    while (MXMLItem* item = iterator.Next()) {
        visited.push_back(Text(item->name));
        if (item->name == "drop") {
            // Setting currentRemoved before deleting tells the iterator that the current item is
            // gone, so its next step starts from the item that moved into the freed place.
            iterator.currentRemoved = true;
            MXMLItem::Delete(item);
        }
    }
    // Each drop is visited once, adjacent ones included; the inner item under the first drop is
    // deleted with it and never visited.
    EXPECT_EQ(visited, (std::vector<std::string>{"folder", "drop", "drop", "keep", "drop", "last", "drop"}));
    EXPECT_EQ(SubItemNames(*root.GetSubItem(0)), (std::vector<std::string>{"keep"}));
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"folder", "last"}));
}

TEST(MXMLItemTest, CopyIsDeepAndKeepsTheDestinationsPlace)
{
    // Counted by the attached objects until the last item is gone.
    int deleted = 0;
    MXMLItem source;
    source.name = "settings";
    source.text = "body";
    source.SetAttribute("Version", 8);
    MXMLItem* group = source.AddSubItem("Group");
    group->SetAttribute("id", "A");
    group->AddSubItem("Item")->text = "t";
    source.AddSubItem("Tail");

    MXMLItem destinationRoot;
    destinationRoot.AddSubItem("before");
    MXMLItem* destination = destinationRoot.AddSubItem("old");
    destinationRoot.AddSubItem("after");
    destination->SetAttribute("gone", 1);
    destination->AddSubItem("gone");
    // Both the destination and the source carry owned objects.
    destination->SetAttachedObject(new CountedObject(deleted), MXMLItem::kOwnedObject);
    source.SetAttachedObject(new CountedObject(deleted), MXMLItem::kOwnedObject);

    XMLNodeCopy(*destination, source);
    EXPECT_EQ(destination->name, "settings");
    EXPECT_EQ(destination->text, "body");
    EXPECT_EQ(AttributeNames(*destination), (std::vector<std::string>{"Version"}));
    EXPECT_EQ(SubItemNames(*destination), (std::vector<std::string>{"Group", "Tail"}));
    EXPECT_EQ(destination->GetSubItem(0)->GetAttribute("id", ""), "A");
    EXPECT_EQ(destination->GetSubItem(0)->GetSubItem(0)->text, "t");
    EXPECT_NE(destination->GetAttachedObject(), source.GetAttachedObject());
    // The destination keeps its place between before and after and takes the source's name.
    EXPECT_EQ(SubItemNames(destinationRoot), (std::vector<std::string>{"before", "settings", "after"}));
    ExpectLinksFollowLists(destinationRoot);
    // The copy leaves the destination's own attached object in place and deletes nothing; removing
    // destinationRoot's items then deletes exactly that one object.
    EXPECT_EQ(deleted, 0);
    destinationRoot.RemoveAllSubItems();
    EXPECT_EQ(deleted, 1);
}

// Copying an item into its own descendant or a descendant into its ancestor
// must not read what the copy has already deleted.
TEST(MXMLItemTest, CopyBetweenAncestorAndDescendant)
{
    MXMLItem root;
    root.name = "r";
    MXMLItem* child = root.AddSubItem("child");
    child->AddSubItem("leaf")->text = "x";

    // Root is copied into its own child: the child takes root's name and a copy of root's old
    // sub-item, which still holds leaf.
    XMLNodeCopy(*child, root);
    EXPECT_EQ(child->name, "r");
    EXPECT_EQ(SubItemNames(*child), (std::vector<std::string>{"child"}));
    EXPECT_EQ(SubItemNames(*child->GetSubItem(0)), (std::vector<std::string>{"leaf"}));
    ExpectLinksFollowLists(root);

    // A grandchild is copied into root, so the source lies inside the tree being replaced.
    XMLNodeCopy(root, *child->GetSubItem(0));
    EXPECT_EQ(root.name, "child");
    EXPECT_EQ(SubItemNames(root), (std::vector<std::string>{"leaf"}));
    EXPECT_EQ(root.GetSubItem(0)->text, "x");
    ExpectLinksFollowLists(root);
}

TEST(MXMLItemTest, NestingIsBounded)
{
    MXMLItem root;
    MXMLItem* item = &root;
    // Builds one chain whose deepest item stands exactly at kMaxLevel.
    for (int32_t level = 1; level <= MXMLItem::kMaxLevel; ++level)
        item = item->AddSubItem("n");
    EXPECT_EQ(item->GetLevel(), MXMLItem::kMaxLevel);
    EXPECT_EQ(ThrownMessage([&] { item->AddSubItem("n"); }), "XML elements are nested too deeply.");
    EXPECT_EQ(root.CountSubItems("n"), MXMLItem::kMaxLevel);

    // A copy that would go deeper fails and leaves the destination alone.
    MXMLItem holder;
    MXMLItem* destination = holder.AddSubItem("keep");
    destination->AddSubItem("content");
    EXPECT_EQ(ThrownMessage([&] { XMLNodeCopy(*destination, root); }), "XML elements are nested too deeply.");
    EXPECT_EQ(destination->name, "keep");
    EXPECT_EQ(SubItemNames(*destination), (std::vector<std::string>{"content"}));

    MXMLItem copy;
    // Into a new root item the same chain fits, since the copy's deepest item reaches just
    // kMaxLevel.
    XMLNodeCopy(copy, root);
    EXPECT_EQ(copy.CountSubItems("n"), MXMLItem::kMaxLevel);
    // A search through the full depth returns false without failing.
    ASSERT_TRUE(copy.HasSubItem("missing") == false);
}

TEST(MXMLItemTest, AttachedObjectIsDeletedOnlyWhenOwned)
{
    int deleted = 0;
    CountedObject notOwned(deleted);
    {
        MXMLItem root;
        root.AddSubItem("a")->SetAttachedObject(new CountedObject(deleted), MXMLItem::kOwnedObject);
        // A flag of 0 leaves the object unowned, so the item never deletes it.
        root.AddSubItem("b")->SetAttachedObject(&notOwned, 0);
        MXMLItem* c = root.AddSubItem("c");
        c->SetAttachedObject(new CountedObject(deleted), MXMLItem::kOwnedObject);
        c->SetAttachedObject(nullptr, 0);  // replacing an owned object deletes it
        EXPECT_EQ(deleted, 1);
    }
    // Destroying root deletes only a's owned object, which makes two deletions together with c's.
    EXPECT_EQ(deleted, 2);
}

struct Point {
    int x = 0;
    MString label;
    // One method both writes and reads, chosen by IsWriting.
    void Store(XMLStoreContext& context)
    {
        if (context.IsWriting()) {
            context.item->SetAttribute("x", x);
            context.item->SetAttribute("label", label);
        } else {
            x = static_cast<int>(context.item->GetAttribute("x", "0").ToInteger());
            label = context.item->GetAttribute("label", "");
        }
    }
};

TEST(MXMLItemTest, StoreXMLListRoundTrip)
{
    MList<Point> points;
    for (int i = 0; i < 3; ++i)
        points.Add(new Point{i * 10, MString::FromInteger(i)});
    MXMLItem element;
    // The context is built with 1 here for writing and with 0 below for reading.
    XMLStoreContext writing{1, &element};
    // Writes one Point sub-item per list entry.
    StoreXMLList(writing, points, "Point", false);
    element.AddSubItem("Other");
    EXPECT_EQ(element.GetSubItemCount(), 4);

    MList<Point> loaded;
    loaded.Add(new Point{99, "old"});
    XMLStoreContext reading{0, &element};
    // Reading with false keeps the existing entry and appends one per "point" sub-item, matched
    // ignoring case, giving 1 plus 3; Other is not read.
    StoreXMLList(reading, loaded, "point", false);
    ASSERT_EQ(loaded.GetCount(), 4);
    EXPECT_EQ(loaded[0]->x, 99);
    EXPECT_EQ(loaded[3]->x, 20);
    // With true the list is emptied first, leaving just the three stored points.
    StoreXMLList(reading, loaded, "Point", true);
    ASSERT_EQ(loaded.GetCount(), 3);
    EXPECT_EQ(loaded[1]->label, "1");

    MList<Point> empty;
    MXMLItem none;
    XMLStoreContext writeNone{1, &none};
    // An empty list writes no sub-items.
    StoreXMLList(writeNone, empty, "Point", false);
    EXPECT_EQ(none.GetSubItemCount(), 0);
}

} // namespace

namespace {

// The first seed from 0 up whose next draws satisfy the predicate; the
// draws are the global seed's steps.
template <typename Predicate>
uint32_t FindSeed(int count, Predicate predicate)
{
    // Steps from each seed as MRandom does and returns the first seed whose first count draws
    // satisfy the predicate; there is no upper bound, so a predicate that no seed meets never
    // returns.
    for (uint32_t seed = 0;; ++seed) {
        std::vector<uint32_t> draws;
        uint32_t state = seed;
        for (int i = 0; i < count; ++i)
            draws.push_back(state = MRandom::Step(state));
        if (predicate(draws))
            return seed;
    }
}

bool Bit16(uint32_t draw)
{
    return (draw & 0x10000) != 0;
}

uint32_t Choice(uint32_t draw)
{
    // Three bits above bit 16, giving 0 to 7.
    return (draw >> 16) & 7;
}

MXMLItem* AddWithValue(MXMLItem& parent, const char* itemName, const char* value)
{
    MXMLItem* item = parent.AddSubItem(itemName);
    item->SetAttribute("v", value);
    return item;
}

class RandomMergeTest : public testing::Test {
protected:
    void SetUp() override
    {
        mine.text = "mine";
        theirs.text = "theirs";
    }
    void Merge(uint32_t seed, bool recurse)
    {
        // Seeds MRandom so the merge draws the sequence FindSeed stepped through.
        MRandom::SetSeeds(seed, 0);
        mine.RandomMerge(theirs, recurse);
    }
    MXMLItem mine;
    MXMLItem theirs;
};

TEST_F(RandomMergeTest, CopyTextAndSubItem)
{
    AddWithValue(mine, "x", "1");
    AddWithValue(theirs, "x", "2")->AddSubItem("y");
    // Bit 16 set in the first draw and choice 1 in the second take theirs' text and theirs' x,
    // together with its sub-item y, in place of mine's x.
    Merge(FindSeed(2, [](auto& d) { return Bit16(d[0]) && Choice(d[1]) == 1; }), false);
    EXPECT_EQ(mine.text, "theirs");
    ASSERT_EQ(SubItemNames(mine), (std::vector<std::string>{"x"}));
    EXPECT_EQ(mine.GetSubItem(0)->GetAttribute("v", ""), "2");
    EXPECT_EQ(SubItemNames(*mine.GetSubItem(0)), (std::vector<std::string>{"y"}));
    // The matched sub-item is moved out of theirs, which ends empty.
    EXPECT_EQ(theirs.GetSubItemCount(), 0);
}

TEST_F(RandomMergeTest, KeepOwnSubItem)
{
    AddWithValue(mine, "x", "1");
    AddWithValue(theirs, "x", "2");
    // Bit 16 clear and choice 0 keep mine's text and mine's x; theirs' x is still taken out of
    // theirs.
    Merge(FindSeed(2, [](auto& d) { return !Bit16(d[0]) && Choice(d[1]) == 0; }), true);
    EXPECT_EQ(mine.text, "mine");
    EXPECT_EQ(mine.GetSubItem(0)->GetAttribute("v", ""), "1");
    EXPECT_EQ(theirs.GetSubItemCount(), 0);
}

TEST_F(RandomMergeTest, RepeatedNameDeletesOrAppends)
{
    for (bool remove : {true, false}) {
        MXMLItem self, other;
        AddWithValue(self, "x", "1");
        AddWithValue(self, "x", "3");
        AddWithValue(other, "x", "2");
        // With choice 2 in the second draw and mine holding two x items, bit 16 of the third draw
        // chooses between deleting mine's first x, leaving only 3, and appending theirs' x after
        // both.
        MRandom::SetSeeds(FindSeed(3, [remove](auto& d) { return Choice(d[1]) == 2 && Bit16(d[2]) == remove; }), 0);
        self.RandomMerge(other, false);
        std::vector<std::string> values;
        for (const MXMLItem* item : self.GetSubItems())
            values.push_back(Text(item->GetAttribute("v", "")));
        const std::vector<std::string> expected =
            remove ? std::vector<std::string>{"3"} : std::vector<std::string>{"1", "3", "2"};
        EXPECT_EQ(values, expected);
        EXPECT_EQ(other.GetSubItemCount(), 0);
        ExpectLinksFollowLists(self);
    }
}

TEST_F(RandomMergeTest, LeftoverSubItemsAndAttributes)
{
    AddWithValue(theirs, "p", "1")->AddSubItem("q");
    theirs.AddSubItem("r");
    theirs.SetAttribute("k1", "a");
    theirs.SetAttribute("k2", "b");
    // With these draws, mine gains a copy of p without its sub-item q and gains attribute k1,
    // while theirs keeps both of its sub-items.
    Merge(FindSeed(5, [](auto& d) {
              return Bit16(d[1]) && !Bit16(d[2]) && (d[3] >> 16) % 3 == 0 && (d[4] >> 16) % 3 != 0;
          }),
          true);
    ASSERT_EQ(SubItemNames(mine), (std::vector<std::string>{"p"}));
    EXPECT_EQ(mine.GetSubItem(0)->GetAttribute("v", ""), "1");
    EXPECT_EQ(mine.GetSubItem(0)->GetSubItemCount(), 0);  // not copied deeply
    EXPECT_EQ(AttributeNames(mine), (std::vector<std::string>{"k1"}));
    EXPECT_EQ(SubItemNames(theirs), (std::vector<std::string>{"p", "r"}));
}

TEST_F(RandomMergeTest, Recursion)
{
    for (bool recurse : {true, false}) {
        MXMLItem self, other;
        AddWithValue(*self.AddSubItem("x"), "y", "1");
        AddWithValue(*other.AddSubItem("x"), "y", "2");
        // Choice 3 in the second draw descends into the paired x items; there, with recursion,
        // choice 1 in the fourth draw takes theirs' y, while without recursion mine's y stays.
        MRandom::SetSeeds(FindSeed(4, [](auto& d) { return Choice(d[1]) == 3 && Choice(d[3]) == 1; }), 0);
        self.RandomMerge(other, recurse);
        EXPECT_EQ(self.GetSubItem(0)->GetSubItem(0)->GetAttribute("v", ""), recurse ? "2" : "1");
        EXPECT_EQ(other.GetSubItemCount(), 0);
    }
}

// Only the first sub-item of a name is matched; the second x of the other
// tree stays there and may then be appended.
TEST_F(RandomMergeTest, OneMatchPerVisitedSubItem)
{
    for (uint32_t seed = 0; seed < 64; ++seed) {
        MXMLItem self, other;
        AddWithValue(self, "x", "1");
        AddWithValue(other, "x", "2");
        AddWithValue(other, "x", "3");
        MRandom::SetSeeds(seed, 0);
        self.RandomMerge(other, true);
        // For each of the first 64 seeds only theirs' first x is taken; the second is left, and
        // mine ends with one or two items.
        ASSERT_EQ(SubItemNames(other), (std::vector<std::string>{"x"})) << seed;
        EXPECT_EQ(other.GetSubItem(0)->GetAttribute("v", ""), "3");
        EXPECT_GE(self.GetSubItemCount(), 1);
        EXPECT_LE(self.GetSubItemCount(), 2);
    }
}

TEST_F(RandomMergeTest, ATreeCannotBeMergedWithItsOwnPart)
{
    MXMLItem* child = mine.AddSubItem("x");
    // An item merged with its descendant, with its ancestor, or with itself throws.
    EXPECT_EQ(ThrownMessage([&] { mine.RandomMerge(*child, true); }),
              "An XML tree cannot be merged with a part of itself.");
    EXPECT_THROW(child->RandomMerge(mine, true), MException);
    EXPECT_THROW(mine.RandomMerge(mine, true), MException);
}

} // namespace
