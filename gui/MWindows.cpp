#include "gui/MWindows.h"

#include "gui/MControl.h"
#include "gui/MWindowSystem.h"

namespace {
MWindows* gWindows = nullptr;
}

MWindows::MWindows(MWindowSystem* windowSystem, MStyle* defaultStyle)
    : fWindowSystem(windowSystem), fDefaultStyle(defaultStyle)
{
    gWindows = this;
    if (fWindowSystem)
        fWindowSystem->Initialize(this);
}

MWindows::~MWindows()
{
    if (gWindows == this)
        gWindows = nullptr;
}

MWindows* MWindows::Get() noexcept { return gWindows; }

void MWindows::AddWindow(MControl* window) { fWindows.Add(window); }

void MWindows::RemoveWindow(MControl* window)
{
    const int32_t index = IndexOfPointer(fWindows, window);
    if (index >= 0)
        fWindows.RemovePointerAt(index, false, true);
}
