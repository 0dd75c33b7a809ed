// The settings record: what Load puts on the definition, what Save writes
// back, colour schemes and the file form.

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using styles_test::FlatStyle;
using styles_test::StyleFile;

// Two schemes in a folder of the list, so the walk goes through the tree.
class SchemeList : public MStylePresetSource {
public:
    // The list name that LoadPresets was last asked for.
    MString requested;
    // Builds one folder holding two presets. Scheme 0 sets only MainColor0 to 111111FF. Scheme 1
    // sets 222222FF, inverts colours and carries a colors item mapping red to 00FF00FF. The third
    // argument is ignored.
    void LoadPresets(const MString& listName, MXMLItem& tree, int32_t) override
    {
        requested = listName;
        MXMLItem& folder = *tree.AddSubItem("folder");
        folder.AddSubItem("preset")->SetAttribute("MainColor0", "111111FF");
        MXMLItem& second = *folder.AddSubItem("preset");
        second.SetAttribute("MainColor0", "222222FF");
        second.SetAttribute("InvertColors", "1");
        second.AddSubItem("colors")->SetAttribute("red", "00FF00FF");
    }
};

using SettingsAttributes = std::vector<std::pair<const char*, const char*>>;

// Names the record as the settings root and sets each given attribute in order.
void FillRecord(MXMLItem& record, const SettingsAttributes& attributes)
{
    record.name = "StyleConfiguration";
    for (const auto& [key, value] : attributes)
        record.SetAttribute(key, value);
}

TEST(BaseStyleSettings, LoadPutsTheRecordOnTheDefinition)
{
    struct Case {
        const char* what;
        SettingsAttributes record;
        double zoomX;
        bool inverted, upperCase;
        MColor mainColor0;
        int32_t scheme;
    };
    // given is what the six-digit text 123456 reads as, with alpha FF. white is the definition's
    // MainColor0 when the record supplies none.
    const MColor white(255, 255, 255, 255), given(0x12, 0x34, 0x56, 0xFF), schemeTwo(0x22, 0x22, 0x22, 0xFF);
    const Case cases[] = {
        {"only a style", SettingsAttributes({{"Style", "Any"}}), 1.0, false, true, white, 0},
        {"explicit values",
         SettingsAttributes({{"ResizeX", "1.25"}, {"InvertColors", "1"}, {"EnableUpperCase", "0"}, {"MainColor0", "123456"}}),
         1.25, true, false, given, 0},
        {"default colours without a scheme ignore the record's colours",
         SettingsAttributes({{"SetDefaultColors", "1"}, {"InvertColors", "1"}, {"EnableUpperCase", "0"}, {"MainColor0", "123456"}}),
         1.0, false, true, white, 0},
        {"SetDefaultColors 0 is as absent",
         SettingsAttributes({{"SetDefaultColors", "0"}, {"MainColor0", "123456"}}), 1.0, false, true, given, 0},
        {"a scheme merges its preset",
         SettingsAttributes({{"SetDefaultColors", "1"}, {"ColorScheme", "1"}, {"Style", "Dark"}}), 1.0, true, true,
         // Inverted 222222 shows as DDDDDD; the configured colour stays.
         schemeTwo, 1},
        {"a scheme past the end changes nothing",
         SettingsAttributes({{"SetDefaultColors", "1"}, {"ColorScheme", "5"}}), 1.0, false, true, white, 5},
    };
    // Fresh schemes and a fresh style for each case, so nothing carries from one case to the next.
    for (const Case& c : cases) {
        MXMLItem record;
        FillRecord(record, c.record);
        SchemeList schemes;
        FlatStyle style;
        style.SetPresetSource(&schemes);
        StyleFile file;
        // The definition comes first, then the record is applied over it, then metrics are
        // computed, all before any getter is read.
        file.LoadInto(style);
        style.Load(record);
        style.ComputeMetrics(nullptr);
        EXPECT_EQ(style.GetZoomX(), c.zoomX) << c.what;
        EXPECT_EQ(style.IsInverted(), c.inverted) << c.what;
        EXPECT_EQ(style.IsUpperCase(), c.upperCase) << c.what;
        EXPECT_EQ(style.GetConfiguredMainColor(0), c.mainColor0) << c.what;
        // The scheme index is kept even when it is past the end, as the last case shows with 5.
        EXPECT_EQ(style.GetColorScheme(), c.scheme) << c.what;
    }
}

TEST(BaseStyleSettings, SchemeComesFromTheStylesListAndBringsItsItems)
{
    SchemeList schemes;
    FlatStyle style;
    style.SetPresetSource(&schemes);
    StyleFile file;
    file.LoadInto(style);
    MXMLItem record;
    FillRecord(record, {{"SetDefaultColors", "1"}, {"ColorScheme", "1"}, {"Style", "Dark"}});
    style.Load(record);
    style.ComputeMetrics(nullptr);
    // The list asked for is named from the record's Style, here Dark.
    EXPECT_EQ(styles_test::StyleText(schemes.requested), "StyleSettings_Dark");
    // Scheme 1 gives 222222 with inversion: each channel becomes 0xFF - 0x22 = 0xDD, and alpha is
    // unchanged.
    EXPECT_EQ(style.GetMainColor(0), (MColor{0xDD, 0xDD, 0xDD, 0xFF}));
    // The preset's "colors" item came under the root: red is now green,
    // for the light ground darkened from value 128 to keep 5:1 on it.
    EXPECT_EQ(style.GetStandardColor(2, true), (MColor{0, 0x6A, 0, 255}));
}

TEST(BaseStyleSettings, FindColorSchemeCountsPresetsInDocumentOrder)
{
    MXMLItem tree;
    SchemeList().LoadPresets("x", tree, 2);
    // Index 1 is the second preset met in document order, inside the folder.
    EXPECT_EQ(styles_test::StyleText(MBaseStyle::FindColorScheme(tree, 1)->GetAttribute("MainColor0", "")), "222222FF");
    try {
        // Only two presets exist, so index 2 must throw an MException with this message.
        MBaseStyle::FindColorScheme(tree, 2);
        ADD_FAILURE() << "a third scheme was found";
    } catch (const MException& error) {
        EXPECT_EQ(styles_test::StyleText(error.GetMessage()), "Preset hasn't been found.");
    }
}

TEST(BaseStyleSettings, SaveWritesTheCurrentValues)
{
    struct Case {
        const char* scheme;
        const char* expectedScheme; // null: not written
    };
    // Scheme 0 is left out of the saved record; index 3 is written as given.
    const Case cases[] = {{"0", nullptr}, {"3", "3"}};
    for (const Case& c : cases) {
        FlatStyle style;
        StyleFile file;
        file.LoadInto(style);
        MXMLItem in;
    // MainColor3 carries its own alpha 0D, where six digits would give FF.
    FillRecord(in, {{"ResizeX", "1.5"}, {"ResizeY", "0.8"}, {"ColorScheme", c.scheme},
                                      {"InvertColors", "1"}, {"EnableUpperCase", "0"}, {"MainColor3", "0A0B0C0D"}});
        style.Load(in);
        style.ComputeMetrics(nullptr);
        MXMLItem out;
    // out already holds Doc, which Save must leave in place while adding the style's values.
    FillRecord(out, {{"Doc", "kept"}});
        style.Save(out);
        // Numbers are written with twelve decimals.
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("ResizeX", "")), "1.500000000000");
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("ResizeY", "")), "0.800000000000");
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("InvertColors", "")), "1");
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("EnableUpperCase", "")), "0");
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("MainColor3", "")), "0A0B0C0D");
        // MainColor0 is absent from the input, yet it is written with the definition's white.
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("MainColor0", "")), "FFFFFFFF");
        EXPECT_EQ(styles_test::StyleText(out.GetAttribute("Doc", "")), "kept");
        EXPECT_EQ(out.FindAttribute("ColorScheme") != nullptr, c.expectedScheme != nullptr);
        if (c.expectedScheme) {
            EXPECT_EQ(styles_test::StyleText(out.GetAttribute("ColorScheme", "")), c.expectedScheme);
        }
    }
}

TEST(BaseStyleSettings, FileRoundTripIsValidXmlAndGivesTheSameStyle)
{
    gui_test::TemporaryHome home;
    const std::string path = (home.GetRoot() / "StyleSettings.cfg").string();
    FlatStyle first;
    StyleFile file;
    file.LoadInto(first);
    MXMLItem in;
    FillRecord(in, {{"ResizeX", "1.2"}, {"ResizeY", "1.4"}, {"InvertColors", "1"},
                                  {"MainColor1", "102030FF"}, {"Doc", "1"}, {"EditorMode", "Knobs"}});
    first.Load(in);
    first.ComputeMetrics(nullptr);
    // Saved into the same record, so Doc and EditorMode stay beside the style's values.
    first.Save(in);
    in.SaveToFile(MString(path.c_str()), false, "UTF-8");
    // xmllint returns 0 only for well-formed XML; the check also fails when xmllint cannot be run.
    EXPECT_EQ(std::system(("xmllint --noout " + path).c_str()), 0);

    MXMLItem read;
    read.LoadFromFile(MString(path.c_str()));
    EXPECT_EQ(styles_test::StyleText(read.name), "StyleConfiguration");
    EXPECT_EQ(styles_test::StyleText(read.GetAttribute("Doc", "")), "1");
    // EditorMode Knobs, read back from the file, is mode 1.
    EXPECT_EQ(MBaseStyle::GetEditorMode(read), 1);
    FlatStyle second;
    // The same StyleFile loads the second definition, so only the record differs between the two
    // styles.
    file.LoadInto(second);
    second.Load(read);
    second.ComputeMetrics(nullptr);
    EXPECT_EQ(second.GetZoomX(), first.GetZoomX());
    EXPECT_EQ(second.GetZoomY(), first.GetZoomY());
    EXPECT_EQ(second.IsInverted(), first.IsInverted());
    // Main colours 0 to 3 must match, including MainColor1 from the record.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(second.GetMainColor(i), first.GetMainColor(i));
}

TEST(BaseStyleSettings, EditorModeForms)
{
    struct Case {
        const char* text; // null: absent
        int32_t expected;
    };
    // Names match regardless of case. An absent attribute gives 2, and an unknown word such as
    // Dials gives 0.
    const Case cases[] = {{nullptr, 2}, {"Sliders", 0}, {"knobs", 1}, {"BUTTONS", 2}, {"Dials", 0}, {"", 0}};
    for (const Case& c : cases) {
        MXMLItem record;
        if (c.text)
            record.SetAttribute("EditorMode", c.text);
        EXPECT_EQ(MBaseStyle::GetEditorMode(record), c.expected) << (c.text ? c.text : "(absent)");
    }
}

}  // namespace
