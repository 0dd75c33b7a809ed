#pragma once
// What a user meets who clicks a label of the editor in a host and presses
// Escape: the editor is the host's child, so it stays on the screen, the
// key goes on to the host's window (the editor has nothing to close), and
// the editor takes the next click. Shared by the VST 2 and VST 3 host tests.
// Include after the framework's headers: X11TestHost.h brings Xlib.

#include <functional>
#include <utility>

#include <gtest/gtest.h>

#include "tests/formats/X11TestHost.h"

// label: where the click goes (editor coordinates); step: the host's idle
// or run loop (may be empty); clickActs: clicks a control of the editor
// and answers whether it acted.
inline void ExpectEscapeKeepsTheEditor(X11TestHost& display, unsigned long parent, unsigned long editor,
                                       std::pair<int, int> label, const std::function<void()>& step,
                                       const std::function<bool()>& clickActs)
{
    ::Display* x = display.GetDisplay();
    // The host hears the keys its window is sent.
    XSelectInput(x, parent, KeyPressMask);
    display.Click(editor, label.first, label.second);
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return display.Focus() == editor; }, step))
        << "the click gave the editor no keyboard";
    display.PressKey(XK_Escape);
    const unsigned escape = XKeysymToKeycode(x, XK_Escape);
    bool heard = false;
    X11TestHost::WaitFor(
        [&] {
            XEvent event;
            while (XCheckTypedWindowEvent(x, parent, KeyPress, &event))
                heard = heard || event.xkey.keycode == escape;
            return heard;
        },
        step);
    EXPECT_TRUE(heard) << "Escape did not go on to the host's window";
    // What the editor did with the key is done by now; a second look after
    // a few more turns of the host's loop.
    X11TestHost::WaitFor([] { return false; }, step, std::chrono::milliseconds(100));
    EXPECT_TRUE(display.Show(editor).viewable) << "Escape took the editor off the screen";
    EXPECT_TRUE(clickActs()) << "the editor took no click after Escape";
    XSelectInput(x, parent, NoEventMask);
}
