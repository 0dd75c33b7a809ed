// The XML GUI dialect's common attributes and the element walk, on plain
// controls registered for the test.

#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "core/MException.h"
#include "gui/MControl.h"
#include "gui/MControlXmlLoader.h"
#include "gui/MLayout.h"
#include "gui/MLayouts.h"
#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "values/MGUIEnumerations.h"
#include "values/MStorable.h"

namespace {

// "probe" elements make plain controls, so these tests need no control
// class of the library.
void RegisterProbe()
{
    // RegisterProbe runs for every Loaded and for every showhelp case, so it checks FindCreator
    // first and registers "xmlprobe" only the first time; the loader from Get keeps the name
    // afterwards.
    MControl::MXmlLoader& loader = MControl::MXmlLoader::Get();
    if (!loader.FindCreator("xmlprobe"))
        loader.RegisterControl("xmlprobe", MMakeControl<MControl>);
}

// Loaded pairs a parsed element with an empty root. Construction parses the text, and Load walks
// the element's children onto that root. Each test builds a fresh Loaded, so controls from earlier
// cases never end up under the same root.
struct Loaded {
    MXMLItem element;
    MControl root{nullptr, "root"};

    // The probe is registered before parsing so that the walk in Load can find "xmlprobe". A parse
    // failure is only an EXPECT, so the case is reported and the loop goes on.
    explicit Loaded(const std::string& text)
    {
        RegisterProbe();
        EXPECT_TRUE(LoadText(element, text));
    }
    // Load returns the child added last, at index count minus one. It assumes the walk made at
    // least one child. For "<ui><xmlprobe/></ui>" the count is 1, so it returns child 0.
    MControl& Load()
    {
        MControl::LoadChildrenFromXml(&root, element, false);
        return *root.GetChild(root.GetChildCount() - 1);
    }
};

// Each case loads a single probe carrying the given attributes and checks one predicate on it. The
// posx cases show that a position is read from its leading digits: "3x9" gives 3, and "x9" gives
// 0. The layoutratioy case shows that setting only y leaves the x ratio at 100.
TEST(ControlXmlAttributes, EachCommonAttributeReachesTheControl)
{
    struct Case {
        const char* attributes;
        std::function<bool(MControl&)> holds;
    };
    const Case cases[] = {
        {"id=\"knob1\"", [](MControl& c) { return c.GetId() == "knob1"; }},
        {"visible=\"0\"", [](MControl& c) { return !c.IsVisible(); }},
        {"visible=\"true\"", [](MControl& c) { return !c.IsVisible(); }},
        {"controltype=\"knob\"", [](MControl& c) { return c.GetControlType() == 11; }},
        {"controltype=\"nosuch\"", [](MControl& c) { return c.GetControlType() == 0; }},
        {"enabled=\"0\"", [](MControl& c) { return !c.IsEnabled(); }},
        {"tabstop=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::TabStop); }},
        {"font=\"large2\"", [](MControl& c) { return c.GetFontId() == 5; }},
        {"font=\"nosuch\"", [](MControl& c) { return c.GetFontId() == 0; }},
        {"posx=\"12\" posy=\"-7\"", [](MControl& c) { return c.GetPosition() == MVector2DT<int>{12, -7}; }},
        {"posx=\"3x9\"", [](MControl& c) { return c.GetPosition().x == 3; }},
        {"posx=\"x9\"", [](MControl& c) { return c.GetPosition().x == 0; }},
        {"sizex=\"120\"", [](MControl& c) { return c.GetSize().x == 120 && c.GetSize().y == 0; }},
        {"minclientsizex=\"30\" minclientsizey=\"40\"",
         [](MControl& c) { return c.GetMinimalClientSize() == MVector2DT<int>{30, 40}; }},
        {"autodetectminimalsize=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::AutoDetectMinimalSize); }},
        {"overlaycontrol=\"1\"", [](MControl& c) { return c.HasFlag(MControlFlag::Overlay); }},
        {"adaptsize=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::AdaptSize); }},
        {"plastic=\"1\" plasticadaptsize=\"1\"",
         [](MControl& c) { return c.HasFlag(MControlFlag::Plastic) && c.HasFlag(MControlFlag::PlasticAdaptSize); }},
        {"collapsable=\"1\" collapsed=\"1\"",
         [](MControl& c) { return c.HasFlag(MControlFlag::Collapsable) && c.IsCollapsed(); }},
        {"layoutratioy=\"0\"", [](MControl& c) { return c.GetLayoutRatio() == MVector2DT<int>{100, 0}; }},
        {"layoutborderx=\"4\" layoutbordery=\"5\"", [](MControl& c) { return c.GetLayoutBorder() == MVector2DT<int>{4, 5}; }},
        {"layoutplacement=\"right,top\"",
         [](MControl& c) { return c.GetLayoutPlacement() == (MAlignment::Right | MAlignment::Top); }},
        {"layoutsaveratio=\"1\"", [](MControl& c) { return c.HasFlag(MControlFlag::LayoutSavesRatio); }},
        {"caption=\"Gain\"", [](MControl& c) { return c.GetCaption() == "Gain" && c.GetCaptionType() == MCaptionType::Normal; }},
        {"caption=\"Gain\" captiontype=\"small\"", [](MControl& c) { return c.GetCaptionType() == MCaptionType::Small; }},
        {"help=\"Turns it\"", [](MControl& c) { return c.GetHelp() == "Turns it"; }},
        {"useparenthelp=\"1\"", [](MControl& c) { return c.HasFlag(MControlFlag::UseParentHelp); }},
        {"closeonescape=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::CloseOnEscape); }},
        {"movetoscreencenter=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::MoveToScreenCenter); }},
        {"autosavestate=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::AutoSaveState); }},
        {"savewindowpos=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::SaveWindowPosition); }},
        {"savewindowsize=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::SaveWindowSize); }},
        {"enablesavestate=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::EnableSaveState); }},
        {"savesubcontrolstate=\"0\"", [](MControl& c) { return !c.HasFlag(MControlFlag::SaveSubControlState); }},
    };
    // The attribute text doubles as the failure message, so a failing case names the attribute
    // that did not reach the control.
    for (const Case& c : cases) {
        Loaded loaded(std::string("<ui><xmlprobe ") + c.attributes + "/></ui>");
        MControl& control = loaded.Load();
        EXPECT_TRUE(c.holds(control)) << c.attributes;
    }
}

// Here a lone element is loaded straight into a control with LoadFromXml, with no walk and no
// root. The help bit with mask 8 must be set when showhelp is absent or "1", and cleared only by
// "0".
TEST(ControlXmlAttributes, ShowHelpSetsTheBitUnlessSaidNo)
{
    struct Case {
        const char* attribute;
        bool bitSet;
    };
    for (const Case& c : {Case{"", true}, Case{"showhelp=\"1\"", true}, Case{"showhelp=\"0\"", false}}) {
        RegisterProbe();
        MXMLItem element;
        ASSERT_TRUE(LoadText(element, std::string("<xmlprobe ") + c.attribute + "/>"));
        MControl control(nullptr, "c");
        // Clearing every help flag first ensures that a set bit 8 can only come from LoadFromXml.
        control.SetHelpFlags(0);
        control.LoadFromXml(element);
        EXPECT_EQ((control.GetHelpFlags() & 8) != 0, c.bitSet) << c.attribute;
    }
}

// What a loaded control shows of the common attributes.
std::string ControlXmlSnapshot(MControl& c)
{
    // The snapshot puts one '1' or '0' per flag below FirstFree, plus the common fields, into a
    // single string. One EXPECT_EQ then shows every difference between two controls at once.
    std::string flags;
    for (int32_t i = 0; i < static_cast<int32_t>(MControlFlag::FirstFree); ++i)
        flags += c.HasFlag(static_cast<MControlFlag>(i)) ? '1' : '0';
    // Each pair ends with a space, so the next label follows it directly, as in "at 12,-7 size
    // ...".
    const auto pair = [](MVector2DT<int> v) { return std::to_string(v.x) + "," + std::to_string(v.y) + " "; };
    return "id " + Text(c.GetId()) + " visible " + std::to_string(c.IsVisible()) + " enabled " +
           std::to_string(c.IsEnabled()) + " type " + std::to_string(c.GetControlType()) + " font " +
           std::to_string(c.GetFontId()) + " at " + pair(c.GetPosition()) + "size " + pair(c.GetSize()) +
           "client " + pair(c.GetMinimalClientSize()) + "ratio " + pair(c.GetLayoutRatio()) + "border " +
           pair(c.GetLayoutBorder()) + "placement " + std::to_string(c.GetLayoutPlacement()) + " caption " +
           Text(c.GetCaption()) + " help " + std::to_string(c.GetHelpFlags()) + " children " +
           std::to_string(c.GetChildCount()) + " flags " + flags;
}

// An element with an id at most takes a short way through the common
// attributes: it must end where the long way ends when the other
// attributes only restate their defaults.
TEST(ControlXmlAttributes, AnElementWithAnIdAtMostEndsAsWithItsDefaultsSpelledOut)
{
    struct Case {
        const char* shortForm;
        const char* spelledOut;
    };
    // Each short form is paired with a text that spells out defaults the short form leaves
    // unwritten. The third case also checks an upper-case ID and an element that has a child.
    const Case cases[] = {
        {"<ui><xmlprobe/></ui>", "<ui><xmlprobe visible=\"1\" enabled=\"1\" showhelp=\"1\"/></ui>"},
        {"<ui><xmlprobe id=\"a\"/></ui>", "<ui><xmlprobe id=\"a\" visible=\"1\"/></ui>"},
        {"<ui><xmlprobe ID=\"a\"><xmlprobe/></xmlprobe></ui>",
         "<ui><xmlprobe id=\"a\" showhelp=\"1\"><xmlprobe/></xmlprobe></ui>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortForm);
        Loaded shortForm(c.shortForm);
        Loaded spelledOut(c.spelledOut);
        MControl& a = shortForm.Load();
        MControl& b = spelledOut.Load();
        // Unnamed controls are numbered as they are made.
        if (a.GetId() != "a") {
            a.SetId("n");
            b.SetId("n");
        }
        EXPECT_EQ(ControlXmlSnapshot(a), ControlXmlSnapshot(b));
        // Every short form must come out with help bit 8 set, just as a spelled-out showhelp="1"
        // gives it.
        EXPECT_NE(a.GetHelpFlags() & 8, 0);
    }
}

// In the text, caption comes before layoutplacement, yet the caption stays empty. So what decides
// "later" is the order in which the loader reads attributes, not the order they are written.
TEST(ControlXmlAttributes, AnUnknownPlacementStopsTheElementBeforeItsLaterAttributesAndChildren)
{
    Loaded loaded("<ui><xmlprobe caption=\"late\" layoutplacement=\"sideways\"><xmlprobe/></xmlprobe></ui>");
    try {
        loaded.Load();
        FAIL() << "no exception";
    } catch (const MException& e) {
        // Find returns -1 when the text is absent, so this checks that the message names the
        // unknown value.
        EXPECT_NE(e.GetMessage().Find("Invalid MAlignment identifier to parse (sideways)."), -1);
    }
    // The control made so far stays in the tree (its parent frees it).
    ASSERT_EQ(loaded.root.GetChildCount(), 1);
    EXPECT_EQ(loaded.root.GetChild(0)->GetCaption(), "");
    EXPECT_EQ(loaded.root.GetChild(0)->GetChildCount(), 0);
}

// The layout names are written as LEFT and Vertical, and both still make layouts. The value
// element and nosuch add no child, which leaves four children: a, b, c and free.
TEST(ControlXmlWalk, LayoutsTakeTheirElementsAndUnknownNamesAreSkipped)
{
    Loaded loaded("<ui><LEFT><xmlprobe id=\"a\"/><value type=\"int\"/><xmlprobe id=\"b\" clientlayout=\"1\"/></LEFT>"
                  "<Vertical><xmlprobe id=\"c\"/></Vertical><xmlprobe id=\"free\"/><nosuch/></ui>");
    MControl::LoadChildrenFromXml(&loaded.root, loaded.element, false);
    MControl& root = loaded.root;
    ASSERT_EQ(root.GetChildCount(), 4);
    ASSERT_EQ(root.GetLayoutCount(), 2);
    // Layouts are added in the order their elements appear, so LEFT is layout 0 and Vertical is
    // layout 1.
    EXPECT_NE(dynamic_cast<MLayoutLeft*>(root.GetLayout(0)), nullptr);
    EXPECT_NE(dynamic_cast<MLayoutVertical*>(root.GetLayout(1)), nullptr);
    // "a" is written inside LEFT, so LEFT's layout owns it. "b", marked clientlayout, becomes the
    // client control instead.
    EXPECT_EQ(root.GetChild(0)->GetOwningLayout(), root.GetLayout(0));
    // The client control is not added to the layout it was written in.
    EXPECT_EQ(root.GetClientControl(), root.GetChild(1));
    EXPECT_EQ(root.GetChild(1)->GetOwningLayout(), nullptr);
    EXPECT_EQ(root.GetChild(2)->GetOwningLayout(), root.GetLayout(1));
    // A control written outside any layout element is a child only.
    EXPECT_EQ(root.GetChild(3)->GetId(), "free");
    EXPECT_EQ(root.GetChild(3)->GetOwningLayout(), nullptr);
}

// Lookups of control names must ignore case, and aliases such as "grid" and "GRID" must give back
// one creator.
TEST(ControlXmlWalk, NamesAreFoundWhateverTheirCaseAndTheTypeAliasesShareAClass)
{
    const MControl::MXmlLoader& loader = MControl::MXmlLoader::Get();
    for (const char* name : {"grid", "GRID", "Grid", "occupyBorder", "overlay"})
        EXPECT_NE(loader.FindCreator(name), nullptr) << name;
    EXPECT_EQ(loader.FindCreator("grid"), loader.FindCreator("GRID"));
    EXPECT_EQ(loader.FindCreator("nosuch"), nullptr);
    // Names match as CompareNoCase matches them: accents folded too, and a
    // name ended by a 0 unit.
    const char16_t gridWithZero[] = {u'G', u'r', u'i', u'd', 0, u'x'};
    EXPECT_EQ(loader.FindCreator(MString(u"GR\u00CDD")), loader.FindCreator("grid"));
    EXPECT_EQ(loader.FindCreator(MString(gridWithZero, 6)), loader.FindCreator("grid"));
    EXPECT_EQ(loader.FindCreator(MString(u"Kn\u00F6b")), loader.FindCreator("knob"));
    // A prefix or a longer word does not match; only the whole name, compared without case, finds
    // the creator.
    EXPECT_EQ(loader.FindCreator("gri"), nullptr);
    EXPECT_EQ(loader.FindCreator("grids"), nullptr);

    // The two value elements differ only in their type alias. The loader must create objects of
    // the same class for both, which is compared by typeid.
    MXMLItem intValue, int32Value;
    ASSERT_TRUE(LoadText(intValue, "<value type=\"int\"/>"));
    ASSERT_TRUE(LoadText(int32Value, "<value type=\"INT32\"/>"));
    std::unique_ptr<MValue> a(loader.CreateValue(intValue));
    std::unique_ptr<MValue> b(loader.CreateValue(int32Value));
    // The test stops here if either creation failed, so neither pointer is dereferenced when null.
    ASSERT_TRUE(a && b);
    const MValue& first = *a;
    const MValue& second = *b;
    EXPECT_EQ(typeid(first), typeid(second));
}

} // namespace

namespace {

// This creator has the signature a registrar hands to RegisterControl. It makes a plain control
// with a fixed id under the given parent.
MControl* MakeRegistrarProbe(MControl* parent)
{
    return new MControl(parent, "RegistrarProbe");
}

} // namespace

// A library above the GUI core adds its elements through a registrar; added
// once the registry exists (a library loaded later), it runs at once.
TEST(ControlXmlRegistry, ARegistrarAddedAfterTheRegistryExistsAddsItsElementAtOnce)
{
    MControl::MXmlLoader& loader = MControl::MXmlLoader::Get();
    // The count and the absent name are taken first, so the checks afterwards can show that
    // AddRegistrar added exactly one creator.
    const int32_t before = loader.GetCreatorCount();
    ASSERT_EQ(loader.FindCreator("registrarprobe"), nullptr);
    // AddRegistrar must return true and run the lambda on the registry immediately. The lookup on
    // the next line depends on the name being there without any further call.
    EXPECT_TRUE(MControl::MXmlLoader::AddRegistrar(
        [](MControl::MXmlLoader& registry) { registry.RegisterControl("registrarprobe", MakeRegistrarProbe); }));
    EXPECT_NE(loader.FindCreator("registrarprobe"), nullptr);
    EXPECT_EQ(loader.GetCreatorCount(), before + 1);
    // The new name, now registered, is enough for the walk to turn a "registrarprobe" element into
    // a child of root.
    Loaded loaded("<window><registrarprobe/></window>");
    MControl::LoadChildrenFromXml(&loaded.root, loaded.element, false);
    EXPECT_EQ(loaded.root.GetChildCount(), 1);
}
