#pragma once
// The window manager's style side is built into this library: the bodies of
// MWindows::CreateInstance, Initialize and the style members declared in
// gui/MWindows.h. A library that makes the process's window manager includes
// this header, so that its link to the styles shows.

#include "gui/MWindows.h"
