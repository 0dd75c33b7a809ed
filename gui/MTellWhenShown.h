#pragma once
// What waits for the user to see a window of ours: something found while
// none showed (a style file read while a host made the editor, a
// configuration file kept aside, a host's save that failed) and the
// windows that must not open inside a host's call (the first-run style
// wizard). Each runs from the main thread's pump once a window of ours is
// on the screen (the window system's IsShownOnScreen), with the newest such
// window as its owner: inside a host, from the host's idle or run loop,
// never from our message thread, whose pump holds the lock every host call
// waits for. A host's call that makes or opens the editor never runs a
// modal window, and none comes before the host and its window manager show
// the window it belongs to, so that it stacks above that window with the
// keyboard.

#include <cstdint>
#include <functional>

#include "core/MString.h"

class MControl;

// Queues the action; any thread may. What waits runs in the order queued,
// one after the other: a modal window of one comes before the next starts.
void MRunWhenShown(std::function<void(MControl& owner)> action);

// Queues an error box with the text, drawn as written (a path reads as it
// is on disk).
void MTellWhenShown(const MString& text);

// How many texts and actions wait.
int32_t MCountWaitingUntilShown();
