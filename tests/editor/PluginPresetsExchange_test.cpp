// "Exchange now!" of the plug-in settings window exchanges the plug-in's own
// presets with a loopback server, and reports what it added.

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "editor/MPluginPresets.h"
#include "editor/MPluginSettingsWindow.h"
#include "io/MXMLItem.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/MPresetManagerBase.h"
#include "presets/MPresetTree.h"
#include "tests/plugin/TestEffect.h"
#include "tests/presets/ExchangeServerSupport.h"
#include "tests/presets/PresetTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// The settings window with its boxes kept for the test instead of shown.
class PluginPresetsExchangeWindow final : public MPluginSettingsWindow {
public:
    using MPluginSettingsWindow::MPluginSettingsWindow;
    void ShowInformation(const MString& text) override { information = ToUTF8(text); }
    void ShowError(const MString& text) override { error = ToUTF8(text); }
    std::string information;
    std::string error;
};

TEST(PluginPresetsExchange, ExchangeNowMergesTheServersOffersIntoThePluginsPresets)
{
    gui_test::TestWindows gui;
    presettest::TemporaryFolder serverFolder;
    LoopbackExchangeServer server(KESTRUNE_EXCHANGE_SERVER, serverFolder.root);
    ASSERT_FALSE(server.port.empty()) << "the exchange server did not start";
    InstallPluginPresets();
    auto plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
    MPluginPresets presets(*plugin);
    MPresetManagerBase& manager = presets.GetManager();
    manager.SetExchangeTimeout(1500);

    struct Case {
        const char* mode;
        const char* information; // null: an error is shown instead
    };
    const Case cases[] = {
        {"deflated", "4 presets have been added."},
        {"busy", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        server.ClearLog();
        // A preset of our own, not exchanged yet: it is sent.
        ASSERT_TRUE(presets.AddPreset(FromUTF8(std::string("Mine ") + c.mode)));
        // The host part of the address names the server's mode.
        PluginPresetsExchangeWindow window(*plugin, &manager, FromUTF8("127.0.0.1:" + server.port + "/" + c.mode));
        window.OnExchangeNow(nullptr);
        if (c.information) {
            EXPECT_EQ(window.information, c.information);
            EXPECT_TRUE(window.error.empty()) << window.error;
        } else {
            EXPECT_FALSE(window.error.empty());
        }
        EXPECT_EQ(server.Log().rfind("receive Testrune\nsend Testrune ", 0), 0u) << server.Log();
    }
    manager.LoadPresets(false, nullptr);
    MPresetList list;
    CollectPresetList(manager.GetPresets(), list, false);
    std::string names;
    for (MXMLItem* preset : list)
        names += ToUTF8(preset->GetAttribute("name", MString())) + ";";
    // The busy server offered only what the first exchange brought.
    EXPECT_EQ(names, "Mine deflated;Old;Fresh;Mine;Mine busy;Inside;");
}

}  // namespace
