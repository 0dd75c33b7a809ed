// The multiparameter strip's buttons, the order by group and the host
// parameter's name lookup, over small stand-ins for the adapter's strip and
// the plug-in.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MArray.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MMultiParameterStrip.h"
#include "tests/gui/controls/ValueControlTestSupport.h"

namespace {

using values_test::Utf8;

// The face the strip reports for one entry; hasButton false leaves that entry's button slot null.
struct StripEntry {
    MMultiParameterFace face;
    bool hasButton = true;
};

class FakeStrip : public MMultiParameterStrip {
public:
    // Each entry gets a button (or null), a value control and a switch control, all children of
    // the private fParent.
    explicit FakeStrip(const std::vector<StripEntry>& entries) : fEntries(entries)
    {
        for (size_t i = 0; i < entries.size(); ++i) {
            buttons.push_back(entries[i].hasButton ? new MButton(&fParent, MString()) : nullptr);
            values.push_back(new MControl(&fParent, MString()));
            switches.push_back(new MControl(&fParent, MString()));
        }
    }
    int32_t GetMultiParameterCount() override { return int32_t(fEntries.size()); }
    MMultiParameterFace GetMultiParameterFace(int32_t index) override { return fEntries[size_t(index)].face; }
    MControlContent* GetStripButton(int32_t index) override { return buttons[size_t(index)]; }
    MControl* GetStripValueControl(int32_t index) override { return values[size_t(index)]; }
    MControl* GetStripSwitchControl(int32_t index) override { return switches[size_t(index)]; }
    // Records each synced index so the test can see which entries were synced.
    void ParameterSyncAll(int32_t index) override { synced.push_back(index); }

    std::vector<MButton*> buttons;
    std::vector<MControl*> values, switches;
    std::vector<int32_t> synced;

private:
    MControl fParent{nullptr, "strip"};
    std::vector<StripEntry> fEntries;
};

MMultiParameterFace Face(const char* name, bool learning = false, int32_t mode = 0)
{
    MMultiParameterFace face;
    face.name = name;
    face.learning = learning;
    face.mode = mode;
    return face;
}

TEST(MultiParameterStrip, CaptionsVisibilityAndSync)
{
    // The entries are: 0, named "Cutoff"; 1, a switch with no button; 2, unnamed; 3, a learning
    // trigger; 4, named "Drive", learning, in banks mode.
    FakeStrip strip({{Face("Cutoff")},
                     {Face("", false, MMultiParameterFace::Switch), false},
                     {Face("")},
                     {Face("", true, MMultiParameterFace::Trigger)},
                     {Face("Drive", true, MMultiParameterFace::Banks)}});
    UpdateMultiParameterButtons(strip);
    struct Case {
        size_t index;
        const char* caption;
        bool bold;
        bool valueShown;
    };
    // A named entry shows its name, and unnamed entry 2 shows "M 3". A learning entry shows "REC"
    // in font 1 (bold) even when it has a name. Trigger mode hides the value control and shows the
    // switch. Every caption carries layout flags 24.
    const Case cases[] = {{0, "Cutoff", false, true}, {2, "M 3", false, true}, {3, "REC", true, false},
                          {4, "REC", true, true}};
    for (const Case& c : cases) {
        const MContent content = strip.buttons[c.index]->GetContent();
        EXPECT_EQ(Utf8(content.GetText()), c.caption) << c.index;
        EXPECT_EQ(content.Get().fontId == 1, c.bold) << c.index;
        EXPECT_EQ(content.GetTextLayoutFlags(), 24) << c.index;
        EXPECT_EQ(strip.values[c.index]->IsVisible(), c.valueShown) << c.index;
        EXPECT_EQ(strip.switches[c.index]->IsVisible(), !c.valueShown) << c.index;
    }
    // Without a button nothing is touched, not even the sync.
    EXPECT_TRUE(strip.values[1]->IsVisible());
    // Entry 1, having no button, is left out of the sync.
    EXPECT_EQ(strip.synced, (std::vector<int32_t>{0, 2, 3, 4}));
}

struct Grouped {
    const char* group;
    int32_t order;
};

// The items are copied into the parameter, so the pointers added to the list stay valid through
// the sort. The result is the items' order numbers joined in sorted order.
std::string SortedOrder(std::vector<Grouped> items)
{
    MArray<Grouped*> list;
    for (Grouped& item : items)
        list.Add(&item);
    SortMultiParametersByGroup(list, [](const Grouped* item) { return MString(item->group); });
    std::string order;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        order += std::to_string(list[i]->order);
    return order;
}

TEST(MultiParameterStrip, SortsByGroupKeepingTheOrderWithinOne)
{
    struct Case {
        std::vector<Grouped> items;
        const char* order;
    };
    // The sort is stable and ignores case. "b a c a" gives a(1) a(3) b(0) c(2), that is "1302".
    // The three spellings of Filter keep "012". In "z y x w Y" the tie y/Y keeps 1 before 4,
    // giving "32140". Empty groups come first, giving "021".
    const Case cases[] = {
        {{}, ""},
        {{{"b", 0}}, "0"},
        {{{"b", 0}, {"a", 1}, {"c", 2}, {"a", 3}}, "1302"},
        {{{"Filter", 0}, {"filter", 1}, {"FILTER", 2}}, "012"},
        {{{"z", 0}, {"y", 1}, {"x", 2}, {"w", 3}, {"Y", 4}}, "32140"},
        {{{"", 0}, {"a", 1}, {"", 2}}, "021"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SortedOrder(c.items), c.order);
}

class FakePlugin : public MParameterNameLookup {
public:
    // An exact match returns its index and leaves the name alone. Any other key gets "Cutoff"
    // written into the name, and index 1 is returned.
    int32_t MakeParameterDisplayName(const MString& key, MString& name) override
    {
        const char* names[] = {"Gain", "Cutoff", "Resonance"};
        for (int32_t i = 0; i < 3; ++i)
            if (key == MString(names[i]))
                return i;
        name = "Cutoff"; // the closest
        return 1;
    }
};

TEST(MultiParameterStrip, HostParameterNamesResolveAgain)
{
    FakePlugin plugin;
    struct Case {
        const char* stored;
        int32_t index;
        const char* name;
    };
    const Case cases[] = {{"Resonance", 2, "Resonance"}, {"Cutof", 1, "Cutoff"}};
    for (const Case& c : cases) {
        MHostParameterReference reference;
        reference.plugin = &plugin;
        reference.parameterName = c.stored;
        // The reference takes the returned index and name. "Resonance" gives 2 and keeps its name;
        // "Cutof" gives 1 and is renamed "Cutoff".
        UpdateDisplayName(reference);
        EXPECT_EQ(reference.parameterIndex, c.index);
        EXPECT_EQ(Utf8(reference.parameterName), c.name);
    }
}

} // namespace
