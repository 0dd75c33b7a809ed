// The A/B/C/D morphing window on the product's plug-in: the corners read
// from the slots with the plug-in left as it was, the start position by the
// current slot, the blend at corners and in the middle, the settings from
// before the window loaded back as they were, and no audio block running
// with a corner's settings while the corners are read.

#include <atomic>
#include <cmath>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MSynchronizer.h"
#include "editor/MABCDEditor.h"
#include "gui/MGUIMessage.h"
#include "values/MGUIEnumerations.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/editor/EditorTestPlugin.h"
#include "tests/support/gui/TestWindows.h"

namespace {

class ABCDEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        plugin = editor_test::MakePreparedKestrune();
        count = plugin->GetParameterCount();
        ASSERT_GT(count, 0);
        // Slots A to D each with its own values; slot B never stored.
        for (int32_t slot : {0, 2, 3}) {
            SwitchTo(slot);
            for (int32_t i = 0; i < count; ++i)
                plugin->SetParameter(i, 0, std::fmod(0.15 + 0.2 * slot + 0.07 * i, 1.0));
        }
        SwitchTo(5); // F: A, C and D are stored now
    }
    void SwitchTo(int32_t slot)
    {
        plugin->RequestSlot(slot);
        plugin->PerformChangeAHPreset();
        ASSERT_EQ(plugin->GetCurrentSlot(), slot);
    }
    std::vector<double> Values() const
    {
        std::vector<double> values;
        for (int32_t i = 0; i < count; ++i)
            values.push_back(plugin->GetParameter(i));
        return values;
    }
    std::string SettingsXML() const
    {
        MXMLItem settings;
        XMLStoreContext save{1, &settings};
        plugin->StoreSettings(save);
        settings.name = MString("settings");
        MMemoryStream stream;
        settings.Write(stream, true, MString("utf-8"));
        std::string text(size_t(stream.GetSize()), '\0');
        stream.Seek(0, 0);
        stream.Read(text.data(), int32_t(text.size()));
        return text;
    }

    gui_test::TestWindows gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    int32_t count = 0;
};

TEST_F(ABCDEditorTest, CornersAreTheSlotsAndThePluginStaysAsItWas)
{
    const std::vector<double> before = Values();
    const std::string xml = SettingsXML();
    MABCDEditor editor(nullptr, *plugin);
    EXPECT_EQ(Values(), before);
    EXPECT_EQ(SettingsXML(), xml);
    ASSERT_EQ(int32_t(editor.GetCorners().size()), count);
    // Each stored slot's values, as the plug-in reads them back.
    std::vector<double> a, d, blank;
    for (int32_t slot : {0, 3}) {
        SwitchTo(slot);
        (slot == 0 ? a : d) = Values();
    }
    SwitchTo(1); // never stored: the blank-slot settings
    blank = Values();
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_EQ(editor.GetCorners()[size_t(i)].a, a[size_t(i)]) << i;
        EXPECT_EQ(editor.GetCorners()[size_t(i)].b, blank[size_t(i)]) << i;
        EXPECT_EQ(editor.GetCorners()[size_t(i)].d, d[size_t(i)]) << i;
    }
}

TEST_F(ABCDEditorTest, StartPositionFollowsTheCurrentSlot)
{
    struct Row {
        int32_t slot;
        double x, y;
    };
    const Row rows[] = {{0, 0, 0}, {1, 1, 0}, {2, 0, 1}, {3, 1, 1}, {5, 0.5, 0.5}, {7, 0.5, 0.5}};
    for (const Row& row : rows) {
        SwitchTo(row.slot);
        MABCDEditor editor(nullptr, *plugin);
        EXPECT_EQ(editor.GetX(), row.x) << row.slot;
        EXPECT_EQ(editor.GetY(), row.y) << row.slot;
    }
}

TEST_F(ABCDEditorTest, BlendTakesACornerExactlyAndTheMeanInTheMiddle)
{
    MABCDEditor editor(nullptr, *plugin);
    editor.SetPosition(1, 0);
    editor.ApplyMorph();
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(plugin->GetParameter(i), editor.GetCorners()[size_t(i)].b, 1e-5) << i;
    editor.SetPosition(0, 1);
    editor.ApplyMorph();
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(plugin->GetParameter(i), editor.GetCorners()[size_t(i)].c, 1e-5) << i;
    // The middle: the mean, as the parameter takes it (a stepped one rounds).
    for (int32_t i = 0; i < count; ++i) {
        const MABCDEditor::MCorners& c = editor.GetCorners()[size_t(i)];
        plugin->SetParameter(i, 0, (c.a + c.b + c.c + c.d) / 4);
        const double mean = plugin->GetParameter(i);
        editor.SetPosition(0, 0);
        editor.ApplyMorph();
        EXPECT_NEAR(plugin->GetParameter(i), c.a, 1e-5) << i;
        editor.SetPosition(0.5, 0.5);
        editor.ApplyMorph();
        EXPECT_EQ(plugin->GetParameter(i), mean) << i;
    }
    // Out of the pad: clamped.
    editor.SetPosition(7, -3);
    EXPECT_EQ(editor.GetX(), 1.0);
    EXPECT_EQ(editor.GetY(), 0.0);
}

TEST_F(ABCDEditorTest, PressOnTheMarkerKeepsItElsewhereMovesItAndDragsClampToThePad)
{
    MABCDEditor editor(nullptr, *plugin);
    editor.SetSize({320, 380});
    editor.PrepareWindowForDisplay();
    const MRectT<int> pad = editor.GetClientRect();
    ASSERT_GT(pad.x2 - pad.x1, 100);
    ASSERT_GT(pad.y2 - pad.y1, 100);
    const auto send = [&](uint32_t kind, int32_t x, int32_t y) {
        MGUIMessage message;
        message.kind = kind;
        message.x = editor.GetOrigin().x + x;
        message.y = editor.GetOrigin().y + y;
        return editor.OnMessage(message);
    };
    const std::vector<double> before = Values();
    // Slot F: the marker in the middle; a press on it moves nothing and sets nothing.
    const MRectT<int> marker = editor.GetMarkerRect();
    EXPECT_EQ(send(kMsgLeftDown, marker.x1 + 2, marker.y2 - 2), 1);
    EXPECT_EQ(send(kMsgLeftUp, marker.x1 + 2, marker.y2 - 2), 1);
    EXPECT_EQ(editor.GetX(), 0.5);
    EXPECT_EQ(editor.GetY(), 0.5);
    EXPECT_EQ(Values(), before);
    MCursor* custom = nullptr;
    const MVector2DT<int> centre{(marker.x1 + marker.x2) / 2, (marker.y1 + marker.y2) / 2};
    EXPECT_EQ(editor.HitTest(centre, custom), MStdCursor::EnumFromName("move"));
    EXPECT_NE(editor.HitTest({pad.x1 + 1, pad.y1 + 1}, custom), MStdCursor::EnumFromName("move"));
    // A press near the bottom right corner: D at once.
    EXPECT_EQ(send(kMsgLeftDown, pad.x2 - 8, pad.y2 - 8), 1);
    EXPECT_NEAR(editor.GetX(), 1.0, 0.01);
    EXPECT_NEAR(editor.GetY(), 1.0, 0.01);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(plugin->GetParameter(i), editor.GetCorners()[size_t(i)].d, 0.02) << i;
    EXPECT_EQ(editor.HitTest({pad.x1 + 1, pad.y1 + 1}, custom), MStdCursor::EnumFromName("hollow"))
        << "while dragging";
    // Dragged far beyond the top right: clamped to B.
    EXPECT_EQ(send(kMsgMouseMove, pad.x2 + 200, pad.y1 - 200), 1);
    EXPECT_EQ(editor.GetX(), 1.0);
    EXPECT_EQ(editor.GetY(), 0.0);
    for (int32_t i = 0; i < count; ++i)
        EXPECT_NEAR(plugin->GetParameter(i), editor.GetCorners()[size_t(i)].b, 1e-5) << i;
    EXPECT_EQ(send(kMsgLeftUp, pad.x2, pad.y1), 1);
    // No drag any more: a move is the base's and changes nothing.
    send(kMsgMouseMove, pad.x1 + 10, pad.y2 - 10);
    EXPECT_EQ(editor.GetX(), 1.0);
    EXPECT_EQ(editor.GetY(), 0.0);
}

TEST_F(ABCDEditorTest, TheSavedSettingsBringEveryParameterBack)
{
    const std::string xml = SettingsXML();
    MABCDEditor editor(nullptr, *plugin);
    editor.SetPosition(0.3, 0.8);
    editor.ApplyMorph();
    EXPECT_NE(SettingsXML(), xml);
    XMLStoreContext load{0, &editor.GetSavedSettings()};
    plugin->StoreSettings(load);
    EXPECT_EQ(SettingsXML(), xml) << "what Cancel loads back";
}

TEST_F(ABCDEditorTest, NoBlockRunsWithACornersSettingsWhileTheCornersAreRead)
{
    // An audio thread runs a block whenever it gets the processing lock at
    // once, as the plug-in's block does, and notes what the block sees.
    const std::vector<double> own = Values();
    std::atomic<bool> stop{false};
    std::atomic<int> blocks{0}, foreign{0};
    std::thread audio([&] {
        MLock& lock = plugin->GetProcessingLock();
        while (!stop.load()) {
            if (lock.Lock(MSynchronizer::kTryOnce) != 0)
                continue;
            for (int32_t i = 0; i < count; ++i)
                if (plugin->GetParameter(i) != own[size_t(i)]) {
                    ++foreign;
                    break;
                }
            ++blocks;
            lock.Unlock();
        }
    });
    while (blocks.load() == 0)
        std::this_thread::yield();
    for (int round = 0; round < 300; ++round)
        MABCDEditor editor(nullptr, *plugin);
    stop.store(true);
    audio.join();
    EXPECT_GT(blocks.load(), 0);
    EXPECT_EQ(foreign.load(), 0);
}

}  // namespace
