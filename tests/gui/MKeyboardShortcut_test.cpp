/*
 * Exercises the release test of MOnKeyboardShortcut against one fixed pair of shortcuts added by
 * AddShortcutTestPair: command+S before dispatch with no further modifiers, and command+Q after
 * dispatch with more modifiers allowed. ExpectReleases runs every row of kShortcutTestReleases and
 * expects a release swallowed only while the pair is registered and the row says so. The tests
 * register, remove and re-register targets, let the event or the listener die first, and remove a
 * handler during a dispatch, checking handler counts on the event, event counts on the listener
 * and which listener Fire reaches.
 */
#include <gtest/gtest.h>

#include <memory>

#include "gui/MKeyboardShortcut.h"

namespace {

constexpr uint8_t kShortcutTestCommand = 16;
constexpr uint8_t kShortcutTestShift = 64;

struct ShortcutTestListener : MEventTarget {
    int calls = 0;
    void Fired(MOnKeyboardShortcutParams*) { ++calls; }
};

// Both flags are stored as 1 or 0; with allowMore set, a held mask carrying extra bits still
// matches, as the command+shift+Q row expects.
MKeyboardShortcut ShortcutTestKey(uint32_t key, uint8_t modifiers, bool allowMore, bool preDispatch)
{
    MKeyboardShortcut shortcut;
    shortcut.key = key;
    shortcut.modifiers = modifiers;
    shortcut.allowMoreModifiers = allowMore ? 1 : 0;
    shortcut.preDispatch = preDispatch ? 1 : 0;
    return shortcut;
}

struct ShortcutTestRelease {
    const char* what;
    uint32_t key;
    uint8_t held;
    bool preDispatch;
    bool swallowed; // once command+S (before) and command+Q (after, more allowed) are registered
};

// Each row is judged against the pair alone: command+shift+S fails because S takes no extra
// modifiers, shift+Q because command is missing, and command+S after dispatch because that
// shortcut belongs to the moment before.
const ShortcutTestRelease kShortcutTestReleases[] = {
    {"command+S before dispatch", 'S', kShortcutTestCommand, true, true},
    {"command+S after dispatch: other moment", 'S', kShortcutTestCommand, false, false},
    {"S alone", 'S', 0, true, false},
    {"command+shift+S: no more allowed", 'S', kShortcutTestCommand | kShortcutTestShift, true, false},
    {"command+Q after dispatch", 'Q', kShortcutTestCommand, false, true},
    {"command+shift+Q: more allowed", 'Q', kShortcutTestCommand | kShortcutTestShift, false, true},
    {"shift+Q: command missing", 'Q', kShortcutTestShift, false, false},
    {"an unknown key", 'Z', kShortcutTestCommand, true, false},
};

// With registered false every row must answer false, whatever its swallowed column holds.
void ExpectReleases(const MOnKeyboardShortcut& event, bool registered, const char* stage)
{
    for (const ShortcutTestRelease& c : kShortcutTestReleases)
        EXPECT_EQ(event.HasReleaseEntry(c.key, c.held, c.preDispatch), registered && c.swallowed)
            << stage << ": " << c.what;
}

// Both shortcuts share one target and method, so a single RemoveTarget drops both and the handler
// count goes from 2 to 0.
void AddShortcutTestPair(MOnKeyboardShortcut& event, ShortcutTestListener& listener)
{
    event.AddShortcut(&listener, &ShortcutTestListener::Fired,
                      ShortcutTestKey('S', kShortcutTestCommand, false, true));
    event.AddShortcut(&listener, &ShortcutTestListener::Fired,
                      ShortcutTestKey('Q', kShortcutTestCommand, true, false));
}

// The release test answers from the handlers' shortcuts: none before the
// first one, every one once they are added, none again once their target
// left, and a later first shortcut serves again.
TEST(KeyboardShortcutEvent, ReleasesBeforeTheFirstShortcutAfterItAndOnceItsTargetLeft)
{
    MOnKeyboardShortcut event;
    ShortcutTestListener listener;
    ExpectReleases(event, false, "never had one");
    event.RemoveTarget(&listener); // nothing to remove
    EXPECT_EQ(event.GetHandlerCount(), 0);

    AddShortcutTestPair(event, listener);
    EXPECT_EQ(event.GetHandlerCount(), 2);
    ExpectReleases(event, true, "registered");

    ShortcutTestListener other;
    event.RemoveTarget(&other); // someone else's: both stay
    ExpectReleases(event, true, "another target removed");

    event.RemoveTarget(&listener);
    EXPECT_EQ(event.GetHandlerCount(), 0);
    ExpectReleases(event, false, "its target removed");

    // Re-adding under another listener shows the release test serves again after the event was
    // emptied; Fire below must reach only this listener.
    AddShortcutTestPair(event, other);
    ExpectReleases(event, true, "registered again");
    MOnKeyboardShortcutParams params;
    params.key = 'S';
    params.modifiers = kShortcutTestCommand;
    params.preDispatch = 1;
    // A matching command+S before dispatch makes Fire return true, while the removed listener's
    // count stays 0.
    EXPECT_TRUE(event.Fire(params));
    EXPECT_EQ(other.calls, 1);
    EXPECT_EQ(listener.calls, 0);
}

// Events die with or without shortcuts, before or after their listeners,
// and leave the listeners' bookkeeping exact.
TEST(KeyboardShortcutEvent, EventsDieWithAndWithoutShortcuts)
{
    ShortcutTestListener listener;
    { MOnKeyboardShortcut never; }
    {
        MOnKeyboardShortcut emptied;
        AddShortcutTestPair(emptied, listener);
        emptied.RemoveTarget(&listener);
    }
    EXPECT_EQ(listener.GetEventCount(), 0);
    {
        MOnKeyboardShortcut kept;
        AddShortcutTestPair(kept, listener);
        EXPECT_EQ(listener.GetEventCount(), 1);
    }
    EXPECT_EQ(listener.GetEventCount(), 0) << "the event forgot its handlers as it died";

    MOnKeyboardShortcut outliving;
    {
        // The listener dies at the end of this scope while the event lives on, and the checks
        // after it require the event to lose both handlers with it.
        auto dying = std::make_unique<ShortcutTestListener>();
        AddShortcutTestPair(outliving, *dying);
    }
    EXPECT_EQ(outliving.GetHandlerCount(), 0) << "the listener took its handlers along";
    MOnKeyboardShortcutParams params;
    params.key = 'S';
    params.modifiers = kShortcutTestCommand;
    params.preDispatch = 1;
    EXPECT_FALSE(outliving.Fire(params)) << "no handler is called";
    ExpectReleases(outliving, false, "its listener died");
}

// A handler removed while the event dispatches is only marked until the
// dispatch ends: its release is no longer swallowed meanwhile.
TEST(KeyboardShortcutEvent, AHandlerRemovedDuringADispatchSwallowsNoRelease)
{
    MOnKeyboardShortcut event;
    ShortcutTestListener leaving;
    // Removes the other target from inside its own handler, then records whether command+S is
    // still swallowed at that moment.
    struct Remover : MEventTarget {
        MOnKeyboardShortcut* event = nullptr;
        MEventTarget* leaving = nullptr;
        bool swallowedDuring = true;
        void Fired(MOnKeyboardShortcutParams*)
        {
            event->RemoveTarget(leaving);
            swallowedDuring = event->HasReleaseEntry('S', kShortcutTestCommand, true);
        }
    } remover;
    remover.event = &event;
    remover.leaving = &leaving;
    event.AddShortcut(&remover, &Remover::Fired, ShortcutTestKey('A', 0, false, true));
    event.AddShortcut(&leaving, &ShortcutTestListener::Fired, ShortcutTestKey('S', kShortcutTestCommand, false, true));
    MOnKeyboardShortcutParams params;
    params.key = 'A';
    params.preDispatch = 1;
    EXPECT_TRUE(event.Fire(params));
    EXPECT_FALSE(remover.swallowedDuring);
    // The remover's own shortcut, unlike the one removed, still answers once the dispatch is over.
    EXPECT_TRUE(event.HasReleaseEntry('A', 0, true));
}

}  // namespace
