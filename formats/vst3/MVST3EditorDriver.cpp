/*
 * Runs the editor's GUI pump from a host run loop or from the shared message thread, never both at
 * once. Start picks one and records which, Stop undoes exactly what Start did, and the destructor
 * calls Stop so nothing stays registered.
 */
#include "formats/vst3/MVST3EditorDriver.h"

#include "core/MException.h"
#include "core/MGUIDriver.h"

using namespace Vst3;

namespace {

// A successful queryInterface hands back a counted reference, which Stop later gives back with
// release.
IRunLoop* QueryRunLoop(FUnknown* object)
{
    void* found = nullptr;
    if (object && object->queryInterface(IRunLoop::iid.Data(), &found) == kResultOk && found)
        return static_cast<IRunLoop*>(found);
    return nullptr;
}

}  // namespace

MVST3EditorDriver::~MVST3EditorDriver() { Stop(); }

void MVST3EditorDriver::Start(FUnknown* frame, FUnknown* hostContext)
{
    // A second Start while a run loop or the thread is in use does nothing.
    if (fRunLoop || fThread)
        return;
    // The frame's run loop first, then the host context's.
    fRunLoop = QueryRunLoop(frame);
    if (!fRunLoop)
        fRunLoop = QueryRunLoop(hostContext);
    if (fRunLoop) {
        // The event handler needs the GUI's file descriptor. Without one, only the timer is tried.
        const int descriptor = MGUIDriver::GetFileDescriptor();
        if (descriptor >= 0)
            fEventHandlerRegistered =
                fRunLoop->registerEventHandler(static_cast<IEventHandler*>(this), descriptor) == kResultOk;
        fTimerRegistered = fRunLoop->registerTimer(static_cast<ITimerHandler*>(this), kTimerMilliseconds) == kResultOk;
        // The host's timer runs the pump: our message thread leaves it.
        if (fTimerRegistered)
            MGUIDriver::AddHostRunLoop();
        if (fEventHandlerRegistered || fTimerRegistered)
            return;
        // If neither registration succeeded, the run loop's reference is dropped and the message
        // thread drives the GUI instead.
        fRunLoop->release();
        fRunLoop = nullptr;
    }
    MGUIDriver::AcquireThread();
    fThread = true;
}

void MVST3EditorDriver::Stop()
{
    if (fRunLoop) {
        if (fEventHandlerRegistered)
            fRunLoop->unregisterEventHandler(static_cast<IEventHandler*>(this));
        if (fTimerRegistered) {
            fRunLoop->unregisterTimer(static_cast<ITimerHandler*>(this));
            MGUIDriver::RemoveHostRunLoop();
        }
        // Both flags are cleared so that a later Start registers afresh.
        fEventHandlerRegistered = fTimerRegistered = false;
        fRunLoop->release();
        fRunLoop = nullptr;
    }
    if (fThread) {
        MGUIDriver::ReleaseThread();
        fThread = false;
    }
}

tresult MVST3EditorDriver::queryInterface(const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    // FUnknown is answered with the IEventHandler base, and each success adds a reference.
    if (IEventHandler::iid.Matches(iid) || FUnknown::iid.Matches(iid)) {
        *object = static_cast<IEventHandler*>(this);
    } else if (ITimerHandler::iid.Matches(iid)) {
        *object = static_cast<ITimerHandler*>(this);
    } else {
        *object = nullptr;
        return kNoInterface;
    }
    addRef();
    return kResultOk;
}

void MVST3EditorDriver::onFDIsSet(FileDescriptor)
{
    MEntryPoint("MVST3EditorDriver::onFDIsSet", [] { MGUIDriver::RunPump(); });
}

void MVST3EditorDriver::onTimer()
{
    MEntryPoint("MVST3EditorDriver::onTimer", [] { MGUIDriver::RunPump(); });
}
