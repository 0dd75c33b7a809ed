#pragma once
// What the user is told of something found while no window of ours showed
// (a style file read while a host made the editor, a configuration file
// kept aside): each text in an error box, drawn as written, over the
// newest window of ours that the user sees on the screen (the window
// system's IsShownOnScreen), from the main thread's pump once one shows.
// A host's call that makes or opens the editor never runs the box, and no
// box comes before the host and its window manager show the window it
// belongs to, so that it stacks above that window with the keyboard.

#include <cstdint>

#include "core/MString.h"

// Queues the text; any thread may. The texts are told in the order queued,
// one box after the other.
void MTellWhenShown(const MString& text);

// How many texts wait to be told.
int32_t MCountTextsWaitingToBeShown();
