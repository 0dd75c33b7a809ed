#pragma once
// Drives the GUI of an attached editor view on Linux: from the host's run
// loop when the view's frame (or else the host context) offers one - a
// handler for the display connection and a 25 ms timer, both on the host's
// UI thread, while our message thread leaves the pump to them - else from
// our message thread. Stopped before the view is removed, so no callback
// reaches a view that is gone.

#include <atomic>

#include "platform/vst3/Vst3Interfaces.h"

class MVST3EditorDriver : public Vst3::IEventHandler, public Vst3::ITimerHandler {
public:
    static constexpr Vst3::TimerInterval kTimerMilliseconds = 25;

    MVST3EditorDriver() = default;
    ~MVST3EditorDriver();
    MVST3EditorDriver(const MVST3EditorDriver&) = delete;
    MVST3EditorDriver& operator=(const MVST3EditorDriver&) = delete;

    void Start(Vst3::FUnknown* frame, Vst3::FUnknown* hostContext);
    void Stop();
    bool UsesRunLoop() const noexcept { return fRunLoop != nullptr; }
    bool UsesThread() const noexcept { return fThread; }

    // The view owns the driver: the count is kept for the host, never used
    // to delete it.
    Vst3::tresult queryInterface(const Vst3::TUID iid, void** object) override;
    uint32_t addRef() override { return fReferences.fetch_add(1) + 1; }
    uint32_t release() override { return fReferences.fetch_sub(1) - 1; }
    void onFDIsSet(Vst3::FileDescriptor fd) override;
    void onTimer() override;

private:
    Vst3::IRunLoop* fRunLoop = nullptr;
    bool fEventHandlerRegistered = false;
    bool fTimerRegistered = false;
    bool fThread = false;
    std::atomic<uint32_t> fReferences{1};
};
