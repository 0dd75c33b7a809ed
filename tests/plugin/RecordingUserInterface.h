#pragma once
// What the plug-in object's long commands show, recorded instead of shown;
// waits only counted, and a "Cancel" at a chosen progress step.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/MException.h"
#include "core/MString.h"
#include "plugin/MPluginUserInterface.h"
#include "tests/plugin/PluginTestSupport.h"

#include <gtest/gtest.h>

namespace plugin_test {

class RecordingUserInterface : public MPluginUserInterface {
public:
    struct Progress : MPluginProgress {
        explicit Progress(RecordingUserInterface& owner) : owner(owner) {}
        void SetProgress(double value) override { owner.progress.push_back(value); }
        void CheckCancelled() override
        {
            if (static_cast<int32_t>(owner.progress.size()) == owner.cancelAfter)
                MThrow("Processing has been cancelled.");
        }
        RecordingUserInterface& owner;
    };
    void SetWaitCursor(bool on) override { cursor += on ? 1 : -1; }
    std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin&, const MString& caption, double,
                                                  double maximum) override
    {
        captions.push_back(caption);
        maxima.push_back(maximum);
        return std::make_unique<Progress>(*this);
    }
    void Sleep(int32_t milliseconds) override
    {
        slept += milliseconds;
        if (onSleep)
            onSleep();
    }
    void ShowInformation(MAudioPlugin&, const MString& markup, const MString& caption) override
    {
        information.push_back(markup);
        captions.push_back(caption);
    }
    void ShowError(MAudioPlugin&, const MString& message) override { errors.push_back(message); }

    // Runs on the main thread at every wait (a host block meanwhile).
    std::function<void()> onSleep;
    int cursor = 0;
    int64_t slept = 0;
    int32_t cancelAfter = -1;
    std::vector<double> progress;
    std::vector<double> maxima;
    std::vector<MString> captions;
    std::vector<MString> information;
    std::vector<MString> errors;
};

// A test with the recording interface installed for its duration.
class UserInterfaceTest : public ::testing::Test {
protected:
    void SetUp() override { MSetPluginUserInterface(&ui); }
    void TearDown() override { MSetPluginUserInterface(nullptr); }
    RecordingUserInterface ui;
    Journal journal;
    FakeAdapter adapter;
};

}  // namespace plugin_test
