#pragma once
// A host link that takes everything the plug-in object sends and does
// nothing with it, for benchmarks of the block road.

#include "plugin/MAudioPluginAdapter.h"

struct NullPluginAdapter : MAudioPluginAdapter {
    void SendAutomation(int32_t, double) override {}
    void SendAllAutomation() override {}
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent&) override {}
    void ReportLatency() override {}
    bool ChangeEditorSize(const MEditorSize&) override { return false; }
};
