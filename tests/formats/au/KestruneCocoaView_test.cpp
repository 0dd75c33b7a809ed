// The Audio Unit view factory driven as a host drives it: the host finds the
// unit's adapter through the component's instance storage, asks the factory
// for the view, embeds it and later releases it.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "formats/au/KestruneCocoaView.h"
#include "formats/au/MAudioPluginAUAdapter.h"
#include "tests/formats/FormatEditorSupport.h"
#include "tests/formats/FormatTestSupport.h"

namespace {

using format_test::WindowedPlugin;

struct AUViewFactory : format_test::FormatTest {
    std::vector<std::string> calls;
    WindowedPlugin* plugin = nullptr;
    std::unique_ptr<MAudioPluginAUAdapter> adapter;
    ComponentInstanceRecord component;

    void Open(bool editorHasView = true)
    {
        plugin = new WindowedPlugin(calls, editorHasView);
        adapter = std::make_unique<MAudioPluginAUAdapter>(MPluginInstance::Adopt(plugin));
        component.storage = adapter.get();
    }
};

TEST_F(AUViewFactory, OpensTheEditorInOrderAndClosingReversesIt)
{
    Open();
    KestruneCocoaView factory;
    EXPECT_EQ(factory.interfaceVersion(), 0u);
    EXPECT_STREQ(factory.description(), " Cocoa View");
    EXPECT_EQ(factory.GetAdapter(), nullptr);

    void* view = factory.uiViewForAudioUnit(&component, NSSize{400, 300});
    ASSERT_NE(plugin->editor, nullptr);
    EXPECT_EQ(view, &plugin->editor->nativeView);
    EXPECT_EQ(factory.GetAdapter(), adapter.get());
    EXPECT_EQ(calls, (std::vector<std::string>{"prepare", "snapshot", "view", "shown 1", "show"}));
    EXPECT_TRUE(plugin->IsEditorShown());

    calls.clear();
    factory.viewReleased(view);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown 0", "close"}));
    EXPECT_FALSE(plugin->IsEditorShown());
    ASSERT_NE(plugin->GetEditor(), nullptr) << "the editor stays; only its window closed";

    // A second release, or of a view it did not give, does nothing.
    calls.clear();
    int other = 0;
    factory.viewReleased(view);
    factory.viewReleased(&other);
    factory.viewReleased(nullptr);
    EXPECT_TRUE(calls.empty());

    // Opened again: the same editor, the same steps.
    view = factory.uiViewForAudioUnit(&component, NSSize{});
    EXPECT_EQ(view, &plugin->editor->nativeView);
    EXPECT_EQ(calls, (std::vector<std::string>{"prepare", "snapshot", "view", "shown 1", "show"}));
}

TEST_F(AUViewFactory, AnswersNoViewWhereThereIsNone)
{
    struct Case {
        const char* what;
        bool unit, storage, windowed, editorHasView;
        std::vector<std::string> calls;
        bool adapterKept;
    };
    const Case cases[] = {
        {"no audio unit", false, false, true, true, {}, false},
        {"a unit without instance storage", true, false, true, true, {}, false},
        {"no window manager, so no editor", true, true, false, true, {}, true},
        // The window system gave no view: the plug-in object never hears that
        // its editor is open, and nothing is shown.
        {"an editor without a native view", true, true, true, false, {"prepare", "snapshot", "view"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        calls.clear();
        std::unique_ptr<MAudioPluginAUAdapter> plain;
        MAudioPluginAUAdapter* unitAdapter = nullptr;
        if (c.windowed) {
            Open(c.editorHasView);
            unitAdapter = adapter.get();
        } else {
            plain = std::make_unique<MAudioPluginAUAdapter>();
            ASSERT_NE(plain->GetPlugin(), nullptr);
            unitAdapter = plain.get();
        }
        ComponentInstanceRecord record;
        record.storage = c.storage ? unitAdapter : nullptr;
        KestruneCocoaView factory;
        EXPECT_EQ(factory.uiViewForAudioUnit(c.unit ? &record : nullptr, NSSize{}), nullptr);
        EXPECT_EQ(calls, c.calls);
        EXPECT_FALSE(unitAdapter->GetPlugin()->IsEditorShown());
        EXPECT_EQ(factory.GetAdapter(), c.adapterKept ? unitAdapter : nullptr);
        adapter.reset();
    }
}

// A host that closes the unit before it releases the view: the factory has
// forgotten the adapter, and the release does nothing.
TEST_F(AUViewFactory, TheUnitMayCloseBeforeTheViewIsReleased)
{
    Open();
    KestruneCocoaView factory;
    void* view = factory.uiViewForAudioUnit(&component, NSSize{});
    ASSERT_NE(view, nullptr);
    adapter.reset();
    EXPECT_EQ(factory.GetAdapter(), nullptr);
    const size_t before = calls.size();
    factory.viewReleased(view);
    EXPECT_EQ(calls.size(), before);
}

// A second factory for the same unit takes it over; the first one's release
// of its old view no longer reaches the editor.
TEST_F(AUViewFactory, ASecondFactoryTakesTheUnitOver)
{
    Open();
    auto first = std::make_unique<KestruneCocoaView>();
    void* view = first->uiViewForAudioUnit(&component, NSSize{});
    KestruneCocoaView second;
    ASSERT_EQ(second.uiViewForAudioUnit(&component, NSSize{}), view);
    EXPECT_EQ(first->GetAdapter(), nullptr);
    EXPECT_EQ(adapter->GetViewFactory(), &second);
    first.reset();
    EXPECT_EQ(adapter->GetViewFactory(), &second) << "the first factory's end leaves the second's link";
    calls.clear();
    second.viewReleased(view);
    EXPECT_EQ(calls, (std::vector<std::string>{"shown 0", "close"}));
}

}  // namespace
