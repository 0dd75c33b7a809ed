#pragma once
// A real plug-in object with a modulation engine of a chosen make-up, on the
// offscreen window system, with the process-wide editor mode restored after
// each test; the window under test goes before the plug-in.

#include <memory>

#include "gui/MWindows.h"
#include "tests/modulation/EngineTestSupport.h"
#include "tests/support/gui/TestWindows.h"

namespace modulation_editor_test {

template <class Window>
class PluginWindowTest : public engine_test::EngineTest {
protected:
    virtual MModulationEngineConfiguration Configuration() = 0;
    void SetUp() override
    {
        gui = std::make_unique<gui_test::TestWindows>();
        EngineTest::SetUp();
        fEditorMode = MWindows::GetEditorMode();
        plugin = Make(Configuration());
    }
    void TearDown() override
    {
        window.reset();
        plugin.reset();
        MWindows::SetEditorMode(fEditorMode);
        EngineTest::TearDown();
        gui.reset();
    }
    static void Deliver() { MGetGlobalEventProcessor()->ProcessEvents(); }

    std::unique_ptr<gui_test::TestWindows> gui;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
    std::unique_ptr<Window> window;

private:
    int32_t fEditorMode = 2;
};

}  // namespace modulation_editor_test
