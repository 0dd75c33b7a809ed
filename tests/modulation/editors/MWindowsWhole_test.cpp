// The framework's windows as a user meets them: opened through the plug-in's
// own openers in our shipped styles, each at its default size and at its
// minimal size, in each editor mode, shows whole (nothing outside its
// parent, nothing below its minimal size, no cut text).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "graphics/MTextFit.h"
#include "gui/MLayoutCheck.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MTabSet.h"
#include "gui/styles/MTexturedStyle.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MArpEditor.h"
#include "modulation/editors/MLFOEditor.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "tests/gui/styles/StyleTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/testplugin/TestruneEditor.h"

namespace {

struct ShippedWindows {
    gui_test::TemporaryHome home;
    MTexturedStyle style;
    MWindowSystemOffscreen system;
    std::unique_ptr<MWindows> windows;

    explicit ShippedWindows(MStyleArt::Look look)
    {
        styles_test::LoadShipped(style, styles_test::ShippedStyleBytes(look));
        system.GetDisplay().SetScreens({{{0, 0, 1919, 1079}, {0, 25, 1919, 1079}}});
        windows = std::make_unique<MWindows>(&system, &style);
    }
};

class WindowsWhole : public ::testing::TestWithParam<MStyleArt::Look> {
protected:
    void SetUp() override
    {
        fEditorMode = MWindows::GetEditorMode();
        shipped = std::make_unique<ShippedWindows>(GetParam());
    }
    void TearDown() override
    {
        session.Close();
        MWindows::SetEditorMode(fEditorMode);
        shipped.reset();
    }
    bool Open()
    {
        testrune::Configuration configuration;
        configuration.modulators = 1;
        return session.Open(configuration);
    }
    void Settle()
    {
        MGetGlobalEventProcessor()->ProcessEvents();
        shipped->windows->OnTimer();
    }
    // At the size the window opened in, then at its minimal size.
    void ExpectWhole(MControl& window, const std::string& what)
    {
        Settle();
        for (const char* size : {"default", "minimal"}) {
            if (std::string(size) == "minimal") {
                window.Resize({0, 0});
                Settle();
            }
            MTextFitRecorder recorder;
            PaintWholeWindow(window);
            const std::vector<MLayoutFinding> layout = CheckWindowLayout(window);
            EXPECT_TRUE(layout.empty() && recorder.GetFindings().empty())
                << MStyleArt::LookName(GetParam()) << ", " << what << ", " << size << " size "
                << window.GetCurrentSize().x << "x" << window.GetCurrentSize().y << ":\n"
                << ToUTF8(DescribeLayoutFindings(layout)) << ToUTF8(recorder.Describe());
        }
    }

    std::unique_ptr<ShippedWindows> shipped;
    testrune::EditorSession session;

private:
    int32_t fEditorMode = 2;
};

const char* const kModes[] = {"sliders", "knobs", "buttons"};
const char* const kPages[] = {"Normal", "Follower", "Envelope", "Random", "Pitch"};

TEST_P(WindowsWhole, ModulatorEditorOnEveryPage)
{
    for (int32_t mode = 0; mode < 3; ++mode) {
        MWindows::SetEditorMode(mode);
        ASSERT_TRUE(Open());
        MLFOEditor* editor = MGetLFOEditor(session.plugin->OpenLFOEditor(0, true));
        ASSERT_NE(editor, nullptr);
        for (int32_t page = 0; page < 5; ++page) {
            editor->GetModeTabs()->Select(page, true);
            editor->Refresh();
            ExpectWhole(*editor, std::string("modulator editor, ") + kModes[mode] + ", " + kPages[page] + " page");
        }
        session.Close();
    }
}

// Windows with one page: opened by the opener the test gives, in each
// editor mode.
TEST_P(WindowsWhole, ArpeggiatorAndMultiparameterEditors)
{
    struct Opened {
        const char* what;
        std::function<MControl*(MVantrelAudioEffectPlugin&)> open;
    };
    const Opened windows[] = {
        {"arpeggiator editor",
         [](MVantrelAudioEffectPlugin& plugin) -> MControl* { return MGetArpEditor(plugin.OpenArpEditor(true)); }},
        {"multiparameter editor",
         [](MVantrelAudioEffectPlugin& plugin) -> MControl* {
             return MGetMultiParameterEditor(plugin.OpenMultiParameterEditor(0, true));
         }},
    };
    for (const Opened& opened : windows)
        for (int32_t mode = 0; mode < 3; ++mode) {
            MWindows::SetEditorMode(mode);
            ASSERT_TRUE(Open());
            MControl* window = opened.open(*session.plugin);
            ASSERT_NE(window, nullptr) << opened.what;
            ExpectWhole(*window, std::string(opened.what) + ", " + kModes[mode]);
            session.Close();
        }
}

INSTANTIATE_TEST_SUITE_P(ShippedStyles, WindowsWhole,
                         ::testing::Values(MStyleArt::Look::Default, MStyleArt::Look::Minimalistic),
                         [](const ::testing::TestParamInfo<MStyleArt::Look>& info) {
                             return std::string(MStyleArt::LookName(info.param));
                         });

} // namespace
