// The colour presets of GUI styles: what a preset holds and how it reaches
// the style, the configuration window's presets bar, size link and Cancel,
// the wizard's schemes and a style's default colours.

#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "platform/carbon/EventLoop.h"
#include "presets/MPresetStandardView.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MSelector.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MStyleWizard.h"
#include "io/MXMLItem.h"
#include "presets/ui/MPresetWindow.h"
#include "presets/instances/MStylePresets.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/MessageBoxTexts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string StylePresetsText(const MString& text) { return styles_test::StyleText(text); }

// The colour as hex text, red, green, blue and alpha, for example "12ABCD80".
std::string StylePresetsHex(const MColor& color) { return StylePresetsText(MColor::ToHexText(color)); }

}  // namespace

// A computed style with the style files "A" and "B" over its window manager,
// and the user's data folder in a temporary home.
class StylePresetsTest : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        // Files named A and B exist so that the style folder lists both styles.
        const std::filesystem::path folder = Path("home") + "/styles";
        std::filesystem::create_directories(folder);
        for (const char* name : {"A", "B"})
            std::ofstream((folder / (std::string(name) + ".mstyle")).string()) << "x";
        const std::string text = folder.string();
        style.SetStylesFolderOverride(MString::From8Bit(text.data(), int32_t(text.size())));
        for (int32_t i = 0; i < 4; ++i)
            file.Root().SetAttribute("MainColor" + MString::FromInteger(i), MString::Format("%02X%02X%02XFF", 16 * i, 1, 2));
        file.LoadInto(style);
        // The windows are made only after the file is loaded and before metrics are computed,
        // which need them.
        windows = std::make_unique<MWindows>(&system, &style);
        style.ComputeMetrics(windows.get());
        InstallStylePresets();
    }
    void TearDown() override
    {
        // Undoes the installs made in SetUp, then drops the windows before the base tear-down.
        MInstallStyleSchemeButtons(nullptr);
        MBaseStyle::SetDefaultPresetSource(nullptr);
        windows.reset();
        DataFoldersTest::TearDown();
    }
    // A setting of the style's definition as text, with "-" when it is absent.
    std::string Root(const char* key) { return StylePresetsText(style.GetDefinition().GetAttribute(key, "-")); }
    std::string Colors()
    {
        std::string text;
        for (int32_t i = 0; i < 4; ++i)
            text += StylePresetsHex(style.GetConfiguredMainColor(i)) + " ";
        // Ends with the inversion and upper-case flags as digits, so "... 01" means not inverted
        // and upper case.
        return text + std::to_string(style.IsInverted()) + std::to_string(style.IsUpperCase());
    }
    // Adds a top-level preset of the colours to the style's presets file.
    void AddPreset(const char* styleName, const char* name, const MColor& first)
    {
        MBaseStylePresetManager manager;
        manager.style = &style;
        manager.SetStyle(styleName);
        // Only colour 0 is changed for the stored preset, and it is put back afterwards, so the
        // style comes out of the call as it went in.
        const MColor kept = style.GetConfiguredMainColor(0);
        style.ConfiguredMainColorRef(0) = first;
        ASSERT_TRUE(manager.AddPreset(name));
        style.ConfiguredMainColorRef(0) = kept;
    }

    styles_test::StyleFile file;
    styles_test::FlatStyle style;
    MWindowSystemOffscreen system;
    std::unique_ptr<MWindows> windows;
};

TEST_F(StylePresetsTest, AStoreWritesTheSixSettingsAndNothingElse)
{
    style.ConfiguredMainColorRef(1) = MColor(0x12, 0xAB, 0xCD, 0x80);
    style.SetInverted(true);
    style.SetUpperCase(false);
    MBaseStylePresetManagerBase settings;
    settings.style = &style;
    MXMLItem preset;
    ASSERT_TRUE(settings.StorePreset(preset));
    std::string names;
    for (int32_t i = 0; i < preset.GetAttributeCount(); ++i)
        names += StylePresetsText(preset.GetAttributes()[i]->name) + " ";
    EXPECT_EQ(names, "EnableUpperCase InvertColors MainColor0 MainColor1 MainColor2 MainColor3 ");
    // Alpha is kept as the last byte of the hex text.
    EXPECT_EQ(StylePresetsText(preset.GetAttribute("MainColor1", MString())), "12ABCD80");
    EXPECT_EQ(StylePresetsText(preset.GetAttribute("InvertColors", MString())), "1");
    EXPECT_EQ(StylePresetsText(preset.GetAttribute("EnableUpperCase", MString())), "0");

    // Back again: the same settings, in use as configured.
    const std::string stored = Colors();
    // The settings are disturbed first, so the load has to restore them.
    style.ConfiguredMainColorRef(1) = MColor(1, 2, 3, 4);
    style.SetInverted(false);
    ASSERT_TRUE(settings.LoadPreset(preset));
    EXPECT_EQ(Colors(), stored);
    // Loading also puts the configured colours into use.
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(style.GetMainColor(i), style.GetConfiguredMainColor(i)) << i;
}

TEST_F(StylePresetsTest, ApplyingTakesWhatThePresetNamesAndDefaultsTheSwitches)
{
    struct Case {
        const char* preset;
        const char* colors; // the four configured colours, inversion and upper case after applying
    };
    const Case cases[] = {
        {"<preset MainColor2=\"AABBCCDD\"/>", "000102FF 100102FF AABBCCDD 300102FF 01"},
        {"<preset MainColor0=\"FF0000\"/>", "FF0000FF 100102FF 200102FF 300102FF 01"},
        {"<preset InvertColors=\"1\" EnableUpperCase=\"0\"/>", "000102FF 100102FF 200102FF 300102FF 10"},
        // Only the lowest byte of a bool counts.
        {"<preset InvertColors=\"256\" EnableUpperCase=\"512\"/>", "000102FF 100102FF 200102FF 300102FF 00"},
        {"<preset Other=\"1\"/>", "000102FF 100102FF 200102FF 300102FF 01"},
    };
    MBaseStylePresetManagerBase settings;
    settings.style = &style;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preset);
        // Each case reloads the file and sets the switches opposite to their defaults. An expected
        // "01" therefore shows that an absent switch was defaulted, not left as it was.
        file.LoadInto(style);
        style.ComputeMetrics(windows.get());
        style.SetInverted(true);
        style.SetUpperCase(false);
        MXMLItem preset;
        ASSERT_TRUE(LoadText(preset, c.preset));
        ASSERT_TRUE(settings.LoadPreset(preset));
        EXPECT_EQ(Colors(), c.colors);
        EXPECT_EQ(Root("MainColor0"), "000102FF") << "the resources are the window's business";
    }
}

// The preset window's rows are strips of the presets' colours, drawn from
// their decoded settings, so a nameless preset has a row too.
TEST_F(StylePresetsTest, ThePresetWindowsRowsAreStripsOfThePresetsColours)
{
    MBaseStylePresetManager manager;
    manager.style = &style;
    manager.SetStyle("A");
    style.ConfiguredMainColorRef(0) = MColor(255, 0, 0, 255);
    ASSERT_TRUE(manager.AddPreset("Red"));
    style.ConfiguredMainColorRef(0) = MColor(0, 0, 255, 255);
    // Added straight to the presets and stored, skipping AddPreset, so this preset has no name.
    MXMLItem* nameless = manager.GetPresets().AddSubItem("preset");
    ASSERT_TRUE(manager.StorePreset(*nameless));

    MPresetWindowView view(manager);
    MPresetWindow* window = view.CreateWindow(nullptr);
    ASSERT_NE(window, nullptr);
    window->Actualise();
    ASSERT_EQ(window->GetList()->GetItemCount(), 2);
    const MColor firstCells[] = {MColor(255, 0, 0, 255), MColor(0, 0, 255, 255)};
    for (int32_t row = 0; row < 2; ++row) {
        const MContentData& content = window->GetList()->GetItem(row)->content.Get();
        ASSERT_NE(content.bitmap, nullptr) << row;
        // One square cell per colour, each as tall as the row.
        EXPECT_EQ(content.bitmap->GetWidth(), 4 * content.bitmap->GetHeight()) << row;
        const int32_t cell = content.bitmap->GetHeight();
        EXPECT_EQ(content.bitmap->GetPixel(cell / 2, cell / 2), firstCells[row]) << row;
        // Cell 1 holds the style's current colour 1, because both presets stored it unchanged.
        EXPECT_EQ(content.bitmap->GetPixel(cell + cell / 2, cell / 2), style.GetConfiguredMainColor(1)) << row;
    }
    gui_test::ExpectMatchesGolden(*window->GetList()->GetItem(0)->content.Get().bitmap, "style_preset_strip");
}

TEST_F(StylePresetsTest, EachStyleKeepsItsOwnFile)
{
    MBaseStylePresetManager manager;
    manager.style = &style;
    // Without SetStyle the manager uses the shared file; after it, each style has a file with its
    // name after an underscore.
    EXPECT_EQ(StylePresetsText(manager.GetName()), "StyleSettings");
    const std::string path = StylePresetsText(manager.GetPresetsFilePath());
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "StyleSettingspresets.xml");
    AddPreset("A", "a one", MColor(1, 0, 0, 255));
    AddPreset("B", "b one", MColor(2, 0, 0, 255));
    AddPreset("B", "b two", MColor(3, 0, 0, 255));
    for (const auto& [name, count] : {std::pair{"A", 1}, std::pair{"B", 2}}) {
        manager.SetStyle(name);
        // Loaded again from disk, so the counts come from the files.
        manager.LoadPresets(false, nullptr);
        EXPECT_EQ(manager.GetPresets().GetSubItemCount(), count) << name;
        const std::string file = StylePresetsText(manager.GetPresetsFilePath());
        EXPECT_EQ(file.substr(file.rfind('/') + 1), std::string("StyleSettings_") + name + "presets.xml");
    }
}

TEST_F(StylePresetsTest, TheConfigurationWindowAppliesPresetsThroughItsBar)
{
    AddPreset("A", "red", MColor(0xFF, 0, 0, 0xFF));
    MTexturedStyleConfiguration window(nullptr, &style);
    window.SelectStyle(0);
    ASSERT_NE(window.GetSchemePresets(), nullptr);
    MControl* colors = window.FindPart("colors");
    ASSERT_NE(colors, nullptr);
    MCaptionButton* next = nullptr;
    // The loop does not stop at a match, so the last PresetNext button is the one clicked.
    for (int32_t i = 0; i < colors->GetCaptionButtonCount(); ++i)
        if (colors->GetCaptionButton(i)->GetName() == "PresetNext")
            next = colors->GetCaptionButton(i);
    ASSERT_NE(next, nullptr);
    const auto click = [next] {
        // Fires OnClick directly, the path the bar listens on.
        MOnItemParams<MCaptionButton*> params(nullptr, next->GetOwnerControl(), next);
        next->OnClick.Fire(params);
    };
    click();
    // The only preset of A was applied.
    EXPECT_EQ(StylePresetsHex(style.GetConfiguredMainColor(0)), "FF0000FF");
    EXPECT_EQ(Root("MainColor0"), "FF0000FF") << "the change reached the resources";
    // The switches reached the definition with the colours.
    EXPECT_EQ(Root("EnableUpperCase"), "1");
    EXPECT_TRUE(window.IsChanged());

    // Another style: the bar works on that style's file, where nothing is selected.
    window.SelectStyle(1);
    style.ConfiguredMainColorRef(0) = MColor(0, 0xFF, 0, 0xFF);
    click();
    // B has no presets, so the colour set by hand stays.
    EXPECT_EQ(StylePresetsHex(style.GetConfiguredMainColor(0)), "00FF00FF") << "B has no presets";
}

TEST_F(StylePresetsTest, LinkedSizesAndCancelRestoreTheOpeningSettings)
{
    MXMLItem record;
    style.Save(record);
    // Scheme 3 is recorded so the test can check that Cancel leaves it in place.
    record.SetAttribute("ColorScheme", 3);
    style.Load(record);
    style.ComputeMetrics(windows.get());
    const std::string opening = Colors();
    ASSERT_EQ(style.GetColorScheme(), 3);
    AddPreset("A", "red", MColor(0xFF, 0, 0, 0xFF));

    MTexturedStyleConfiguration window(nullptr, &style);
    ASSERT_TRUE(window.IsLinked());
    // With the sizes linked, one step change moves both axes: step 4 gives 1.4 for X and Y.
    window.ChangeZoom(1, 4);
    EXPECT_EQ(Root("ResizeX"), "1.400000000000");
    EXPECT_EQ(Root("ResizeY"), "1.400000000000");
    EXPECT_EQ(window.GetZoomStep(0), 4);
    style.ConfiguredMainColorRef(2) = MColor(9, 9, 9, 9);
    style.SetInverted(true);
    window.ApplyColors();
    ASSERT_NE(Colors(), opening);

    // Cancel brings back the colours, switches and zoom of when the window opened, and the
    // definition's colour as well.
    window.Cancel();
    EXPECT_EQ(Colors(), opening);
    EXPECT_DOUBLE_EQ(style.GetZoomX(), 1.0);
    EXPECT_DOUBLE_EQ(style.GetZoomY(), 1.0);
    EXPECT_EQ(style.GetColorScheme(), 3);
    EXPECT_EQ(Root("MainColor2"), "200102FF");
}

TEST_F(StylePresetsTest, TheWizardOffersAtMostEightTopLevelSchemes)
{
    struct Case {
        int32_t topLevel;
        int32_t items;
    };
    // Twelve top-level presets give eight entries and three give three; with none there is one
    // entry, the default scheme.
    for (const Case& c : {Case{12, 8}, Case{3, 3}, Case{0, 1}}) {
        SCOPED_TRACE(c.topLevel);
        // The whole presets folder is removed, so each case starts with no files.
        std::filesystem::remove_all(std::filesystem::path(
            StylePresetsText(MBaseStylePresetManager().GetPresetsFilePath())).parent_path());
        // A folder first: its presets are never offered.
        {
            MBaseStylePresetManager manager;
            manager.style = &style;
            manager.SetStyle("A");
            manager.LoadPresets(false, nullptr);
            MXMLItem* folder = manager.GetPresets().AddSubItem("Directory");
            folder->SetAttribute("Name", "Kept apart");
            folder->AddSubItem("preset")->SetAttribute("name", "inside");
            manager.SavePresets();
        }
        for (int32_t i = 0; i < c.topLevel; ++i)
            AddPreset("A", "scheme", MColor(uint8_t(i), 0x40, 0x80, 0xFF));
        MStyleWizard wizard("StyleWizard");
        MSelector* selector = wizard.GetColorSchemeSelector();
        ASSERT_EQ(selector->GetItemCount(), c.items);
        if (c.topLevel == 0) {
            EXPECT_EQ(StylePresetsText(selector->GetItem(0).GetText()), "Default color scheme");
            continue;
        }
        const MBitmap* swatch = selector->GetItem(0).Get().bitmap;
        ASSERT_NE(swatch, nullptr);
        EXPECT_EQ(StylePresetsHex(swatch->GetPixel(0, 0)), "004080FF") << "the first top-level preset";
        // The files' source decodes no more schemes than asked for.
        MXMLItem schemes;
        // At most 8 are asked for, so 12 presets on disk yield 8.
        MStylePresetFiles().LoadPresets("StyleSettings_A", schemes, 8);
        EXPECT_EQ(schemes.GetSubItemCount(), c.items);
    }
}

// A style presets file that does not parse, read by a manager that goes
// before the event queue runs (the style's default colours, the wizard's
// schemes, a style chosen in the configuration window), is kept aside and
// the user reads so once, over the next window of ours that shows.
TEST_F(StylePresetsTest, ADamagedPresetsFileReadByAShortLivedManagerIsKeptAndToldOnce)
{
    InstallPresetWindows();
    struct Case {
        const char* what;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"the style's settings load",
         [this] {
             MXMLItem record;
             record.SetAttribute("Style", "A");
             record.SetAttribute("SetDefaultColors", 1);
             record.SetAttribute("ColorScheme", 0);
             style.Load(record);
         }},
        {"the wizard", [] { MStyleWizard wizard("StyleWizard"); }},
        {"a style chosen in the configuration window, then its presets bar",
         [this] {
             MTexturedStyleConfiguration window(nullptr, &style);
             window.SelectStyle(0);
             MControl* colors = window.FindPart("colors");
             for (int32_t i = 0; i < colors->GetCaptionButtonCount(); ++i)
                 if (colors->GetCaptionButton(i)->GetName() == "PresetNext")
                     colors->GetCaptionButton(i)->Click(&window, false);
             MGetGlobalEventProcessor()->ProcessEvents();
         }},
    };
    MBaseStylePresetManager locate;
    locate.style = &style;
    locate.SetStyle("A");
    const std::string path = StylePresetsText(locate.GetPresetsFilePath());
    // The first copy kept aside takes the suffix -1.
    const std::string kept = path + ".damaged-1";
    // The root element is never closed, which the expected message names.
    const std::string damaged = "<StyleSettings_Apresets><preset name=\"red\" MainColor0=\"FF0000FF\"/>";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The copy from the previous case is removed, so each case keeps its copy under the same
        // -1 name.
        std::filesystem::remove(kept);
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << damaged;
        // Damaged in an earlier session: nobody is writing it.
        std::filesystem::last_write_time(path,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::minutes(1));
        c.read();
        // Collects the message boxes raised before a window of ours shows and those raised after.
        const gui_test::BoxesAroundAShownWindow told = gui_test::BoxesBeforeAndAfterAWindowShows(*windows);
        EXPECT_EQ(told.before, std::vector<std::string>{}) << "told while no window of ours showed";
        EXPECT_EQ(told.after, (std::vector<std::string>{
                                   "The presets file \"" + path + "\" is damaged and has been kept as \"" + kept +
                                   "\". New presets are saved in a new file.\n\nInvalid file contents. The document "
                                   "ends before its root element is closed."}));
        // The damaged file is moved away, and the copy kept aside holds its exact bytes.
        EXPECT_FALSE(std::filesystem::exists(path));
        std::ifstream in(kept, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), damaged);
    }
    // Undoes InstallPresetWindows for the tests that follow.
    MPresetStandardView::Install(nullptr);
}

TEST_F(StylePresetsTest, DefaultColoursComeFromTheSchemeAtTheStylesPosition)
{
    AddPreset("A", "first", MColor(0x11, 0x22, 0x33, 0xFF));
    AddPreset("A", "second", MColor(0x44, 0x55, 0x66, 0xFF));
    struct Case {
        int32_t scheme;
        const char* color;
    };
    // Case order matters: scheme 2 is beyond the two presets and expects "112233FF" because the
    // case before it applied scheme 0.
    for (const Case& c : {Case{1, "445566FF"}, Case{0, "112233FF"}, Case{2, "112233FF"}}) {
        SCOPED_TRACE(c.scheme);
        MXMLItem record;
        record.SetAttribute("Style", "A");
        record.SetAttribute("SetDefaultColors", 1);
        record.SetAttribute("ColorScheme", c.scheme);
        style.Load(record);
        EXPECT_EQ(Root("MainColor0"), c.color) << "a position beyond the list keeps the colours";
        EXPECT_EQ(Root("name"), "-") << "only the settings are taken";
    }
}
