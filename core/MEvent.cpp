#include "core/MEvent.h"

#include <cstring>

#include "core/MProcessLocks.h"

// ---- The global event lock -----------------------------------------------------

// Every hold is taken in this file: the hold and its release are inlined
// into the paths that take it, once per post and once per processed call.
inline MEventLock::MEventLock() : fLock(MGetEventLockPointer())
{
    fLock->Lock(MSynchronizer::kWaitForever);
}

inline MEventLock::~MEventLock()
{
    fLock->Unlock();
}

// ---- Record arrays --------------------------------------------------------------

void* MEventRecordArray::AppendGrowing()
{
    const size_t width = static_cast<size_t>(fWidth);
    // Slots taken from the front are reused before the block grows.
    if (fHead > 0 && fCount == fCapacity) {
        CloseSlots(width, 0, fHead, false);
        fHead = 0;
    }
    const int32_t index = OpenSlots(width, fCount, 1);
    return SlotAt(width, index);
}

void MEventRecordArray::RemoveInside(int32_t index) noexcept
{
    CloseSlots(static_cast<size_t>(fWidth), fHead + index, 1, false);
    Reset();
}

// ---- Targets --------------------------------------------------------------------

MEventTarget::~MEventTarget()
{
    MEventLock lock;
    while (fEvents.GetCount() > 0) {
        // Not the virtual RemoveTarget: the event may be in its own
        // destructor on another thread, waiting for the lock.
        MEventBase* event = fEvents[0];
        event->RemoveTargetLocked(this);
        if (fEvents.GetCount() > 0 && fEvents[0] == event) // never, while the list is exact
            fEvents.RemovePointerAt(0, true, false);
    }
    fEvents.Clear(true, true);
}

void MEventTarget::AddEvent(MEventBase* event)
{
    MEventLock lock;
    for (MEventBase* listed : fEvents) {
        if (listed == event)
            return;
    }
    fEvents.Add(event);
}

void MEventTarget::RemoveEvent(MEventBase* event)
{
    MEventLock lock;
    for (int32_t i = 0; i < fEvents.GetCount(); ++i) {
        if (fEvents[i] == event) {
            fEvents.RemovePointerAt(i, true, false);
            return;
        }
    }
}

int32_t MEventTarget::GetEventCount() const
{
    MEventLock lock;
    return fEvents.GetCount();
}

// ---- Events ---------------------------------------------------------------------

// One running dispatch of an event, on the dispatching thread's stack. The
// event knows its running dispatches: removals are only marked while one runs,
// and the event's destructor tells them it is gone. The frame also holds a
// copy of the handler to call next, taken under the lock.
struct MEventBase::DispatchFrame {
    DispatchFrame* next = nullptr;
    const MEventRecordOps* ops = nullptr;
    int32_t index = 0;     // the next handler to look at
    int32_t fixedEnd = -1; // handlers to consider; -1 re-reads the count each step
    bool eventGone = false;
    bool linked = false;     // registered with the event
    bool hasHandler = false; // handler below is to be called
    alignas(std::max_align_t) unsigned char handler[kMaxHandlerSize];
};

MEventBase::~MEventBase()
{
    MEventLock lock;
    for (DispatchFrame* frame = fDispatches; frame; frame = frame->next)
        frame->eventGone = true;
    fDispatches = nullptr;
    DropQueuedLocked(nullptr);
    for (int32_t i = 0; i < fHandlers.GetCount(); ++i) {
        if (MEventTarget* target = HandlerAt(i)->target)
            target->RemoveEvent(this);
    }
    fHandlers.Free();
    fQueue.Free();
}

void MEventBase::AddHandlerRecord(const MHandlerCore* record)
{
    MEventLock lock;
    std::memcpy(fHandlers.Append(), record, static_cast<size_t>(fOps->handlerSize));
    try {
        record->target->AddEvent(this);
    } catch (...) {
        fHandlers.RemoveAt(fHandlers.GetCount() - 1);
        throw;
    }
}

int32_t MEventBase::GetHandlerCount() const
{
    MEventLock lock;
    return LiveHandlerCountLocked();
}

int32_t MEventBase::GetQueuedCount() const
{
    MEventLock lock;
    return fQueue.GetCount();
}

MEventProcessor* MEventBase::GetProcessor() const
{
    MEventLock lock;
    return fProcessor;
}

void MEventBase::RemoveTarget(MEventTarget* target)
{
    MEventLock lock;
    RemoveTargetLocked(target);
}

void MEventBase::RemoveTargetLocked(MEventTarget* target)
{
    bool removed = false;
    if (fDispatches) {
        // A dispatch walks the list by index: mark now, drop when it ends.
        for (int32_t i = 0; i < fHandlers.GetCount(); ++i) {
            MHandlerCore* handler = HandlerAt(i);
            if (handler->target == target) {
                handler->target = nullptr;
                ++fRemovedHandlers;
                removed = true;
            }
        }
    } else {
        const int32_t before = fHandlers.GetCount();
        fHandlers.Retain([target](void* slot) { return static_cast<MHandlerCore*>(slot)->target != target; });
        removed = fHandlers.GetCount() != before;
    }
    if (removed)
        target->RemoveEvent(this);
}

inline bool MEventBase::HasAcceptingHandlerLocked(const void* params) const
{
    if (!fOps->accepts)
        return LiveHandlerCountLocked() > 0;
    for (int32_t i = 0; i < fHandlers.GetCount(); ++i) {
        const MHandlerCore* handler = HandlerAt(i);
        if (handler->target && fOps->accepts(handler, params))
            return true;
    }
    return false;
}

inline bool MEventBase::LinkFrameLocked(DispatchFrame& frame, bool fixedCount)
{
    frame.ops = fOps;
    frame.fixedEnd = fixedCount ? fHandlers.GetCount() : -1;
    frame.linked = false;
    // A dispatch that has already copied its only handler never reads the
    // event again: it need not register at all.
    if (CopyNextHandlerLocked(frame)) {
        frame.next = fDispatches;
        fDispatches = &frame;
        frame.linked = true;
    }
    return frame.hasHandler;
}

inline bool MEventBase::CopyNextHandlerLocked(DispatchFrame& frame) const
{
    const int32_t end = frame.fixedEnd >= 0 ? frame.fixedEnd : fHandlers.GetCount();
    frame.hasHandler = false;
    while (frame.index < end) {
        const MHandlerCore* handler = HandlerAt(frame.index++);
        if (handler->target) {
            // The core by its fields, which the dispatch reads at once; the policy's data as bytes.
            *reinterpret_cast<MHandlerCore*>(frame.handler) = *handler;
            if (fOps->handlerSize > static_cast<int32_t>(sizeof(MHandlerCore)))
                std::memcpy(frame.handler + sizeof(MHandlerCore), reinterpret_cast<const unsigned char*>(handler) + sizeof(MHandlerCore),
                            static_cast<size_t>(fOps->handlerSize) - sizeof(MHandlerCore));
            frame.hasHandler = true;
            break;
        }
    }
    // A dispatch over a fixed range that has copied its last handler reads
    // nothing of the event any more.
    bool more = frame.hasHandler && frame.fixedEnd < 0;
    for (int32_t i = frame.index; !more && frame.hasHandler && i < end; ++i)
        more = HandlerAt(i)->target != nullptr;
    return more;
}

bool MEventBase::NextHandlerLocked(DispatchFrame& frame)
{
    if (!CopyNextHandlerLocked(frame))
        UnlinkFrameLocked(frame);
    return frame.hasHandler;
}

void MEventBase::UnlinkFrameLocked(DispatchFrame& frame)
{
    frame.linked = false;
    for (DispatchFrame** link = &fDispatches; *link; link = &(*link)->next) {
        if (*link == &frame) {
            *link = frame.next;
            break;
        }
    }
    if (!fDispatches && fRemovedHandlers > 0) {
        fHandlers.Retain([](void* slot) { return static_cast<MHandlerCore*>(slot)->target != nullptr; });
        fRemovedHandlers = 0;
    }
}

bool MEventBase::RunDispatch(MEventBase* event, DispatchFrame& frame, void* params)
{
    // When a handler throws, the frame is still linked.
    struct Leave {
        MEventBase* event;
        DispatchFrame& frame;
        ~Leave()
        {
            if (frame.linked) {
                MEventLock lock;
                if (!frame.eventGone)
                    event->UnlinkFrameLocked(frame);
            }
        }
    } leave{event, frame};

    const MEventRecordOps& ops = *frame.ops;
    bool called = false;
    while (frame.hasHandler) {
        if (!ops.accepts || ops.accepts(frame.handler, params)) {
            if (ops.prepare)
                ops.prepare(frame.handler, params);
            const MHandlerCore& handler = *reinterpret_cast<const MHandlerCore*>(frame.handler);
            handler.invoker(handler.target, handler.method, params);
            called = true;
        }
        if (!frame.linked)
            break;
        MEventLock lock;
        if (frame.eventGone)
            frame.linked = frame.hasHandler = false; // touch nothing of the dead event
        else
            event->NextHandlerLocked(frame);
    }
    return called;
}

bool MEventBase::DispatchNow(void* params)
{
    DispatchFrame frame;
    {
        MEventLock lock;
        if (LiveHandlerCountLocked() == 0)
            return false;
        LinkFrameLocked(frame, false);
    }
    return RunDispatch(this, frame, params);
}

bool MEventBase::PostRecord(MEventProcessor* processor, const void* params, bool onlyWhenIdle)
{
    if (!processor)
        return false;
    MEventLock lock;
    if (!HasAcceptingHandlerLocked(params))
        return false;
    if (onlyWhenIdle && fQueue.GetCount() > 0)
        return true;
    void* slot = fQueue.Append();
    fOps->copyParams(slot, params);
    fOps->asParams(slot)->processor = processor;
    try {
        *static_cast<MEventBase**>(processor->fPending.Append()) = this;
    } catch (...) {
        fOps->destroyParams(slot);
        fQueue.RemoveAt(fQueue.GetCount() - 1);
        throw;
    }
    fProcessor = processor;
    return true;
}

inline bool MEventBase::TakeQueuedLocked(MEventProcessor* from, void* out)
{
    for (int32_t i = 0; i < fQueue.GetCount(); ++i) {
        void* slot = fQueue.At(i);
        if (!from || fOps->asParams(slot)->processor == from) {
            std::memcpy(out, slot, static_cast<size_t>(fOps->paramsSize)); // records move as bytes
            fQueue.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void MEventBase::DropQueuedLocked(MEventProcessor* only)
{
    if (only) {
        fQueue.Retain([this, only](void* slot) {
            if (fOps->asParams(slot)->processor != only)
                return true;
            fOps->destroyParams(slot);
            return false;
        });
        return;
    }
    MEventProcessor* unlisted = nullptr;
    for (int32_t i = 0; i < fQueue.GetCount(); ++i) {
        void* slot = fQueue.At(i);
        MEventProcessor* processor = fOps->asParams(slot)->processor;
        if (processor != unlisted) {
            processor->fPending.Retain([this](void* entry) { return *static_cast<MEventBase**>(entry) != this; });
            unlisted = processor;
        }
        fOps->destroyParams(slot);
    }
    fQueue.Free();
}

void MEventBase::DropQueuedWhere(bool (*match)(const void* params, const void* context), const void* context)
{
    MEventLock lock;
    // From the newest back: the n-th entry of this event on a processor
    // belongs to its n-th record there, and removing later records first
    // keeps the numbering of the earlier ones.
    for (int32_t i = fQueue.GetCount() - 1; i >= 0; --i) {
        void* slot = fQueue.At(i);
        if (!match(slot, context))
            continue;
        MEventProcessor* processor = fOps->asParams(slot)->processor;
        int32_t ordinal = 0;
        for (int32_t j = 0; j < i; ++j)
            if (fOps->asParams(fQueue.At(j))->processor == processor)
                ++ordinal;
        MEventRecordArray& pending = processor->fPending;
        for (int32_t k = 0; k < pending.GetCount(); ++k) {
            if (*static_cast<MEventBase**>(pending.At(k)) == this && ordinal-- == 0) {
                pending.RemoveAt(k);
                break;
            }
        }
        fOps->destroyParams(slot);
        fQueue.RemoveAt(i);
    }
}

void MEventBase::ProcessTaken(MEventBase* event, DispatchFrame& frame, void* params)
{
    struct Release {
        const MEventRecordOps& ops;
        void* params;
        ~Release() { ops.destroyParams(params); }
    } release{*frame.ops, params};
    RunDispatch(event, frame, params);
}

void MEventBase::ProcessQueued()
{
    alignas(std::max_align_t) unsigned char params[kMaxParamsSize];
    DispatchFrame frame;
    {
        MEventLock lock;
        if (!TakeQueuedLocked(nullptr, params))
            return;
        MEventRecordArray& pending = fOps->asParams(params)->processor->fPending;
        for (int32_t i = 0; i < pending.GetCount(); ++i) {
            if (*static_cast<MEventBase**>(pending.At(i)) == this) {
                pending.RemoveAt(i);
                break;
            }
        }
        LinkFrameLocked(frame, true);
    }
    ProcessTaken(this, frame, params);
}

void MEventBase::ClearQueue()
{
    MEventLock lock;
    DropQueuedLocked(nullptr);
}

// ---- Processors -----------------------------------------------------------------

MEventProcessor::~MEventProcessor()
{
    MEventLock lock;
    while (fPending.GetCount() > 0) {
        MEventBase* event = *static_cast<MEventBase**>(fPending.At(0));
        fPending.RemoveAt(0);
        event->DropQueuedLocked(this);
    }
    fPending.Free();
}

void MEventProcessor::RemoveEvent(MEventBase* event)
{
    MEventLock lock;
    fPending.Retain([event](void* entry) { return *static_cast<MEventBase**>(entry) != event; });
    event->DropQueuedLocked(this); // the records of those calls go with them
}

int32_t MEventProcessor::GetPendingCount() const
{
    MEventLock lock;
    return fPending.GetCount();
}

void MEventProcessor::ProcessEvents()
{
    for (;;) {
        alignas(std::max_align_t) unsigned char params[MEventBase::kMaxParamsSize];
        MEventBase::DispatchFrame frame;
        MEventBase* event;
        {
            MEventLock lock;
            if (fPending.GetCount() == 0)
                return;
            event = *static_cast<MEventBase**>(fPending.At(0));
            fPending.RemoveAt(0);
            // Under the same hold: the record leaves the event and the
            // dispatch registers, so a destruction from now on is seen.
            if (!event->TakeQueuedLocked(this, params))
                continue;
            event->LinkFrameLocked(frame, true);
        }
        MEventBase::ProcessTaken(event, frame, params);
    }
}

namespace {
constinit MEventProcessor gGlobalEventProcessor;
}

MEventProcessor* MGetGlobalEventProcessor() noexcept
{
    return &gGlobalEventProcessor;
}
