/*
 * Checks that MPluginHost turns panel attach and detach and change notices into calls on the
 * effect's interface function. RecordPanelCall stands in for that function and captures the
 * object, the code, the argument kinds and the first value. Through gPanelHost it also records the
 * attached flag as seen during the call. The expected table fixes the order: attaching sets the
 * flag before kSetEditor is sent, and detaching clears it before kClearEditor.
 */
#include <gtest/gtest.h>

#include <vector>

#include "plugin/MPluginCodes.h"
#include "plugin/MPluginHost.h"

namespace {

struct PanelCall {
    void* object;
    int64_t code;
    uint32_t kinds[4];
    uint64_t first;
    bool panelAttached; // the flag as the effect sees it during the call
};

// Function-local static, so the log outlives each test; every test clears it before acting.
std::vector<PanelCall>& PanelCalls()
{
    static std::vector<PanelCall> calls;
    return calls;
}

// The recorder is a plain function with no host parameter, so each test points this global at its
// host before any call.
MPluginHost* gPanelHost = nullptr;

int64_t RecordPanelCall(void* object, int64_t code, MPluginArguments* arguments)
{
    // The recorder dereferences arguments, so the host must pass an argument block on every call,
    // even when all its entries are empty.
    PanelCall call{object, code, {}, arguments->Value(0), gPanelHost->IsParameterPanelAttached()};
    for (int32_t i = 0; i < MPluginArguments::kEntryCount; ++i)
        call.kinds[i] = arguments->entries[i].kind;
    PanelCalls().push_back(call);
    return 0;
}

struct PanelHost : MPluginHost {
    bool Create() override { return false; }
};

TEST(PluginHostPanelCalls, EachOperationSendsItsCodeAndArgument)
{
    PanelHost host;
    gPanelHost = &host;
    int effect = 0, panel = 0;
    host.fInterface = &RecordPanelCall;
    host.fPlugin = &effect;
    PanelCalls().clear();

    host.NotifyParameterChanged(-3);
    host.AttachParameterPanel(&panel);
    host.NotifyParameterChanged(12);
    host.DetachParameterPanel(&panel);
    host.NotifySettingsChanged();

    const uint64_t panelValue = reinterpret_cast<uintptr_t>(&panel);
    struct Expected {
        int64_t code;
        uint32_t firstKind;
        uint64_t first;
        bool attached;
    };
    // The -3 index travels sign-extended, so its first value reads as 0xFFFFFFFFFFFFFFFD unsigned;
    // the settings notice carries no value at all.
    const Expected expected[] = {
        {MPluginCode::kParameterChanged, MPluginArguments::KindValue, uint64_t(int64_t(-3)), false},
        {MPluginCode::kSetEditor, MPluginArguments::KindValue, panelValue, true},
        {MPluginCode::kParameterChanged, MPluginArguments::KindValue, 12, true},
        {MPluginCode::kClearEditor, MPluginArguments::KindValue, panelValue, false},
        {MPluginCode::kUpdateGroupPresetButtons, MPluginArguments::KindEmpty, 0, false},
    };
    ASSERT_EQ(PanelCalls().size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        const PanelCall& call = PanelCalls()[i];
        EXPECT_EQ(call.object, &effect);
        EXPECT_EQ(call.code, expected[i].code);
        EXPECT_EQ(call.kinds[0], expected[i].firstKind);
        EXPECT_EQ(call.first, expected[i].first);
        EXPECT_EQ(call.panelAttached, expected[i].attached);
        // Only the first entry may be filled; the rest stay empty for every operation.
        for (int32_t k = 1; k < MPluginArguments::kEntryCount; ++k)
            EXPECT_EQ(call.kinds[k], uint32_t(MPluginArguments::KindEmpty));
    }
}

// With fInterface and fPlugin left unset the host makes no call, yet attach and detach still
// update the flag.
TEST(PluginHostPanelCalls, WithoutAnEffectNothingIsCalledButTheFlagFollows)
{
    PanelHost host;
    gPanelHost = &host;
    PanelCalls().clear();
    int panel = 0;
    host.AttachParameterPanel(&panel);
    EXPECT_TRUE(host.IsParameterPanelAttached());
    host.NotifyParameterChanged(1);
    host.NotifySettingsChanged();
    host.DetachParameterPanel(&panel);
    EXPECT_FALSE(host.IsParameterPanelAttached());
    EXPECT_TRUE(PanelCalls().empty());
}

} // namespace
