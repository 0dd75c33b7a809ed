// Stands in for a user at an X11 display: pointer moves, button presses and keys sent through the XTest extension on the process's connection, for tests; leaves out everything else XTest offers.
#pragma once

#include <cstdint>

class X11Display;

class X11TestInput {
public:
    explicit X11TestInput(X11Display& display);
    // Whether the server has the XTest extension.
    bool IsAvailable() const { return fAvailable; }
    // Screen coordinates.
    void MoveTo(int32_t x, int32_t y);
    // X buttons: 1 left, 2 middle, 3 right, 4/5 wheel.
    void Button(uint32_t button, bool down);
    // A key by keysym; a keysym the keyboard map lacks is given a spare key.
    void Key(uint32_t keysym, bool down);
    void Sync();
    // What a window manager sends when its close button is pressed.
    void SendClose(unsigned long window);
    // Destroys a window behind the back of whoever made it.
    void DestroyWindow(unsigned long window);
    // What a reparenting window manager does with a top-level window: puts
    // it into a frame of its own and marks it managed (WM_STATE).
    void Frame(unsigned long client, unsigned long frame);

private:
    X11Display& fDisplay;
    bool fAvailable = false;
};
