// A plug-in's state at its bound, through the VST 2 and VST 3 entry points
// of a plug-in with modulators: a state of exactly its bound is handed over
// and restored whole, one byte more never is (the host keeps the state
// before), and a drawing of a modulator's shape in its own window that
// would take the state past its room is undone and told, while one within
// it is kept. The bound is lowered to 256 KiB, where the edge is the same
// and a test can afford it; bench/xml_document_bounds_bench.cpp goes
// through the 64 MB one. A slot's one value fills the state to the edge.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gui/MWindowSystemOffscreen.h"
#include "gui/controls/MButton.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "io/MXMLItem.h"
#include "modulation/MLFO.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MLFOEditor.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/formats/FormatTestSupport.h"
#include "tests/formats/StateHost.h"
#include "tests/modulation/ModulationTestSupport.h"
#include "tests/modulation/editors/LFOEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/MessageBoxTexts.h"
#include "tests/support/gui/TestWindows.h"

namespace {

using format_test::StateFormat;

// The modulated test product behind one format's adapter, as a host makes it.
class BoundHost : public format_test::StateHost {
public:
    explicit BoundHost(StateFormat format) : StateHost(format, MPluginInstance::Create()) {}

    MVantrelAudioEffectPlugin& Plugin() { return static_cast<MVantrelAudioEffectPlugin&>(StateHost::Plugin()); }
    // The first modulator, in use (driving the gain), so that the state keeps its shape.
    MLFO& Modulator()
    {
        MLFO& modulator = *static_cast<MModulationEngineImpl&>(*Plugin().GetModulationEngine()).modulators[0];
        MString gain("Gain");
        return DriveWholeRange(modulator, Plugin().FindParameterIndex(gain));
    }
    using StateHost::Save;
    std::string Save()
    {
        bool saved = false;
        std::string bytes = Save(saved);
        EXPECT_TRUE(saved);
        return bytes;
    }
};

class StateBoundInHosts : public format_test::InstalledInterfaceTest<&TestEffectInterface, &ModulatedTestDescription>,
                          public ::testing::WithParamInterface<StateFormat> {
protected:
    void SetUp() override
    {
        fWindows = std::make_unique<gui_test::TestWindows>();
        InstalledInterfaceTest::SetUp();
    }
    void TearDown() override
    {
        MGetGlobalEventProcessor()->ProcessEvents();
        InstalledInterfaceTest::TearDown();
        fWindows.reset();
    }

    // An instance whose state's bound is the tests' (the edge is the same
    // at any size; the full size's round trips are measured in bench/).
    std::unique_ptr<BoundHost> Make()
    {
        auto host = std::make_unique<BoundHost>(GetParam());
        host->Plugin().SetStateBound(kTestStateBound);
        return host;
    }

    // A slot of settings whose one value leaves the state that much room
    // (negative: the state's text passes its bound less the margin by that).
    static void LeaveRoom(MVantrelAudioEffectPlugin& plugin, int64_t room)
    {
        MXMLItem& slot = plugin.GetSlot(5);
        slot.SetAttribute("filler", "");
        const std::string value(size_t(plugin.GetStateRoom() - room), 'f');
        slot.SetAttribute("filler", MString::From8Bit(value.data(), int32_t(value.size())));
        ASSERT_EQ(plugin.GetStateRoom(), room);
    }

    // Four times the margin the room keeps: the state's text and the room
    // are counted by writing it, which a test can afford at this size.
    static constexpr int64_t kTestStateBound = int64_t(256) << 10;

    std::unique_ptr<gui_test::TestWindows> fWindows;
};

// The shape's points (x, y) and their count.
std::vector<std::pair<double, double>> ShapePoints(MLFO& modulator)
{
    std::vector<std::pair<double, double>> points;
    const MEnvelope& shape = modulator.shape.envelope;
    for (int32_t i = 0; i < shape.GetCount(); ++i)
        points.emplace_back(shape[i].x, shape[i].y);
    return points;
}

// A state of exactly its bound is handed over and restored whole; one byte
// more and the host gets the state saved before, whole, and the user is to
// be told; an instance that never had a whole state answers the failure.
TEST_P(StateBoundInHosts, AStateOfTheBoundIsHandedOverWholeAndOnePastItNeverIs)
{
    std::unique_ptr<BoundHost> host = Make();
    LeaveRoom(host->Plugin(), -MAudioPlugin::kStateRoomMargin);
    const std::string atBound = host->Save();
    {
        std::unique_ptr<BoundHost> restored = Make();
        ASSERT_TRUE(restored->Load(atBound));
        EXPECT_EQ(restored->Save(), atBound);
        EXPECT_EQ(restored->Plugin().GetStateRoom(), -MAudioPlugin::kStateRoomMargin);
    }
    EXPECT_TRUE(host->Plugin().GetUntoldMessage().IsEmpty());

    LeaveRoom(host->Plugin(), -MAudioPlugin::kStateRoomMargin - 1);
    bool saved = false;
    EXPECT_EQ(host->Save(saved), atBound);
    EXPECT_TRUE(saved);
    EXPECT_EQ(ToUTF8(host->Plugin().GetUntoldMessage()),
              "The settings could not be saved in the host's project: The document would be larger than 1 MB; it "
              "is not written. The host keeps them as they were last saved or loaded.");

    std::unique_ptr<BoundHost> fresh = Make();
    LeaveRoom(fresh->Plugin(), -MAudioPlugin::kStateRoomMargin - 1);
    EXPECT_EQ(fresh->Save(saved), "");
    EXPECT_FALSE(saved);
    EXPECT_EQ(ToUTF8(fresh->Plugin().GetUntoldMessage()),
              "The settings could not be saved in the host's project: The document would be larger than 1 MB; it "
              "is not written.");
}

// A stroke of the middle button across the custom shape's graph in the
// modulator's window, a pixel column a move, as a user draws.
void DrawAcross(MGraphEditor& editor, int32_t fromX, int32_t toX)
{
    MControl* window = editor.GetWindow();
    auto* system = dynamic_cast<MWindowSystemOffscreen*>(window->GetWindowSystem());
    ASSERT_NE(system, nullptr);
    const MRectT<int> frame = system->GetFrame(window);
    const int32_t height = editor.GetCurrentSize().y;
    auto put = [&](OffscreenInput::Kind kind, int32_t x) {
        OffscreenInput input;
        input.kind = kind;
        input.window = system->GetWindowNumber(window);
        input.button = 2;
        input.x = frame.x1 + editor.GetOrigin().x + x;
        // A curve, not a line: the editor thins points that lie on one.
        input.y = frame.y1 + editor.GetOrigin().y + int32_t(height / 2 + height / 3 * std::sin(x / 7.0));
        system->GetDisplay().PostInput(input);
    };
    put(OffscreenInput::Move, fromX);
    put(OffscreenInput::Press, fromX);
    for (int32_t x = fromX + 1; x <= toX; ++x)
        put(OffscreenInput::Move, x);
    put(OffscreenInput::Release, toX);
    system->ProcessEvents(window);
    MGetGlobalEventProcessor()->ProcessEvents();
}

// The drawing of a modulator's shape in its own window: with room for it
// (and for one more point at its longest, which the editor keeps in hand)
// it is kept, and the state it makes is restored whole; a byte short of it
// the drawing is undone whole and the user told, and the host's save is the
// state before it. Each stroke starts from the same shape in one window.
TEST_P(StateBoundInHosts, ADrawingPastTheStatesRoomIsUndoneAndTold)
{
    std::unique_ptr<BoundHost> host = Make();
    MLFO& modulator = host->Modulator();
    MLFOEditor window(0, modulator, host->Plugin());
    auto* edit = dynamic_cast<MButton*>(lfo_editor_test::FindLFOEditorControl(*window.GetShapeEditor(), "edit"));
    ASSERT_NE(edit, nullptr);
    edit->Click(0, 0);
    MGetGlobalEventProcessor()->ProcessEvents();
    auto* shape = dynamic_cast<MEnvelopeEditor*>(
        window.GetShapeEditor()->GetSubWindow(MSignalGeneratorEditor::kSubWindowCustomShape));
    ASSERT_NE(shape, nullptr);
    shape->SetSize({600, 500});
    const MEnvelope first = modulator.shape.envelope;
    const std::vector<std::pair<double, double>> before = ShapePoints(modulator);
    std::vector<std::string> boxes;
    // The stroke from the first shape with that much room; the room after.
    const auto draw = [&](int64_t room) {
        modulator.shape.envelope = first;
        LeaveRoom(host->Plugin(), room);
        gui_test::MessageBoxTexts shown(fWindows->windows);
        DrawAcross(*shape->GetGraphEditor(), 50, 150);
        boxes = shown.texts;
        return host->Plugin().GetStateRoom();
    };
    // What the stroke takes of the state, drawn with ample room.
    const int64_t ample = int64_t(100) << 10;
    const int64_t taken = ample - draw(ample);
    const std::vector<std::pair<double, double>> drawn = ShapePoints(modulator);
    ASSERT_GT(drawn.size(), before.size() + 60);

    struct Case {
        const char* what;
        int64_t room;
        bool kept;
    };
    const Case cases[] = {
        {"room for the stroke and a point more", taken + kMaximumEnvelopePointTextBytes, true},
        {"a byte short of the stroke", taken - 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        modulator.shape.envelope = first;
        LeaveRoom(host->Plugin(), c.room);
        const std::string saved = host->Save();
        draw(c.room);
        if (c.kept) {
            EXPECT_EQ(ShapePoints(modulator), drawn);
            EXPECT_TRUE(boxes.empty());
            const std::string state = host->Save();
            std::unique_ptr<BoundHost> restored = Make();
            ASSERT_TRUE(restored->Load(state));
            // Written with 12 significant digits: the count, and the same state again.
            EXPECT_EQ(ShapePoints(restored->Modulator()).size(), drawn.size());
            EXPECT_EQ(restored->Save(), state);
        } else {
            EXPECT_EQ(ShapePoints(modulator), before);
            EXPECT_EQ(boxes, std::vector<std::string>{"The drawing is undone: the plug-in's settings would be larger "
                                                      "than 1 MB, more than a host's project can keep."});
            EXPECT_EQ(host->Save(), saved);
        }
        EXPECT_TRUE(host->Plugin().GetUntoldMessage().IsEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(BothFormats, StateBoundInHosts, ::testing::Values(StateFormat::VST2, StateFormat::VST3),
                         [](const ::testing::TestParamInfo<StateFormat>& info) {
                             return std::string(format_test::StateFormatName(info.param));
                         });

}  // namespace
