// Every modal window the product and the framework open from the editor,
// in a Linux host: the host opens the product's editor through the VST 2
// adapter (linked in, so that a timer of the editor's thread can tell where
// each window's buttons are) inside its own X window and calls the editor's
// idle from its own thread, as a host's interface does. A user at the
// display (XTest) opens the surround settings, ABCD morphing, a control's
// help, the preset window with its dialog, a question box and the style
// configuration with their own button, menu item or key, and closes each
// with the caption's close button or the window manager's close request (a
// message box and an untitled dialog show no caption buttons: only the
// window manager closes them). Each close lets the host's idle call return
// within a second, takes the window off the screen, and the editor takes
// the next click. A close that left a modal run going would hold the host's
// idle call for good: the test then fails, takes the window away behind
// the plug-in's back (which ends the run) and goes on; a watchdog ends the
// process should even that not help. The run is a process of its own: the
// window system is chosen once per process.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "editor/MEditorWindow.h"
#include "editor/MSettingsMenu.h"
#include "editor/MPluginPresets.h"
#include "editor/MVantrelEditorCompanion.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "gui/MCaptionButton.h"
#include "gui/MWindows.h"
#include "gui/lists/MMenu.h"
#include "gui/lists/MMenuItem.h"
#include "gui/styles/MTexturedStyle.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/MPresetManagerBase.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/editor/host/Vst2EffectHost.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "tests/editor/host/ModalHostSupport.h"
#include "tests/formats/X11TestHost.h"

using namespace Vst2;

namespace {

// What the user does to open a window: a click on a point of the editor or
// of the window the step before opened (a menu), or a key over a point of
// the editor.
struct ModalStep {
    bool onEditor;
    std::string point;
    unsigned long key = 0; // a keysym; 0 for a click
};

struct ModalWindowCase {
    const char* what;
    std::vector<ModalStep> opening;
    // The last window opened shows no caption buttons (a message box, a
    // dialog without a title): only the window manager closes it.
    bool lastWithoutCloseButton = false;
};

const std::vector<ModalWindowCase>& ModalWindowCases()
{
    static const std::vector<ModalWindowCase> cases = {
        // The channel-mode menu's "Surround settings" item.
        {"the surround settings", {{true, "ChannelMode"}, {false, "item:10"}}},
        {"ABCD morphing", {{true, "Morph"}}},
        {"the help of a control", {{true, "Analyse", XK_F1}}},
        {"the preset window and its new folder's name",
         {{true, "caption:PresetsButton"}, {false, "tree/add"}},
         true},
        {"a question box",
         {{true, "caption:settings"}, {false, "item:" + std::to_string(MSettingsMenu::kResetEditorSizeAndStyle)}},
         true},
        {"the style configuration",
         {{true, "caption:settings"}, {false, "item:" + std::to_string(MSettingsMenu::kStyle)}}},
    };
    return cases;
}

class ModalRun {
public:
    ModalRun(X11TestHost& display, AEffect* effect, ModalProbe& probe, ModalHostIdle& idle)
        : fDisplay(display), fEffect(effect), fProbe(probe), fIdle(idle)
    {
    }

    // The editor's window, once the probe has seen it with its controls.
    bool FindEditor() { return ModalShownEditor(fDisplay, fProbe, "MainTrack", fEditor); }

    // Opens the case's windows, closes them newest first the one way, and
    // has the editor take a click.
    void Run(const ModalWindowCase& c, bool byCloseButton)
    {
        OpenAndClose(c, byCloseButton);
        ModalTakeAwayWhatStayed(fDisplay, fProbe);
        fDisplay.ParkPointer();
        const int64_t before = MainTrack();
        const auto point = fEditor.points.at("MainTrack");
        fDisplay.Click(fEditor.id, point.first, point.second);
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return MainTrack() != before; }, {}, kModalPatience))
            << "the editor took no click";
    }

private:
    void OpenAndClose(const ModalWindowCase& c, bool byCloseButton)
    {
        std::vector<ModalProbedWindow> opened;
        ModalProbedWindow last = fEditor;
        for (const ModalStep& step : c.opening) {
            const ModalProbedWindow& on = step.onEditor ? fEditor : last;
            const auto point = on.points.find(step.point);
            ASSERT_NE(point, on.points.end()) << "no " << step.point;
            const std::vector<ModalProbedWindow> before = fProbe.Windows();
            if (step.key != 0) {
                fDisplay.MovePointer(on.id, point->second.first, point->second.second);
                fDisplay.Type(on.id, step.key);
            } else {
                fDisplay.Click(on.id, point->second.first, point->second.second);
            }
            ASSERT_TRUE(X11TestHost::WaitFor([&] { return ModalNewWindow(fDisplay, fProbe, before, last); }, {}, kModalPatience))
                << "nothing opened at " << step.point;
            if (!last.menu)
                opened.push_back(last);
        }
        ASSERT_FALSE(opened.empty());
        if (c.lastWithoutCloseButton) {
            EXPECT_EQ(opened.back().points.count("close"), 0u);
            Close(opened.back(), false);
            opened.pop_back();
        }
        for (auto window = opened.rbegin(); window != opened.rend(); ++window)
            Close(*window, byCloseButton);
    }

    void Close(const ModalProbedWindow& window, bool byCloseButton)
    {
        const auto close = window.points.find("close");
        ASSERT_TRUE(!byCloseButton || close != window.points.end()) << "the window has no close button";
        const int64_t asked = ModalHostIdle::Now();
        if (byCloseButton)
            fDisplay.Click(window.id, close->second.first, close->second.second);
        else
            fDisplay.SendClose(window.id);
        ModalExpectClosed(fDisplay, fIdle, window.id, asked);
    }

    int64_t MainTrack() { return host_test::StoredInteger(fEffect, "MainTrack"); }

    X11TestHost& fDisplay;
    AEffect* fEffect;
    ModalProbe& fProbe;
    ModalHostIdle& fIdle;
    ModalProbedWindow fEditor;
};

void RunModalWindowsInHost()
{
    ModalScenario scenario(std::chrono::seconds(120));
    gui_test::WriteEarlierStyleSettings();
    ASSERT_NE(scenario.GetDisplay(), nullptr);
    X11TestHost& display = *scenario.GetDisplay();
    // The channel-mode menu offers the surround settings only with it.
    MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(true);
    ModalHostEditor editor(display, [](MAudioPluginVSTAdapter& adapter) {
        // A preset: the preset window has a folder to add a folder to.
        auto* plugin = dynamic_cast<MVantrelAudioEffectPlugin*>(adapter.GetPlugin());
        return plugin && MVantrelEditorCompanion::Of(*plugin).GetPresets().GetManager().AddPreset("Kept");
    });
    ASSERT_TRUE(editor.IsOpen());
    ModalHostIdle idle(editor.GetEffect());
    ModalRun run(display, editor.GetEffect(), editor.GetProbe(), idle);
    ASSERT_TRUE(run.FindEditor()) << "the editor did not show";
    for (const bool byCloseButton : {true, false})
        for (const ModalWindowCase& c : ModalWindowCases()) {
            SCOPED_TRACE(std::string(c.what) + (byCloseButton ? ", closed by its close button"
                                                              : ", closed by the window manager"));
            run.Run(c, byCloseButton);
        }
}

TEST(ModalWindowsInHost, EveryWayOfClosingGivesTheHostItsIdleBackAndTheEditorItsClicks)
{
    RunAloneOnTheDisplay(&RunModalWindowsInHost);
}

}  // namespace
