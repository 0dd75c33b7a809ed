#pragma once
// The three plug-in locks in their order (set-up, editor, processing), each
// waiting as long as needed, released in reverse.

#include <cstdint>

#include "core/MSynchronizer.h"
#include "plugin/MAudioPlugin.h"

class MPluginLocksGuard {
public:
    explicit MPluginLocksGuard(MAudioPlugin& plugin)
        : fSetup(plugin.GetSetupLock()), fEditor(plugin.GetEditorLock()), fProcessing(plugin.GetProcessingLock())
    {
    }

private:
    MLockGuard fSetup;
    MLockGuard fEditor;
    MLockGuard fProcessing;
};

// Marks a render of the plug-in's own for a scope (the three locks held).
class MOfflineRenderScope {
public:
    explicit MOfflineRenderScope(uint8_t& flag) noexcept : fFlag(flag) { fFlag = 1; }
    ~MOfflineRenderScope() { fFlag = 0; }
    MOfflineRenderScope(const MOfflineRenderScope&) = delete;
    MOfflineRenderScope& operator=(const MOfflineRenderScope&) = delete;

private:
    uint8_t& fFlag;
};
