#include "core/MEvent.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/MAudioThread.h"
#include "core/MBoundedQueue.h"
#include "core/MException.h"
#include "core/MProcessLocks.h"

// ---- The global event lock -----------------------------------------------------

// Every hold is taken in this file: the hold and its release are inlined
// into the paths that take it, once per post and once per processed call.
// Our own lock is taken without a virtual call; a loader's lock shared with
// us may be another library's class.
inline MEventLock::MEventLock() : fLock(MGetEventLockPointer())
{
    if (fLock == &MGetGlobalEventLock())
        MGetGlobalEventLock().Lock(MSynchronizer::kWaitForever);
    else
        fLock->Lock(MSynchronizer::kWaitForever);
}

inline MEventLock::~MEventLock()
{
    if (fLock == &MGetGlobalEventLock())
        MGetGlobalEventLock().Unlock();
    else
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

// A parameter record moved as bytes. Records are at least a pointer wide
// and mostly a few pointers: two overlapping fixed copies move them without
// a call to the C library.
inline void MoveRecordBytes(void* to, const void* from, size_t size) noexcept
{
    auto* target = static_cast<unsigned char*>(to);
    const auto* source = static_cast<const unsigned char*>(from);
    if (size >= 8 && size <= 16) {
        __builtin_memcpy(target, source, 8);
        __builtin_memcpy(target + size - 8, source + size - 8, 8);
    } else if (size > 16 && size <= 32) {
        __builtin_memcpy(target, source, 16);
        __builtin_memcpy(target + size - 16, source + size - 16, 16);
    } else {
        std::memcpy(target, source, size);
    }
}

// ---- Targets --------------------------------------------------------------------

// The events a target has handlers in: a count, a capacity and the entries,
// in one block.
struct MEventTarget::EventList {
    int32_t count;
    int32_t capacity;
    MEventBase** Entries() noexcept { return reinterpret_cast<MEventBase**>(this + 1); }
};

MEventTarget::~MEventTarget()
{
    // Null only while no event ever held a handler of ours: none can refer
    // to us. Once made, the block stays, so this read cannot race with an
    // event dying on another thread and forgetting us.
    if (!fEventList.load(std::memory_order_acquire))
        return;
    MEventLock lock;
    EventList* list = fEventList.load(std::memory_order_relaxed);
    while (list->count > 0) {
        // Not the virtual RemoveTarget: the event may be in its own
        // destructor on another thread, waiting for the lock.
        MEventBase* event = list->Entries()[0];
        event->RemoveTargetLocked(this);
        if (list->count > 0 && list->Entries()[0] == event) // never, while the list is exact
            RemoveEventLocked(event);
    }
    fEventList.store(nullptr, std::memory_order_relaxed);
    std::free(list);
}

void MEventTarget::AddEventLocked(MEventBase* event)
{
    EventList* list = fEventList.load(std::memory_order_relaxed);
    if (list) {
        for (int32_t i = 0; i < list->count; ++i) {
            if (list->Entries()[i] == event)
                return;
        }
    }
    if (!list || list->count == list->capacity) {
        const int32_t capacity = list ? list->capacity * 2 : 2;
        void* block = std::realloc(list, sizeof(EventList) + sizeof(MEventBase*) * static_cast<size_t>(capacity));
        if (!block)
            MThrowOutOfMemory();
        list = static_cast<EventList*>(block);
        if (!fEventList.load(std::memory_order_relaxed))
            list->count = 0;
        list->capacity = capacity;
        fEventList.store(list, std::memory_order_release);
    }
    list->Entries()[list->count++] = event;
}

void MEventTarget::RemoveEventLocked(MEventBase* event) noexcept
{
    EventList* list = fEventList.load(std::memory_order_relaxed);
    if (!list)
        return;
    MEventBase** entries = list->Entries();
    for (int32_t i = 0; i < list->count; ++i) {
        if (entries[i] == event) {
            std::memmove(entries + i, entries + i + 1, sizeof(MEventBase*) * static_cast<size_t>(list->count - i - 1));
            --list->count;
            return;
        }
    }
}

int32_t MEventTarget::GetEventCount() const
{
    if (!fEventList.load(std::memory_order_acquire))
        return 0;
    MEventLock lock;
    return fEventList.load(std::memory_order_relaxed)->count;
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

// What an event holds once it has had a handler.
struct MEventBase::State {
    explicit State(const MEventRecordOps& recordOps) noexcept
        : ops(&recordOps), handlers(recordOps.handlerSize), queue(recordOps.paramsSize) {}

    MHandlerCore* HandlerAt(int32_t index) const { return static_cast<MHandlerCore*>(handlers.At(index)); }
    int32_t LiveHandlerCount() const { return handlers.GetCount() - removedHandlers; }
    bool HasAcceptingHandler(const void* params) const;

    // After every change of the handler list, for readers without the lock.
    void PublishLiveCount() noexcept { liveHandlers.store(LiveHandlerCount(), std::memory_order_release); }

    const MEventRecordOps* ops;
    MEventProcessor* processor = nullptr;
    MEventRecordArray handlers; // in the order of registration
    int32_t removedHandlers = 0; // marked during a dispatch, dropped after it
    MEventRecordArray queue;    // posted records, oldest first
    DispatchFrame* dispatches = nullptr; // dispatches running now
    std::atomic<int32_t> liveHandlers{0};
    // Records of this event in the audio thread's queue.
    std::atomic<int32_t> postedFromAudioThread{0};
};

// ---- Posts from the audio thread --------------------------------------------------

namespace {

// One post waiting in the lock-free queue: the record as its event's
// CopyParams made it, moved on as bytes like every queued record.
struct MAudioThreadPost {
    MEventBase* event;
    MEventProcessor* processor;
    bool onlyWhenIdle;
    alignas(std::max_align_t) unsigned char params[MEventBase::kMaxParamsSize];
};

constinit MFixedBoundedQueueT<MAudioThreadPost, 512> gAudioThreadPosts;

} // namespace

uint32_t MGetDroppedAudioThreadPostCount() noexcept
{
    return gAudioThreadPosts.GetDroppedCount();
}

bool MEventBase::PostFromAudioThread(State& state, MEventProcessor* processor, const void* params, bool onlyWhenIdle)
{
    // Whether a handler accepts the record is decided when the post moves
    // on; without any handler nothing is queued now.
    if (state.liveHandlers.load(std::memory_order_acquire) == 0)
        return false;
    // One waiting call is enough for such a post (a burst may queue a second,
    // which the move drops).
    if (onlyWhenIdle && state.postedFromAudioThread.load(std::memory_order_acquire) > 0)
        return true;
    const MEventRecordOps& ops = *state.ops;
    state.postedFromAudioThread.fetch_add(1, std::memory_order_acq_rel);
    const bool queued = gAudioThreadPosts.PushWith([&](MAudioThreadPost& post) {
        post.event = this;
        post.processor = processor;
        post.onlyWhenIdle = onlyWhenIdle;
        ops.copyParams(post.params, params);
    });
    if (!queued)
        state.postedFromAudioThread.fetch_sub(1, std::memory_order_acq_rel);
    return queued;
}

// Inlined into the post and the audio thread's move (the compiler would
// not, for the rollback below): a post pays no call for its slot.
[[gnu::always_inline]] inline void MEventBase::AppendQueuedLocked(State& state, MEventProcessor* processor,
                                                                  const void* params, bool copy)
{
    const MEventRecordOps& ops = *state.ops;
    void* slot = state.queue.Append();
    if (copy)
        ops.copyParams(slot, params);
    else
        MoveRecordBytes(slot, params, static_cast<size_t>(ops.paramsSize));
    ops.asParams(slot)->processor = processor;
    try {
        *static_cast<MEventBase**>(processor->fPending.Append()) = this;
    } catch (...) {
        if (copy)
            ops.destroyParams(slot);
        state.queue.RemoveAt(state.queue.GetCount() - 1);
        throw;
    }
    state.processor = processor;
}

// Every post and every processing pass asks, so the usual answer (nothing
// came from the audio thread) costs two loads and no call.
inline void MEventBase::MoveAudioThreadPostsLocked(bool complete)
{
    if (!gAudioThreadPosts.IsEmpty())
        MoveQueuedAudioThreadPostsLocked(complete);
}

void MEventBase::MoveQueuedAudioThreadPostsLocked(bool complete)
{
    while (!gAudioThreadPosts.IsEmpty()) {
        alignas(MAudioThreadPost) unsigned char bytes[sizeof(MAudioThreadPost)];
        MAudioThreadPost& post = *reinterpret_cast<MAudioThreadPost*>(bytes);
        if (!gAudioThreadPosts.PopWith([&](const MAudioThreadPost& queued) { std::memcpy(bytes, &queued, sizeof(bytes)); })) {
            if (!complete)
                return;
            // A slot claimed and still being filled on another thread.
            YieldToAnyThread();
            continue;
        }
        MEventBase* event = post.event;
        State& state = *event->StateLocked();
        state.postedFromAudioThread.fetch_sub(1, std::memory_order_acq_rel);
        const MEventRecordOps& ops = *state.ops;
        ops.asParams(post.params)->processor = post.processor;
        bool kept = state.HasAcceptingHandler(post.params) && !(post.onlyWhenIdle && state.queue.GetCount() > 0);
        if (kept) {
            try {
                event->AppendQueuedLocked(state, post.processor, post.params, false);
            } catch (...) {
                kept = false; // no memory for the queue: dropped like a post into a full one
            }
        }
        if (!kept)
            ops.destroyParams(post.params);
    }
}

MEventBase::~MEventBase()
{
    // Without a state there were never handlers, so nothing was queued or
    // dispatched and no target lists this event.
    if (!fState.load(std::memory_order_acquire))
        return;
    MEventLock lock;
    MoveAudioThreadPostsLocked(true);
    State* state = StateLocked();
    for (DispatchFrame* frame = state->dispatches; frame; frame = frame->next)
        frame->eventGone = true;
    state->dispatches = nullptr;
    DropQueuedLocked(nullptr);
    for (int32_t i = 0; i < state->handlers.GetCount(); ++i) {
        if (MEventTarget* target = state->HandlerAt(i)->target)
            target->RemoveEventLocked(this);
    }
    fState.store(nullptr, std::memory_order_relaxed);
    delete state;
}

void MEventBase::AddHandlerRecord(const MHandlerCore* record, const MEventRecordOps& ops)
{
    MEventLock lock;
    State* state = StateLocked();
    if (!state) {
        state = new (std::nothrow) State(ops);
        if (!state)
            MThrowOutOfMemory();
        fState.store(state, std::memory_order_release);
    }
    std::memcpy(state->handlers.Append(), record, static_cast<size_t>(ops.handlerSize));
    try {
        record->target->AddEventLocked(this);
    } catch (...) {
        state->handlers.RemoveAt(state->handlers.GetCount() - 1);
        throw;
    }
    state->PublishLiveCount();
}

int32_t MEventBase::GetHandlerCount() const
{
    const State* state = fState.load(std::memory_order_acquire);
    return state ? state->liveHandlers.load(std::memory_order_acquire) : 0;
}

int32_t MEventBase::GetQueuedCount() const
{
    if (!fState.load(std::memory_order_acquire))
        return 0;
    MEventLock lock;
    MoveAudioThreadPostsLocked();
    return StateLocked()->queue.GetCount();
}

MEventProcessor* MEventBase::GetProcessor() const
{
    if (!fState.load(std::memory_order_acquire))
        return nullptr;
    MEventLock lock;
    MoveAudioThreadPostsLocked();
    return StateLocked()->processor;
}

void MEventBase::RemoveTarget(MEventTarget* target)
{
    if (!fState.load(std::memory_order_acquire))
        return;
    MEventLock lock;
    RemoveTargetLocked(target);
}

bool MEventBase::HasHandlerWhere(bool (*match)(const void* handler, const void* context), const void* context) const
{
    if (!fState.load(std::memory_order_acquire))
        return false;
    MEventLock lock;
    const State* state = StateLocked();
    for (int32_t i = 0; i < state->handlers.GetCount(); ++i) {
        const MHandlerCore* handler = state->HandlerAt(i);
        if (handler->target && match(handler, context))
            return true;
    }
    return false;
}

void MEventBase::RemoveTargetLocked(MEventTarget* target)
{
    State* state = StateLocked();
    if (!state)
        return;
    bool removed = false;
    if (state->dispatches) {
        // A dispatch walks the list by index: mark now, drop when it ends.
        for (int32_t i = 0; i < state->handlers.GetCount(); ++i) {
            MHandlerCore* handler = state->HandlerAt(i);
            if (handler->target == target) {
                handler->target = nullptr;
                ++state->removedHandlers;
                removed = true;
            }
        }
    } else {
        const int32_t before = state->handlers.GetCount();
        state->handlers.Retain([target](void* slot) { return static_cast<MHandlerCore*>(slot)->target != target; });
        removed = state->handlers.GetCount() != before;
    }
    if (removed) {
        state->PublishLiveCount();
        target->RemoveEventLocked(this);
    }
}

inline bool MEventBase::State::HasAcceptingHandler(const void* params) const
{
    if (!ops->accepts)
        return LiveHandlerCount() > 0;
    for (int32_t i = 0; i < handlers.GetCount(); ++i) {
        const MHandlerCore* handler = HandlerAt(i);
        if (handler->target && ops->accepts(handler, params))
            return true;
    }
    return false;
}

inline bool MEventBase::LinkFrameLocked(State& state, DispatchFrame& frame, bool fixedCount)
{
    frame.ops = state.ops;
    frame.fixedEnd = fixedCount ? state.handlers.GetCount() : -1;
    frame.linked = false;
    // A dispatch that has already copied its only handler never reads the
    // event again: it need not register at all.
    if (CopyNextHandlerLocked(state, frame)) {
        frame.next = state.dispatches;
        state.dispatches = &frame;
        frame.linked = true;
    }
    return frame.hasHandler;
}

inline bool MEventBase::CopyNextHandlerLocked(const State& state, DispatchFrame& frame)
{
    const int32_t end = frame.fixedEnd >= 0 ? frame.fixedEnd : state.handlers.GetCount();
    const int32_t handlerSize = state.ops->handlerSize;
    frame.hasHandler = false;
    while (frame.index < end) {
        const MHandlerCore* handler = state.HandlerAt(frame.index++);
        if (handler->target) {
            // The core by its fields, which the dispatch reads at once; the policy's data as bytes.
            *reinterpret_cast<MHandlerCore*>(frame.handler) = *handler;
            if (handlerSize > static_cast<int32_t>(sizeof(MHandlerCore)))
                std::memcpy(frame.handler + sizeof(MHandlerCore), reinterpret_cast<const unsigned char*>(handler) + sizeof(MHandlerCore),
                            static_cast<size_t>(handlerSize) - sizeof(MHandlerCore));
            frame.hasHandler = true;
            break;
        }
    }
    // A dispatch over a fixed range that has copied its last handler reads
    // nothing of the event any more.
    bool more = frame.hasHandler && frame.fixedEnd < 0;
    for (int32_t i = frame.index; !more && frame.hasHandler && i < end; ++i)
        more = state.HandlerAt(i)->target != nullptr;
    return more;
}

bool MEventBase::NextHandlerLocked(State& state, DispatchFrame& frame)
{
    if (!CopyNextHandlerLocked(state, frame))
        UnlinkFrameLocked(state, frame);
    return frame.hasHandler;
}

void MEventBase::UnlinkFrameLocked(State& state, DispatchFrame& frame)
{
    frame.linked = false;
    for (DispatchFrame** link = &state.dispatches; *link; link = &(*link)->next) {
        if (*link == &frame) {
            *link = frame.next;
            break;
        }
    }
    if (!state.dispatches && state.removedHandlers > 0) {
        state.handlers.Retain([](void* slot) { return static_cast<MHandlerCore*>(slot)->target != nullptr; });
        state.removedHandlers = 0;
        state.PublishLiveCount();
    }
}

// Inlined into Fire and, with ProcessTaken, into the processing loops: one
// dispatch per call, and no calls around it.
[[gnu::always_inline]] inline bool MEventBase::RunDispatch(MEventBase* event, DispatchFrame& frame, void* params)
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
                    UnlinkFrameLocked(*event->StateLocked(), frame);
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
            NextHandlerLocked(*event->StateLocked(), frame);
    }
    return called;
}

bool MEventBase::DispatchFromAudioThread(void* params)
{
    alignas(std::max_align_t) unsigned char handlers[kAudioThreadHandlers][kMaxHandlerSize];
    int32_t count = 0;
    bool fits = true;
    const MEventRecordOps* ops = nullptr;
    MSynchronizer* lock = MGetEventLockPointer();
    const bool held = lock->Lock(MSynchronizer::kTryOnce) == MSynchronizer::kAcquired;
    if (held) {
        const State& state = *StateLocked();
        ops = state.ops;
        const size_t handlerSize = static_cast<size_t>(ops->handlerSize);
        for (int32_t i = 0; i < state.handlers.GetCount() && fits; ++i) {
            const MHandlerCore* handler = state.HandlerAt(i);
            if (!handler->target)
                continue;
            if (count == kAudioThreadHandlers)
                fits = false;
            else
                std::memcpy(handlers[count++], handler, handlerSize);
        }
        lock->Unlock();
    }
    if (!held || !fits)
        return PostFromAudioThread(*fState.load(std::memory_order_acquire), MGetGlobalEventProcessor(), params, false);
    bool called = false;
    for (int32_t i = 0; i < count; ++i) {
        if (ops->accepts && !ops->accepts(handlers[i], params))
            continue;
        if (ops->prepare)
            ops->prepare(handlers[i], params);
        const MHandlerCore& handler = *reinterpret_cast<const MHandlerCore*>(handlers[i]);
        handler.invoker(handler.target, handler.method, params);
        called = true;
    }
    return called;
}

bool MEventBase::DispatchNow(void* params)
{
    // The common case of a GUI event: nobody ever listened.
    if (!fState.load(std::memory_order_acquire))
        return false;
    if (MIsAudioThread())
        return DispatchFromAudioThread(params);
    DispatchFrame frame;
    {
        MEventLock lock;
        State& state = *StateLocked();
        if (state.LiveHandlerCount() == 0)
            return false;
        LinkFrameLocked(state, frame, false);
    }
    return RunDispatch(this, frame, params);
}

bool MEventBase::PostRecord(MEventProcessor* processor, const void* params, bool onlyWhenIdle)
{
    State* posting = fState.load(std::memory_order_acquire);
    if (!processor || !posting)
        return false;
    if (MIsAudioThread())
        return PostFromAudioThread(*posting, processor, params, onlyWhenIdle);
    MEventLock lock;
    // The audio thread's earlier posts go first.
    MoveAudioThreadPostsLocked();
    State& state = *StateLocked();
    if (!state.HasAcceptingHandler(params))
        return false;
    if (onlyWhenIdle && state.queue.GetCount() > 0)
        return true;
    // Copied straight into its slot: a post pays one copy of the record.
    AppendQueuedLocked(state, processor, params, true);
    return true;
}

inline bool MEventBase::TakeQueuedLocked(MEventProcessor* from, void* out)
{
    State* state = StateLocked();
    if (!state)
        return false;
    for (int32_t i = 0; i < state->queue.GetCount(); ++i) {
        void* slot = state->queue.At(i);
        if (!from || state->ops->asParams(slot)->processor == from) {
            MoveRecordBytes(out, slot, static_cast<size_t>(state->ops->paramsSize));
            state->queue.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void MEventBase::DropQueuedLocked(MEventProcessor* only)
{
    State* state = StateLocked();
    if (!state)
        return;
    const MEventRecordOps& ops = *state->ops;
    if (only) {
        state->queue.Retain([&ops, only](void* slot) {
            if (ops.asParams(slot)->processor != only)
                return true;
            ops.destroyParams(slot);
            return false;
        });
        return;
    }
    MEventProcessor* unlisted = nullptr;
    for (int32_t i = 0; i < state->queue.GetCount(); ++i) {
        void* slot = state->queue.At(i);
        MEventProcessor* processor = ops.asParams(slot)->processor;
        if (processor != unlisted) {
            processor->fPending.Retain([this](void* entry) { return *static_cast<MEventBase**>(entry) != this; });
            unlisted = processor;
        }
        ops.destroyParams(slot);
    }
    state->queue.Free();
}

void MEventBase::DropQueuedWhere(bool (*match)(const void* params, const void* context), const void* context)
{
    if (!fState.load(std::memory_order_acquire))
        return;
    MEventLock lock;
    MoveAudioThreadPostsLocked();
    State& state = *StateLocked();
    const MEventRecordOps& ops = *state.ops;
    // From the newest back: the n-th entry of this event on a processor
    // belongs to its n-th record there, and removing later records first
    // keeps the numbering of the earlier ones.
    for (int32_t i = state.queue.GetCount() - 1; i >= 0; --i) {
        void* slot = state.queue.At(i);
        if (!match(slot, context))
            continue;
        MEventProcessor* processor = ops.asParams(slot)->processor;
        int32_t ordinal = 0;
        for (int32_t j = 0; j < i; ++j)
            if (ops.asParams(state.queue.At(j))->processor == processor)
                ++ordinal;
        MEventRecordArray& pending = processor->fPending;
        for (int32_t k = 0; k < pending.GetCount(); ++k) {
            if (*static_cast<MEventBase**>(pending.At(k)) == this && ordinal-- == 0) {
                pending.RemoveAt(k);
                break;
            }
        }
        ops.destroyParams(slot);
        state.queue.RemoveAt(i);
    }
}

[[gnu::always_inline]] inline void MEventBase::ProcessTaken(MEventBase* event, DispatchFrame& frame, void* params)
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
    if (!fState.load(std::memory_order_acquire))
        return;
    alignas(std::max_align_t) unsigned char params[kMaxParamsSize];
    DispatchFrame frame;
    {
        MEventLock lock;
        MoveAudioThreadPostsLocked();
        State& state = *StateLocked();
        if (!TakeQueuedLocked(nullptr, params))
            return;
        MEventRecordArray& pending = state.ops->asParams(params)->processor->fPending;
        for (int32_t i = 0; i < pending.GetCount(); ++i) {
            if (*static_cast<MEventBase**>(pending.At(i)) == this) {
                pending.RemoveAt(i);
                break;
            }
        }
        LinkFrameLocked(state, frame, true);
    }
    ProcessTaken(this, frame, params);
}

void MEventBase::ClearQueue()
{
    if (!fState.load(std::memory_order_acquire))
        return;
    MEventLock lock;
    MoveAudioThreadPostsLocked();
    DropQueuedLocked(nullptr);
}

// ---- Processors -----------------------------------------------------------------

MEventProcessor::~MEventProcessor()
{
    MEventLock lock;
    MEventBase::MoveAudioThreadPostsLocked(true);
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
    MEventBase::MoveAudioThreadPostsLocked();
    fPending.Retain([event](void* entry) { return *static_cast<MEventBase**>(entry) != event; });
    event->DropQueuedLocked(this); // the records of those calls go with them
}

int32_t MEventProcessor::GetPendingCount() const
{
    MEventLock lock;
    MEventBase::MoveAudioThreadPostsLocked();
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
            MEventBase::MoveAudioThreadPostsLocked();
            if (fPending.GetCount() == 0)
                return;
            event = *static_cast<MEventBase**>(fPending.At(0));
            fPending.RemoveAt(0);
            // Under the same hold: the record leaves the event and the
            // dispatch registers, so a destruction from now on is seen.
            if (!event->TakeQueuedLocked(this, params))
                continue;
            MEventBase::LinkFrameLocked(*event->StateLocked(), frame, true);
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
