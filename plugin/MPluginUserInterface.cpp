/*
 * Holds the process-wide user interface that the plug-in library reports through.
 * MSetPluginUserInterface stores it in an atomic pointer, and MGetPluginUserInterface reads it
 * back. When nothing is registered, a static silent implementation stands in: its progress windows
 * and message boxes do nothing, and its Sleep still sleeps.
 */
#include "plugin/MPluginUserInterface.h"

#include <atomic>

#include "core/MString.h"
#include "core/MThread.h"

namespace {

class MSilentPluginProgress final : public MPluginProgress {
public:
    void SetProgress(double) override {}
    void CheckCancelled() override {}
};

class MSilentPluginUserInterface final : public MPluginUserInterface {
public:
    void SetWaitCursor(bool) override {}
    std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin&, const MString&, double, double) override
    {
        return std::make_unique<MSilentPluginProgress>();
    }
    void Sleep(int32_t milliseconds) override { MThread::Sleep(milliseconds); }
    void ShowInformation(MAudioPlugin&, const MString&, const MString&) override {}
    void ShowError(MAudioPlugin&, const MString&) override {}
};

MSilentPluginUserInterface gSilentPluginUserInterface;
std::atomic<MPluginUserInterface*> gPluginUserInterface{nullptr};

}  // namespace

MPluginUserInterface& MGetPluginUserInterface() noexcept
{
    MPluginUserInterface* registered = gPluginUserInterface.load();
    // A null pointer, whether the initial state or set again by MSetPluginUserInterface(nullptr),
    // yields the silent implementation, so callers never test for null.
    return registered ? *registered : gSilentPluginUserInterface;
}

void MSetPluginUserInterface(MPluginUserInterface* userInterface) noexcept
{
    gPluginUserInterface.store(userInterface);
}
