/*
 * Drives the adapter that presents an MTestEffect to a host as an MVantrelAudioEffectPlugin: its
 * parameter list, identity, channels, audio, XML state, slots, state chunks, global configuration
 * file, instance counting and editor refresh. The Bridge fixture gives each test its own HOME and
 * data folders. Make builds an instance from TestEffectInterface and the test product description
 * and attaches the fixture's FakeAdapter. Saved runs Store in writing mode and XMLText turns the
 * element into bytes, so most state checks compare two strings. Configuration tests write or
 * damage the file at GetGlobalConfigurationPath or the machine-wide one, then watch what instances
 * read, keep aside or refuse to write.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "io/MConfigurationFile.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "io/MZLibStream.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MPluginUserInterface.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/TestEffect.h"
#include "tests/support/CompressionBomb.h"
#include "tests/support/PeakMemory.h"

namespace {

// Writes the element into a memory stream as UTF-8, then reads the stream's whole size back from
// the start into a string of that size, so two equal states give equal strings.
std::string XMLText(const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, true, "utf-8");
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    // The read must begin where the write began, at the start of the stream.
    stream.Seek(0, MStream::kFromStart);
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// A file's bytes; empty when there is none.
std::string BridgeFileBytes(const std::string& name)
{
    // Reads 256-byte blocks until fread gives none. A file that cannot be opened leaves the string
    // empty, so an empty file and a missing one read alike.
    std::string bytes;
    if (FILE* file = fopen(name.c_str(), "rb")) {
        char block[256];
        for (size_t got; (got = fread(block, 1, sizeof block, file)) > 0;)
            bytes.append(block, got);
        fclose(file);
    }
    return bytes;
}

// Every test runs under its own HOME and data folders.
class Bridge : public DataFoldersTest {
protected:
    // Every instance made here shares the fixture's one FakeAdapter, so counts on the adapter add
    // up across all instances of a test.
    std::unique_ptr<MVantrelAudioEffectPlugin> Make()
    {
        std::unique_ptr<MVantrelAudioEffectPlugin> plugin =
            CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
        plugin->SetAdapter(&adapter);
        return plugin;
    }
    plugin_test::FakeAdapter adapter;
    // The static_casts go through MPlugin and check nothing, so this holds only for an instance
    // whose effect is an MTestEffect, as every one from TestEffectInterface is.
    static MTestEffect& EffectOf(MAudioEffectPluginToAudioPluginAdapter& plugin)
    {
        return *static_cast<MTestEffect*>(static_cast<MPlugin*>(plugin.GetEffect()));
    }
    // A context whose first field is 1 makes Store write the instance into the element; the tests
    // read with 0, through the same Store.
    static std::string Saved(MVantrelAudioEffectPlugin& plugin)
    {
        MXMLItem settings;
        settings.name = "settings";
        XMLStoreContext context{1, &settings};
        plugin.Store(context);
        return XMLText(settings);
    }
};

// The host sees the eight declared parameters in order, with a group member's ID prefixed by its
// group and defaults normalised to 0..1. Cutoff's default of 1000 in 20..20000 gives 980 / 19980,
// about 0.04905.
TEST_F(Bridge, GoldenHostParameterList)
{
    auto plugin = Make();
    struct Case {
        const char* name;
        const char* id;
        int32_t type;
        double defaultValue;
    };
    const Case golden[] = {
        {"Gain", "Gain", 1, 0.5},
        {"Mix", "Mix", 1, 1.0},
        {"Steps", "Steps", 2, 0.2},
        {"Mode", "Mode", 3, 0.5},
        {"Filter", "Filter - Filter", 4, 1.0},
        {"Cutoff", "Filter - Cutoff", 1, (1000.0 - 20.0) / (20000.0 - 20.0)},
        {"Band", "Filter - Band", 4, 0.0},
        {"Drive", "Drive", 1, 0.5},
    };
    ASSERT_EQ(plugin->fTotalParameterCount, int32_t(std::size(golden)));
    for (int32_t i = 0; i < int32_t(std::size(golden)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Text(plugin->GetParameterName(i)), golden[i].name);
        EXPECT_EQ(Text(plugin->GetParameterID(i)), golden[i].id);
        EXPECT_EQ(plugin->GetParameterType(i), golden[i].type);
        EXPECT_NEAR(plugin->GetParameterDefaultValue(i), golden[i].defaultValue, 1e-9);
    }
    // Effect indices consumed by every declaration: Drive is declaration 10.
    EXPECT_NE(plugin->GetStaticMap().Find(MTestEffect::kDrive), nullptr);
    // A hidden declaration takes no entry in the static map, whose count of eight equals the host
    // list's.
    EXPECT_EQ(plugin->GetStaticMap().Find(MTestEffect::kHidden), nullptr);
    EXPECT_EQ(plugin->GetStaticMap().GetCount(), 8);
    // The effect locks the instance's own processing lock, so the two share one lock.
    EXPECT_EQ(EffectOf(*plugin).GetLockPointer(), &plugin->GetProcessingLock());
}

// The plug-in object takes its identity from the product's description.
TEST_F(Bridge, TheIdentityComesFromTheProductDescription)
{
    auto plugin = Make();
    const MProductDescription& product = TestProductDescription();
    EXPECT_EQ(plugin->fProductName, MString(product.name));
    EXPECT_EQ(plugin->fMakerName, MString(product.maker));
    EXPECT_EQ(plugin->fVersionText, MString(product.versionText));
    EXPECT_EQ(plugin->fVersionNumber, product.versionNumber);
    EXPECT_EQ(plugin->fProductPage, MString(product.productPage));
    EXPECT_EQ(plugin->fProduct, &product);
    // The state's version is the product's.
    EXPECT_EQ(plugin->fVersion, product.versionNumber);
    // Without a description there is no plug-in object, as without an effect.
    EXPECT_THROW(CreatePluginInstance(&TestEffectInterface, nullptr), MException);
}

TEST_F(Bridge, ChannelNamesFollowSurroundSetting)
{
    auto stereo = Make();
    ASSERT_EQ(stereo->fInputChannelNames.GetCount(), 2);
    EXPECT_EQ(Text(stereo->fInputChannelNames[0]), "In L");
    EXPECT_EQ(Text(stereo->fOutputChannelNames[1]), "Out R");
    EXPECT_EQ(stereo->fChannelsPerBus, 2);

    // The switch is global. The instance made after it has eight channels per bus, and its eighth
    // input is named In 7.
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
    auto surround = Make();
    ASSERT_EQ(surround->fInputChannelNames.GetCount(), 8);
    EXPECT_EQ(Text(surround->fInputChannelNames[7]), "In 7");
    EXPECT_EQ(surround->fChannelsPerBus, 8);
}

// Host calls pass through the adapter to the effect: the sample rate arrives by InitProcessing, a
// parameter at once, and Process runs the effect's audio.
TEST_F(Bridge, HostSetReachesTheEffectAndItsAudio)
{
    auto plugin = Make();
    plugin->SetChannels(2, 2);
    plugin->SetSampleRate(48000.0);
    plugin->InitProcessing();
    MTestEffect& effect = EffectOf(*plugin);
    EXPECT_EQ(effect.fSampleRate, 48000.0);
    // Gain spans -24..+24 dB across 0..1, as the other tests' values agree: -24 + 0.75 × 48 = 12
    // dB.
    plugin->SetParameter(0, 0, 0.75);  // Gain 12 dB
    EXPECT_DOUBLE_EQ(effect.fParameters[MTestEffect::kGain].value, 12.0);

    std::vector<float> in(64, 0.5f), out(64, 0.0f);
    // Both channels read one input buffer and write one output buffer, so out holds the same
    // samples whichever channel is written last.
    float* inputs[MAudioPlugin::kChannelSlots] = {in.data(), in.data()};
    float* outputs[MAudioPlugin::kChannelSlots] = {out.data(), out.data()};
    plugin->Process(inputs, outputs, 64, true);
    EXPECT_EQ(effect.fProcessedSamples, 64);
    // 12 dB is a factor of 10^(12/20), about 3.981, so 0.5 becomes about 1.9953.
    EXPECT_NEAR(out[10], 0.5 * std::pow(10.0, 12.0 / 20.0), 1e-5);
}

TEST_F(Bridge, StoreNewInstanceLoadStoreGivesEqualXML)
{
    auto first = Make();
    // On the same scale 0.25 is -12 dB; indices 3 and 6 are Mode and Band in the host list.
    first->SetParameter(0, 0, 0.25);
    first->SetParameter(3, 0, 1.0);
    first->SetParameter(6, 0, 1.0);
    first->fBypass = 1;
    first->fMaxLFOBlockSize = 64;
    first->fChannelModeRequested = 3;
    // The ampersand must be escaped in the XML and come back as it was.
    EffectOf(*first).fParameters[MTestEffect::kComment].textValue = "notes & more";
    const std::string saved = Saved(*first);

    auto second = Make();
    MXMLItem settings;
    MMemoryStream stream;
    stream.Write(saved.data(), int32_t(saved.size()));
    stream.Seek(0, MStream::kFromStart);
    ASSERT_TRUE(settings.Load(stream));
    XMLStoreContext read{0, &settings};
    // With 0 as the first field, Store reads the element into the instance.
    second->Store(read);
    EXPECT_EQ(Saved(*second), saved);
    EXPECT_EQ(second->fBypass, 1);
    EXPECT_EQ(second->fMaxLFOBlockSize, 64);
    EXPECT_DOUBLE_EQ(EffectOf(*second).fParameters[MTestEffect::kGain].value, -12.0);
}

// Reading an element without attributes sets each of these fields to its reading default.
TEST_F(Bridge, ReadingAnEmptyElementGivesTheReadDefaults)
{
    auto plugin = Make();
    plugin->fChannelModeRequested = 2;
    MXMLItem empty;
    XMLStoreContext read{0, &empty};
    plugin->Store(read);
    EXPECT_EQ(plugin->fVersion, 0x050300);
    EXPECT_EQ(plugin->fMaxLFOBlockSize, 256);
    EXPECT_EQ(plugin->fSampleAccurateEvents, 1);
    EXPECT_EQ(plugin->fMIDIControllersEnabled, 1);
    EXPECT_TRUE(plugin->fCollapsedRightPanel);
    // The channel mode set before survives: an absent ChannelMode leaves it, unlike the fields
    // above.
    EXPECT_EQ(plugin->fChannelModeRequested, 2);
}

TEST_F(Bridge, ChannelModeNames)
{
    auto plugin = Make();
    struct Case {
        const char* mode;
        const char* surround;
        int32_t expected;
    };
    const Case cases[] = {
        {"mono", nullptr, 3}, {"Quad", nullptr, 0}, {"Left", "1", 11}, {"Stereo", "0", 0},
    };
    plugin->fChannelsPerBus = 8;
    // One instance reads every case in turn. Quad giving 0 right after mono gave 3 shows that each
    // read replaces the earlier value.
    for (const Case& c : cases) {
        MXMLItem item;
        item.SetAttribute("ChannelMode", c.mode);
        if (c.surround)
            item.SetAttribute("EnableSurroundProcessing", c.surround);
        XMLStoreContext read{0, &item};
        // The qualified call runs MAudioEffectPluginToAudioPluginAdapter::Store itself, without
        // virtual dispatch.
        plugin->MAudioEffectPluginToAudioPluginAdapter::Store(read);
        EXPECT_EQ(plugin->fChannelModeRequested, c.expected) << c.mode;
    }
}

// A slot is chosen by RequestSlot and taken by PerformChangeAHPreset. The settings live when a
// slot is left are kept in it, as returning to A gives +24 dB again.
TEST_F(Bridge, SettingsSlotsAToH)
{
    auto plugin = Make();
    MTestEffect& effect = EffectOf(*plugin);
    plugin->SetParameter(0, 0, 1.0);  // slot A: +24 dB
    plugin->RequestSlot(1);
    plugin->PerformChangeAHPreset();
    EXPECT_EQ(plugin->GetCurrentSlot(), 1);
    EXPECT_EQ(plugin->GetPreviousSlot(), 0);
    // B was empty: the settings of right after initialisation.
    EXPECT_DOUBLE_EQ(effect.fParameters[MTestEffect::kGain].value, 0.0);
    plugin->SetParameter(0, 0, 0.0);  // slot B: -24 dB
    plugin->RequestSlot(0);
    plugin->PerformChangeAHPreset();
    EXPECT_DOUBLE_EQ(effect.fParameters[MTestEffect::kGain].value, 24.0);
    // Program numbers wrap at eight: 9 mod 8 = 1, slot B, whose -24 dB was kept when it was left.
    plugin->OnProgramChange(9);  // 9 mod 8: slot B
    EXPECT_EQ(plugin->GetCurrentSlot(), 1);
    EXPECT_DOUBLE_EQ(effect.fParameters[MTestEffect::kGain].value, -24.0);
    // Three, one for each slot change above, by either path.
    EXPECT_EQ(adapter.sendAllCount, 3);

    // The full state carries the other slots; the current one is live.
    const std::string saved = Saved(*plugin);
    // The current slot's index is stored as PresetIndex.
    EXPECT_NE(saved.find("PresetIndex=\"1\""), std::string::npos);
    auto other = Make();
    // LoadStateChunk takes this plain XML text as well as a chunk from SaveStateChunk.
    ASSERT_TRUE(other->LoadStateChunk(saved.data(), int32_t(saved.size())));
    EXPECT_EQ(other->GetCurrentSlot(), 1);
    // A holds the +24 dB kept when it was left; F was never filled.
    EXPECT_FALSE(MVantrelAudioEffectPlugin::IsSlotEmpty(other->GetSlot(0)));
    EXPECT_TRUE(MVantrelAudioEffectPlugin::IsSlotEmpty(other->GetSlot(5)));
    other->RequestSlot(0);
    other->PerformChangeAHPreset();
    EXPECT_DOUBLE_EQ(EffectOf(*other).fParameters[MTestEffect::kGain].value, 24.0);
}

TEST_F(Bridge, CompressedChunkRoundTripAndRejectedChunksLeaveTheState)
{
    auto plugin = Make();
    plugin->SetParameter(0, 0, 0.25);
    MMemoryStream chunk;
    plugin->SaveStateChunk(chunk);
    std::string bytes(static_cast<size_t>(chunk.GetSize()), '\0');
    chunk.Seek(0, MStream::kFromStart);
    chunk.Read(bytes.data(), int32_t(bytes.size()));

    auto other = Make();
    other->SetParameter(0, 0, 1.0);
    const std::string before = Saved(*other);
    // Refused: nothing at all, text that is not XML, slot indices outside 0..7 or not a whole
    // number, a negative LFO block size, a root not named settings, and the first half of a real
    // chunk.
    const std::string bad[] = {
        "",
        "not xml at all",
        "<settings PresetIndex=\"9\"/>",
        "<settings PresetIndex=\"-1\"/>",
        "<settings PresetIndex=\"2x\"/>",
        "<settings MaxLFOBlockSize=\"-5\"/>",
        "<other/>",
        bytes.substr(0, bytes.size() / 2),
    };
    for (const std::string& b : bad) {
        EXPECT_FALSE(other->LoadStateChunk(b.data(), int32_t(b.size()))) << b.size();
        EXPECT_EQ(Saved(*other), before);
    }
    // The whole chunk is taken, and Gain comes back at 0.25, that is -12 dB.
    ASSERT_TRUE(other->LoadStateChunk(bytes.data(), int32_t(bytes.size())));
    EXPECT_DOUBLE_EQ(EffectOf(*other).fParameters[MTestEffect::kGain].value, -12.0);
}

// A state whose text passes what compressed data may unpack to (a slot of
// large settings) is written plain, and restored whole: compressed, the
// restore once refused it and the host's next save stored the defaults.
TEST_F(Bridge, AStatePastTheCompressedBoundIsWrittenPlainAndRestoredWhole)
{
    auto plugin = Make();
    // One attribute as long as kMaximumInflatedXML makes the stored text longer than that bound.
    const std::string large(size_t(MZLibStream::kMaximumInflatedXML), 'v');
    plugin->GetSlot(5).SetAttribute("large", MString::From8Bit(large.data(), int32_t(large.size())));
    MMemoryStream chunk;
    plugin->SaveStateChunk(chunk);
    std::string bytes(static_cast<size_t>(chunk.GetSize()), '\0');
    chunk.Seek(0, MStream::kFromStart);
    chunk.Read(bytes.data(), int32_t(bytes.size()));
    // A chunk that starts with the XML declaration was not compressed.
    EXPECT_EQ(bytes.rfind("<?xml", 0), 0u) << "written plain";

    auto other = Make();
    ASSERT_TRUE(other->LoadStateChunk(bytes.data(), int32_t(bytes.size())));
    // Compared inside EXPECT_TRUE, a failure prints no strings of that length.
    EXPECT_TRUE(other->GetSlot(5).GetAttribute("large", "") == plugin->GetSlot(5).GetAttribute("large", ""));
}

// Default settings and the default editor size written by one instance are read from the global
// configuration by the instances made later.
TEST_F(Bridge, DefaultSettingsWrittenAndLoadedByNewInstances)
{
    {
        // The scope destroys this instance before the file is read, so what follows comes from the
        // file alone.
        auto plugin = Make();
        EXPECT_EQ(plugin->fDefaultSettingsLoaded, 0);
        plugin->SetParameter(0, 0, 0.75);
        plugin->SetDefaultSettingsToCurrent();
        plugin->SetDefaultEditorSize(MEditorSize{900, 600});
    }
    const MString path = MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath();
    MXMLItem configuration;
    configuration.LoadFromFile(path);
    EXPECT_EQ(configuration.name, MString("Configuration"));
    ASSERT_NE(configuration.FindFirstSubItem("DefaultSettings"), nullptr);
    EXPECT_EQ(configuration.GetAttribute("TestruneDefaultSize", ""), MString("900,600"));

    auto fresh = Make();
    // Loaded defaults show as 1 and bring back Gain at 0.75, that is 12 dB.
    EXPECT_EQ(fresh->fDefaultSettingsLoaded, 1);
    EXPECT_DOUBLE_EQ(EffectOf(*fresh).fParameters[MTestEffect::kGain].value, 12.0);
    EXPECT_EQ(fresh->GetDefaultEditorSize().width, 900);
    fresh->ResetDefaultEditorSize();
    EXPECT_EQ(fresh->GetDefaultEditorSize().width, 0);
}

// Default settings that unpack to a gibibyte (a megabyte of zlib data in
// the global configuration) are refused as soon as they pass what
// compressed data may unpack to: the instance starts from its defaults,
// and its creation never holds more than the document bound. Unbounded,
// the creation took over a gigabyte and seconds.
TEST_F(Bridge, DefaultSettingsUnpackingToAGibibyteAreRefusedWithinTheBound)
{
    // Captured before the configuration holds the large data: the state an instance has without
    // default settings.
    const std::string defaults = Saved(*Make());
    const std::string bomb = compression_bomb::Zeros(1024);
    ASSERT_FALSE(bomb.empty());
    MXMLItem configuration;
    configuration.name = "Configuration";
    configuration.GetOrCreateSubItem("DefaultSettings")->WriteBinaryTextFromBuffer(bomb.data(), int32_t(bomb.size()),
                                                                                   false);
    configuration.SaveToFile(MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath(), false, "utf-8");
    configuration.Clear();

    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    // PeakGrowth gives a negative value when the peak cannot be measured, and the test is then
    // skipped.
    const int64_t growth = peak_memory::PeakGrowth([&] { plugin = Make(); });
    if (growth < 0)
        GTEST_SKIP() << "the system keeps no resident-memory peak that can be set back";
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->fDefaultSettingsLoaded, 0);
    EXPECT_EQ(Saved(*plugin), defaults) << "the defaults, as without default settings";
    // The bound plus 16 << 20 = 16777216 bytes of room for the rest of the creation.
    EXPECT_LE(growth, MXMLItem::kMaximumDocumentBytes + (int64_t(16) << 20));
}

// Only the screen width the window manager reports, never anything else.
struct BridgeScreenRecord : MPluginUserInterface {
    void SetWaitCursor(bool) override {}
    std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin&, const MString&, double, double) override
    {
        return nullptr;
    }
    void Sleep(int32_t) override {}
    void ShowInformation(MAudioPlugin&, const MString&, const MString&) override {}
    void ShowError(MAudioPlugin&, const MString&) override {}
    int32_t GetScreenWidth() override { return width; }
    int32_t width = 0;
};

// A stored default size wider than the screen opens 32 pixels narrower than
// the screen; the height is never limited, and without a window manager
// the size is taken as stored.
TEST_F(Bridge, DefaultEditorSizeFitsTheScreenWidth)
{
    struct Case {
        const char* stored;
        int32_t screen;
        int32_t width, height;
    };
    // On a 1024 screen, 1200 opens at 1024 - 32 = 992. On 1280, 1300 gives 1248, while 1200 fits
    // and its height of 2000 stays. A semicolon separates width and height as a comma does.
    const Case cases[] = {{"1200,700", 1024, 992, 700}, {"1200,700", 0, 1200, 700}, {"900;600", 1024, 900, 600},
                          {"1200,2000", 1280, 1200, 2000}, {"1300,500", 1280, 1248, 500}};
    auto plugin = Make();
    BridgeScreenRecord screen;
    // The stack object is the global user interface until it is reset to null at the end, so no
    // later test reaches it after it is gone.
    MSetPluginUserInterface(&screen);
    for (const Case& c : cases) {
        const MString path = MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath();
        MXMLItem configuration;
        configuration.name = "Configuration";
        // Each case writes the file anew, and the same instance returns each case's size, so the
        // size is read from the file at each call.
        configuration.SetAttribute("TestruneDefaultSize", c.stored);
        configuration.SaveToFile(path, false, MString("utf-8"));
        screen.width = c.screen;
        const MEditorSize size = plugin->GetDefaultEditorSize();
        EXPECT_EQ(size.width, c.width) << c.stored << " " << c.screen;
        EXPECT_EQ(size.height, c.height) << c.stored << " " << c.screen;
    }
    MSetPluginUserInterface(nullptr);
}

// The switches start at surround off and confirmation on. LoadConfiguration copies their stored
// values into the item as attributes.
TEST_F(Bridge, PluginConfigurationSwitches)
{
    EXPECT_FALSE(MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode());
    EXPECT_TRUE(MAudioEffectPluginToAudioPluginAdapter::IsConfirmationEnabled());
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
    MAudioEffectPluginToAudioPluginAdapter::TabletMode() = true;
    // SetEditorMode stores the tablet switch held in memory.
    MAudioEffectPluginToAudioPluginAdapter::SetEditorMode();
    MAudioEffectPluginToAudioPluginAdapter::SetConfirmationEnabled(false);
    MXMLItem item;
    MAudioEffectPluginToAudioPluginAdapter::LoadConfiguration(item);
    EXPECT_EQ(item.GetAttribute("Surround", ""), MString("1"));
    EXPECT_EQ(item.GetAttribute("TabletMode", ""), MString("1"));
    EXPECT_EQ(item.GetAttribute("ConfirmationEnabled", ""), MString("0"));
    MAudioEffectPluginToAudioPluginAdapter::TabletMode() = false;
    // GetEditorMode sets the switch in memory from the stored value, true, over the false just
    // set.
    MAudioEffectPluginToAudioPluginAdapter::GetEditorMode();
    EXPECT_TRUE(MAudioEffectPluginToAudioPluginAdapter::TabletMode());
    // TabletMode is process-wide, so it is set back for the tests after this one.
    MAudioEffectPluginToAudioPluginAdapter::TabletMode() = false;
}

// A configuration the reader refuses is never written over: the instance
// that reads it keeps it aside byte for byte, starts from the defaults, and
// the writers then make a fresh file; one that does not open at all makes
// every writer refuse, and stays.
TEST_F(Bridge, UnreadableConfigurationIsNeverOverwritten)
{
    const MString path = MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath();
    const std::string kept = Text(path) + ".damaged-1";
    // Takes and drops any earlier record of kept files, so the counts below see only this test's.
    TakeKeptConfigurationFiles();
    const std::string damaged = std::string("\x01\x02 no markup here", 18);
    FILE* file = fopen(Text(path).c_str(), "wb");
    ASSERT_NE(file, nullptr);
    fwrite(damaged.data(), 1, damaged.size(), file);
    fclose(file);
    {
        auto plugin = Make();
        EXPECT_EQ(plugin->fDefaultSettingsLoaded, 0);
        EXPECT_EQ(BridgeFileBytes(kept), damaged);
        plugin->SetParameter(0, 0, 0.75);
        plugin->SetDefaultSettingsToCurrent();
        plugin->SetDefaultEditorSize(MEditorSize{640, 480});
    }
    EXPECT_EQ(BridgeFileBytes(kept), damaged) << "the kept file is never written";
    auto fresh = Make();
    // The later instance reads the fresh file that the writers made.
    EXPECT_EQ(fresh->fDefaultSettingsLoaded, 1);
    EXPECT_EQ(fresh->GetDefaultEditorSize().width, 640);
    // Only one file was kept: reading the fresh file set nothing more aside.
    EXPECT_EQ(TakeKeptConfigurationFiles().size(), 1u);

    // A folder where the file should be does not open: every writer refuses.
    ASSERT_EQ(std::remove(Text(path).c_str()), 0);
    ASSERT_EQ(mkdir(Text(path).c_str(), 0755), 0);
    const std::string refusal = "The configuration file \"" + Text(path) +
                                "\" could not be read; it is left as it is.\nIt is a folder, not a file.";
    // Each writer must throw MException with the refusal text; a writer that returns is recorded
    // as a failure.
    for (const auto& write : std::vector<std::function<void()>>{
             [&] { fresh->SetDefaultSettingsToCurrent(); }, [&] { fresh->SetDefaultEditorSize(MEditorSize{1, 1}); },
             [&] { fresh->ResetDefaultEditorSize(); }}) {
        try {
            write();
            ADD_FAILURE() << "written";
        } catch (const MException& exception) {
            EXPECT_EQ(Text(exception.GetMessage()), refusal);
        }
    }
    struct stat status {};
    // The folder is still in place after the three refusals.
    ASSERT_EQ(::stat(Text(path).c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_TRUE(TakeKeptConfigurationFiles().empty()) << "nothing was kept aside";
}

// A damaged machine-wide configuration is copied anew whenever the user's
// file is missing: it is kept aside and told once, whatever its size, and
// the reads after that find the same bytes kept and leave no further copy;
// the machine-wide file is only read, and a change writes the user's own
// file.
TEST_F(Bridge, ADamagedMachineWideConfigurationIsKeptOnce)
{
    struct Case {
        const char* what;
        size_t padding; // bytes after the damage
    };
    const Case cases[] = {{"a few bytes", 0}, {"two mebibytes", size_t(2) << 20}};
    const std::string machine =
        Text(MModule::GetDataPath_File_Global(nullptr, MString("MPluginConfiguration.xml"), false));
    // The machine-wide folder is created so the damaged file can be written into it.
    std::filesystem::create_directories(std::filesystem::path(machine).parent_path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TakeKeptConfigurationFiles();
        // The lone equals sign damages the markup. In the second case the padding adds 2 << 20 =
        // 2097152 bytes.
        const std::string damaged = "<Configuration Surround=\"1\" = />" + std::string(c.padding, ' ');
        FILE* file = fopen(machine.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        fwrite(damaged.data(), 1, damaged.size(), file);
        fclose(file);
        for (int read = 0; read < 5; ++read)
            EXPECT_FALSE(MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode()) << read;
        const std::string user = Text(MAudioEffectPluginToAudioPluginAdapter::GetConfigurationPath());
        EXPECT_TRUE(BridgeFileBytes(user + ".damaged-1") == damaged);
        EXPECT_FALSE(std::filesystem::exists(user + ".damaged-2"));
        EXPECT_EQ(TakeKeptConfigurationFiles().size(), 1u);
        EXPECT_TRUE(BridgeFileBytes(machine) == damaged);
        // The change writes the user's own file, which the next read takes, so nothing more is
        // kept.
        MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
        EXPECT_TRUE(MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode());
        EXPECT_TRUE(TakeKeptConfigurationFiles().empty());
        // Both are removed so the next case again finds the user's file missing.
        std::filesystem::remove(user);
        std::filesystem::remove(user + ".damaged-1");
    }
}

// Two processes (two hosts) each set a switch of their own in the plug-in
// configuration, over and over at once: neither change is ever lost. Each
// checks after every change that its switch holds what it set, and the
// file holds both last values at the end.
TEST_F(Bridge, TwoProcessesChangingTheConfigurationLoseNoChange)
{
    using Adapter = MAudioEffectPluginToAudioPluginAdapter;
    // For each writer, on means its switch away from the default: surround on, confirmation off.
    struct Writer {
        std::function<void(bool)> set;
        std::function<bool()> get;
    };
    const Writer writers[] = {
        {[](bool on) { Adapter::SetSurroundMode(on); }, [] { return Adapter::GetSurroundMode(); }},
        {[](bool on) { Adapter::SetConfirmationEnabled(!on); }, [] { return !Adapter::IsConfirmationEnabled(); }},
    };
    constexpr int kChanges = 300;
    // The children block reading this pipe until every write end is closed, and then both see end
    // of file together.
    int start[2];
    ASSERT_EQ(::pipe(start), 0);
    pid_t children[2];
    for (int w = 0; w < 2; ++w) {
        children[w] = fork();
        ASSERT_GE(children[w], 0);
        if (children[w] == 0) {
            ::close(start[1]);
            char go = 0;
            // The child closed its own copy of the write end above, without which this read would
            // never reach end of file. A result of 0 is end of file; anything else ends the child
            // with 100.
            if (::read(start[0], &go, 1) != 0)
                _exit(100);
            int lost = 0;
            // Changes alternate off and on, so the 300th, at i = 299, is on.
            for (int i = 0; i < kChanges; ++i) {
                // The last change sets the switch away from its default.
                const bool on = i % 2 == 1;
                try {
                    writers[w].set(on);
                    // A read right after the change that gives another value counts as lost.
                    if (writers[w].get() != on)
                        ++lost;
                } catch (...) {
                    // _exit skips atexit handlers and static destructors, which belong to the
                    // state the child copied from the parent.
                    _exit(101);
                }
            }
            // Capped at 99, so a count of lost changes never reads as one of the failure codes 100
            // and 101.
            _exit(std::min(lost, 99));
        }
    }
    // Both go at once: the pipe's end closes.
    ::close(start[0]);
    ::close(start[1]);
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0) << "changes lost, or a writer failed (100 and above)";
    }
    // After both children end, the file holds each one's last value, on.
    for (const Writer& writer : writers)
        EXPECT_TRUE(writer.get());
}

TEST_F(Bridge, FailedEffectLoadFailsCreationAndGivesTheCountBack)
{
    const int32_t before = GetPluginInstanceCount();
    // Set back right after the throw, so later creations in the process succeed.
    MTestEffect::FailCreation() = true;
    EXPECT_THROW(MPluginInstance::Create(&TestEffectInterface, &TestProductDescription()), MException);
    MTestEffect::FailCreation() = false;
    EXPECT_EQ(GetPluginInstanceCount(), before);
    EXPECT_EQ(MGetModule(), nullptr);
}

// The installed product makes the instances; a library with no interface
// function or no description installed makes none and leaves nothing behind.
TEST_F(Bridge, TheInstalledProductMakesTheInstancesAndNoneFailsCleanly)
{
    // Each setter returns what it replaces. Nulls go in here, and the earlier values are put back
    // at the end.
    const MPluginInterfaceFunction previousInterface = SetPluginInterface(nullptr);
    const MProductDescription* previousDescription = SetProductDescription(nullptr);
    const int32_t before = GetPluginInstanceCount();
    struct Case {
        MPluginInterfaceFunction interface;
        const MProductDescription* description;
    };
    for (const Case& c : {Case{nullptr, nullptr}, Case{&TestEffectInterface, nullptr},
                          Case{nullptr, &TestProductDescription()}}) {
        SetPluginInterface(c.interface);
        SetProductDescription(c.description);
        EXPECT_THROW(MPluginInstance::Create(), MException);
        EXPECT_EQ(GetPluginInstanceCount(), before);
        EXPECT_EQ(MGetModule(), nullptr);
    }

    SetPluginInterface(&TestEffectInterface);
    SetProductDescription(&TestProductDescription());
    const int live = MTestEffect::LiveCount();
    {
        // An instance of the installed product makes one effect and adds one to the count.
        MPluginInstance instance = MPluginInstance::Create();
        ASSERT_NE(instance.Get(), nullptr);
        EXPECT_EQ(instance.Get()->fProductName, MString("Testrune"));
        EXPECT_EQ(MTestEffect::LiveCount(), live + 1);
        EXPECT_EQ(GetPluginInstanceCount(), before + 1);
        // Handed on, the instance keeps its one count.
        MPluginInstance moved = std::move(instance);
        // The moved-from instance holds nothing, and the count stays one above.
        EXPECT_EQ(instance.Get(), nullptr);
        EXPECT_EQ(GetPluginInstanceCount(), before + 1);
    }
    // Leaving the scope destroys the one instance that holds the count, and its effect with it.
    EXPECT_EQ(GetPluginInstanceCount(), before);
    EXPECT_EQ(MTestEffect::LiveCount(), live);
    // Setting back returns the pair installed above, so nothing changed them meanwhile.
    EXPECT_EQ(SetPluginInterface(previousInterface), &TestEffectInterface);
    EXPECT_EQ(SetProductDescription(previousDescription), &TestProductDescription());
}

// The first instance starts the module; each later one shares it, and it ends only when the last
// instance is destroyed.
TEST_F(Bridge, ModuleStartsOnceAndEndsWithTheLastInstance)
{
    ASSERT_EQ(MGetModule(), nullptr);
    const int live = MTestEffect::LiveCount();
    std::vector<MPluginInstance> instances;
    MModule* module = nullptr;
    for (int i = 0; i < 12; ++i) {
        instances.push_back(MPluginInstance::Create(&TestEffectInterface, &TestProductDescription()));
        if (i == 0)
            module = MGetModule();
        ASSERT_NE(MGetModule(), nullptr);
        EXPECT_EQ(MGetModule(), module);
    }
    EXPECT_EQ(GetPluginInstanceCount(), 12);
    EXPECT_EQ(MTestEffect::LiveCount(), live + 12);
    while (instances.size() > 1) {
        instances.pop_back();
        EXPECT_EQ(MGetModule(), module);
    }
    instances.clear();
    EXPECT_EQ(GetPluginInstanceCount(), 0);
    EXPECT_EQ(MGetModule(), nullptr);
    EXPECT_EQ(MTestEffect::LiveCount(), live);
    // Creating again builds a new module.
    {
        // A new first instance starts a module again, and that module ends with it at the scope's
        // end.
        const MPluginInstance again = MPluginInstance::Create(&TestEffectInterface, &TestProductDescription());
        EXPECT_NE(MGetModule(), nullptr);
    }
    EXPECT_EQ(MGetModule(), nullptr);
}

}  // namespace

namespace {

// Counts refreshes in an atomic, so the test thread reads a defined count whatever thread
// refreshed.
struct CountingEditor : MAudioPluginEditor {
    void SetSize(const MEditorSize&) override {}
    void Refresh() override { ++refreshes; }
    std::atomic<int> refreshes{0};
};

// Overrides the window steps so that an editor can be made without a window system. The editor is
// a CountingEditor, and its pointer is kept for the checks.
class BridgeWithEditor : public MVantrelAudioEffectPlugin {
public:
    bool InitializeMWindows() override { return true; }
    MAudioPluginEditor* CreateEditorWindow() override { return editor = new CountingEditor(); }
    void CreateEditorContents() override {}
    CountingEditor* editor = nullptr;
};

// A host may switch the bypass on its audio thread: the editor is refreshed
// later on the main thread, once however often the bypass changed meanwhile.
TEST_F(Bridge, TheBypassRefreshesTheEditorOnTheMainThread)
{
    // Built directly rather than through Make, so that the editor overrides take part.
    BridgeWithEditor plugin;
    const MEditorSize size{100, 100};
    plugin.Initialize("Kestrune", "Kestrune", "Kestrune", "Vantrel", &TestEffectInterface, &size);
    plugin.SetAdapter(&adapter);
    ASSERT_TRUE(plugin.CreateEditor());
    ASSERT_NE(plugin.editor, nullptr);
    // Events queued while the editor was made are handled first, so the count before includes
    // their refreshes.
    MGetGlobalEventProcessor()->ProcessEvents();
    const int before = plugin.editor->refreshes.load();
    std::thread audio([&] {
        plugin.SetBypass(1);
        plugin.SetBypass(0);
        plugin.SetBypass(1);
    });
    audio.join();
    // No refresh happens until the main thread handles events.
    EXPECT_EQ(plugin.editor->refreshes.load(), before);
    EXPECT_EQ(plugin.fBypass, 1);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(plugin.editor->refreshes.load(), before + 1);
    plugin.DestroyEditor();
}

}  // namespace
