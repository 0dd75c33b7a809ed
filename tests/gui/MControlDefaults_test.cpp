// The control defaults of the change notification and the small overrides
// that differ from them.

#include <gtest/gtest.h>

#include "core/MEvent.h"
#include "gui/MControl.h"
#include "gui/controls/MScrollBar.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// Records each change notification: how many arrived and the sender and processor of the last one.
struct ChangeCount : MEventTarget {
    void Changed(MOnNotifyParams* params)
    {
        ++count;
        sender = params->sender;
        // The processor field is the global event processor for a posted change and null for one
        // executed directly.
        delivered = params->processor;
    }
    int count = 0;
    void* sender = nullptr;
    MEventProcessor* delivered = nullptr;
};

TEST(ControlChangeDefaults, PostOnChangeQueuesOnlyForHandlersAndDeliversLater)
{
    gui_test::TestWindows test;
    MControl control(nullptr, "c");
    ChangeCount changes;
    // Posting with no handler queues nothing, so a handler added before ProcessEvents is not
    // called.
    control.PostOnChange(); // no handler: nothing is queued
    control.OnChange.AddHandler(&changes, &ChangeCount::Changed);
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(changes.count, 0) << "a post without handlers left nothing to deliver";

    control.PostOnChange();
    EXPECT_EQ(changes.count, 0) << "posted, not called";
    MGetGlobalEventProcessor()->ProcessEvents();
    EXPECT_EQ(changes.count, 1);
    EXPECT_EQ(changes.sender, &control);
    EXPECT_EQ(changes.delivered, MGetGlobalEventProcessor());

    control.ExecuteOnChange();
    EXPECT_EQ(changes.count, 2) << "executed at once";
    EXPECT_EQ(changes.delivered, nullptr);
}

TEST(ControlChangeDefaults, AResetLeavesAScrollBarAsItsOwnerSetIt)
{
    gui_test::TestWindows test;
    MControl window(nullptr, "w");
    auto* plain = new MControl(&window, "plain");
    auto* bar = new MScrollBar(&window, "bar");
    plain->SetEnabled(false);
    bar->SetEnabled(false);
    // Resetting the parent is expected to reach both children, yet only the plain control becomes
    // enabled again.
    window.ResetState();
    EXPECT_TRUE(plain->IsEnabled()) << "the base reset enables";
    EXPECT_FALSE(bar->IsEnabled()) << "a scroll bar's reset does nothing";
}

}  // namespace
