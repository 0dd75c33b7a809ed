#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>

#include "core/MArray.h"
#include "core/MList.h"
#include "core/MObject.h"

// Typed events. An event holds an ordered list of handlers (methods of
// target objects); it is either fired at once on the caller's thread or
// posted: the parameters are queued and an MEventProcessor later calls the
// handlers, normally the global deferred event queue on the main thread.
// Every list change happens under the global event lock, which is never held
// while a handler runs. A post made on the host's audio thread (inside an
// MAudioThreadScope) never takes that lock: its record goes into a fixed
// lock-free queue, which every holder of the lock that reads or drains
// queues first moves onto the events' queues in posting order; a full queue
// drops the post and counts it.
//
// Most events of a GUI never get a handler: an event without one is a single
// null pointer beside its vtable, its lists are made on the first AddHandler,
// and firing, posting or destroying it takes no lock.
//
// The bookkeeping lives once in MEventBase over type-erased records; MEvent
// only adds the typed front end, so the many event types of the GUI share one
// compiled implementation.
//
// Dispatch rules: handlers added during a dispatch are called by the same
// Fire; handlers removed during a dispatch (their target destroyed by an
// earlier handler, or a handler removing itself) are not called any more; an
// event destroyed by one of its own handlers ends the dispatch without being
// touched again. A target must not be destroyed on another thread while one
// of its handlers runs. A Fire on the audio thread takes its handlers at
// once, so there a target must not be destroyed, nor a handler removed,
// while the Fire runs.

class MEventBase;
class MEventProcessor;

class MSynchronizer;

// Scoped hold of the global event lock, taken (without a time limit) through
// the replaceable event-lock pointer, read afresh by every guard. The guard
// unlocks the lock it took, even if the pointer changed meanwhile.
class MEventLock {
public:
    MEventLock();
    ~MEventLock();
    MEventLock(const MEventLock&) = delete;
    MEventLock& operator=(const MEventLock&) = delete;

private:
    MSynchronizer* fLock;
};

// Records of one width in posting order: handler records, queued parameter
// records, the pending calls of a processor. Taking the oldest is cheap (a
// head index moves), since processors and queues are drained from the front.
// Records move as bytes, like every list's elements. Used under the global
// event lock only.
class MEventRecordArray : private MArrayBase {
public:
    explicit constexpr MEventRecordArray(int32_t width) noexcept : fWidth(width) {}
    ~MEventRecordArray() { FreeStorage(); }

    int32_t GetCount() const noexcept { return fCount - fHead; }
    void* At(int32_t index) const noexcept { return SlotAt(static_cast<size_t>(fWidth), fHead + index); }
    // A new raw slot at the end; the caller fills it.
    void* Append()
    {
        if (fCount < fCapacity) // the usual case once the block has grown
            return SlotAt(static_cast<size_t>(fWidth), fCount++);
        return AppendGrowing();
    }
    // Drops the slot at index (the caller has released it).
    void RemoveAt(int32_t index) noexcept
    {
        if (index != 0) {
            RemoveInside(index);
            return;
        }
        ++fHead; // the oldest: queues and processors are drained from the front
        Reset();
    }
    // Keeps the slots for which keep(slot) is true, in order.
    template <class Keep>
    void Retain(Keep keep)
    {
        int32_t kept = 0;
        for (int32_t i = 0; i < GetCount(); ++i) {
            if (keep(At(i))) {
                if (kept != i)
                    __builtin_memcpy(At(kept), At(i), static_cast<size_t>(fWidth));
                ++kept;
            }
        }
        fCount = fHead + kept;
        Reset();
    }
    // No slots, no storage.
    void Free() noexcept
    {
        FreeStorage();
        fCount = fHead = 0;
    }

private:
    void* AppendGrowing();
    void RemoveInside(int32_t index) noexcept;
    void Reset() noexcept
    {
        if (fHead == fCount)
            fHead = fCount = 0;
    }

    int32_t fWidth;
    int32_t fHead = 0; // slots before it were taken from the front
};

// Every object that has handlers in events. It knows those events, so that
// its death removes its handlers from all of them. The list changes only with
// the handlers (AddHandler, RemoveTarget, an event's death), which keeps it
// exact: an event is listed once exactly while it holds a handler of ours.
// The list's block is made with the first handler and kept until the target
// dies, so a target that never had one dies without taking the lock.
class MEventTarget : public MObject {
public:
    MEventTarget() = default;
    // A copy has no handlers of its own yet.
    MEventTarget(const MEventTarget&) : MObject() {}
    MEventTarget& operator=(const MEventTarget&) { return *this; }
    ~MEventTarget() override;

    // How many events this target has handlers in.
    int32_t GetEventCount() const;

private:
    friend class MEventBase;
    struct EventList;
    // Lists the event once, however many handlers the target has in it.
    void AddEventLocked(MEventBase* event);
    // Forgets the first listing of the event, if any.
    void RemoveEventLocked(MEventBase* event) noexcept;

    std::atomic<EventList*> fEventList{nullptr};
};

// The first field of every parameter record: the processor that delivered a
// posted call, or null for a call fired at once.
struct MEventParams {
    MEventProcessor* processor = nullptr;
};

// The notification record: who sent it.
struct MOnNotifyParams : MEventParams {
    MOnNotifyParams() = default;
    MOnNotifyParams(MEventProcessor* deliveredBy, void* from) : sender(from) { processor = deliveredBy; }
    void* sender = nullptr;
};

// A notification about one item (an index, a pointer, a point).
template <class T>
struct MOnItemParams : MEventParams {
    MOnItemParams() = default;
    MOnItemParams(MEventProcessor* deliveredBy, void* from, const T& what) : sender(from), item(what)
    {
        processor = deliveredBy;
    }
    void* sender = nullptr;
    T item{};
};

// The handler policy of nearly every event: no data beside the method. A
// policy may add fields, and the two operations below: Accepts (the handler
// wants this record; posts without any accepting handler queue nothing) and
// Prepare (fills the record before this handler is called).
struct MHandlerNoAdditionals {
    template <class P>
    static constexpr bool Accepts(const P&) { return true; }
    template <class P>
    static constexpr void Prepare(P&) {}
};

// The part of a handler record that every event shares.
struct MHandlerCore {
    // The bytes of a member function pointer of the target's class (both of
    // its words, so virtual methods and secondary bases work); the invoker
    // knows the class and calls through it.
    using Invoker = void (*)(MEventTarget* target, const void* method, void* params);
    static constexpr size_t kMethodSize = sizeof(void (MEventTarget::*)());

    MEventTarget* target; // null marks a handler removed during a dispatch
    alignas(void*) unsigned char method[kMethodSize];
    Invoker invoker;
};

// A handler record: the target, its method and the policy's data.
template <class P, class Target, class H>
struct MHandler {
    MHandlerCore core;
    [[no_unique_address]] H additionals;
};

// What MEventBase needs to know of one event type's records.
struct MEventRecordOps {
    int32_t handlerSize;
    int32_t paramsSize;
    void (*copyParams)(void* destination, const void* source);
    void (*destroyParams)(void* params);
    MEventParams* (*asParams)(void* params);
    bool (*accepts)(const void* handler, const void* params); // null: always
    void (*prepare)(const void* handler, void* params);       // null: nothing
};

// The common base of all events: handler list, queue of posted records and
// the dispatch bookkeeping, all in a state block made under the global event
// lock by the first AddHandler and kept until the event dies. An event is
// itself a target, so one event's method (Forward) can listen to another
// event.
class MEventBase : public MEventTarget {
public:
    static constexpr int32_t kMaxHandlerSize = 128;
    static constexpr int32_t kMaxParamsSize = 256;

    MEventBase() noexcept = default;
    MEventBase(const MEventBase&) = delete;
    MEventBase& operator=(const MEventBase&) = delete;
    ~MEventBase() override;

    // Calls the oldest queued call's handlers (whichever processor it waits
    // on, and takes it off that processor).
    virtual void ProcessQueued();
    // Drops every queued call of this event.
    virtual void ClearQueue();
    // Removes every handler of the target, keeping the others in order.
    virtual void RemoveTarget(MEventTarget* target);

    // Drops the queued calls whose record matches (match runs under the
    // global event lock and must not touch events), each with its entry on
    // its processor; the other calls keep their order.
    void DropQueuedWhere(bool (*match)(const void* params, const void* context), const void* context);

    // Handlers still registered (removed ones excluded). Takes no lock, so
    // the audio thread may ask.
    int32_t GetHandlerCount() const;
    // Calls waiting to be processed.
    int32_t GetQueuedCount() const;
    // The last processor posted to (null before the first post).
    MEventProcessor* GetProcessor() const;

protected:
    // record: an MHandler of the event type that ops describes (its core
    // first); every call passes the same ops.
    void AddHandlerRecord(const MHandlerCore* record, const MEventRecordOps& ops);
    // Whether a handler still registered passes match(record, context), which
    // runs under the global event lock and must not touch events.
    bool HasHandlerWhere(bool (*match)(const void* handler, const void* context), const void* context) const;
    bool DispatchNow(void* params);
    bool PostRecord(MEventProcessor* processor, const void* params, bool onlyWhenIdle);

private:
    friend class MEventProcessor;
    friend class MEventTarget;
    struct DispatchFrame;
    struct State;

    // The audio thread's Fire, which never waits for the event lock: with
    // the lock free at one try, the live handlers (up to
    // kAudioThreadHandlers) are copied under that one hold and called
    // without taking it again; with the lock busy, or with more handlers,
    // the call is posted to the global deferred queue and its handlers run
    // on the main thread. True when a handler was called or the call queued.
    static constexpr int32_t kAudioThreadHandlers = 4;
    bool DispatchFromAudioThread(void* params);
    // The audio thread's post: the record into the lock-free queue.
    bool PostFromAudioThread(State& state, MEventProcessor* processor, const void* params, bool onlyWhenIdle);
    // Under the global event lock: moves the audio thread's posts onto their
    // events' queues and processors. Complete waits for posts whose slot is
    // claimed and not yet filled (a few instructions), which the destruction
    // of an event or processor needs, so no record outlives its event.
    static void MoveAudioThreadPostsLocked(bool complete = false);
    static void MoveQueuedAudioThreadPostsLocked(bool complete);
    // Queues a record for the processor: a copy of `params`, or (copy
    // false) the record itself, moved as bytes.
    void AppendQueuedLocked(State& state, MEventProcessor* processor, const void* params, bool copy);

    // Under the global event lock (the store happens under it too).
    State* StateLocked() const noexcept { return fState.load(std::memory_order_relaxed); }
    // Copies a dispatch's first handler into it and registers the dispatch
    // when it will read the event again; false when there is none.
    static bool LinkFrameLocked(State& state, DispatchFrame& frame, bool fixedCount);
    static bool NextHandlerLocked(State& state, DispatchFrame& frame);
    // Copies the next live handler into the frame; true when another live
    // handler follows it (the frame must stay registered).
    static bool CopyNextHandlerLocked(const State& state, DispatchFrame& frame);
    static void UnlinkFrameLocked(State& state, DispatchFrame& frame);
    void RemoveTargetLocked(MEventTarget* target);
    bool TakeQueuedLocked(MEventProcessor* from, void* out);
    void DropQueuedLocked(MEventProcessor* only);
    // These two may find the event destroyed meanwhile: they are static and
    // touch it only after checking the frame under the lock.
    static bool RunDispatch(MEventBase* event, DispatchFrame& frame, void* params);
    static void ProcessTaken(MEventBase* event, DispatchFrame& frame, void* params);

    // Null until the first handler; read without the lock only to skip work.
    std::atomic<State*> fState{nullptr};
};

// A queue of events with pending calls, one entry per call, in posting
// order. It is not a target.
class MEventProcessor : public MObject {
public:
    constexpr MEventProcessor() noexcept = default;
    MEventProcessor(const MEventProcessor&) = delete;
    MEventProcessor& operator=(const MEventProcessor&) = delete;
    // Drops the calls still waiting here, so no event is left pointing at a
    // dead processor.
    ~MEventProcessor() override;

    // Entries come only from posts (MEvent::Post), which queue the record
    // and the entry together; this drops every call of the event waiting
    // here, entries and records.
    void RemoveEvent(MEventBase* event);
    // Runs the waiting calls in posting order until none is left, including
    // calls posted meanwhile. A handler's exception passes out; the calls
    // behind it stay queued.
    void ProcessEvents();
    // Calls waiting here.
    int32_t GetPendingCount() const;

private:
    friend class MEventBase;
    MEventRecordArray fPending{sizeof(MEventBase*)};
};

// The global deferred event queue: the process's one processor, which the
// main thread runs (module tick, modal waits, editor mouse presses).
MEventProcessor* MGetGlobalEventProcessor() noexcept;

// Posts made on the audio thread and dropped because the lock-free queue
// was full (it holds 512 between two drains).
uint32_t MGetDroppedAudioThreadPostCount() noexcept;

// A typed event over parameter record P (derived from MEventParams) and
// handler policy H.
template <class P, class H = MHandlerNoAdditionals>
class MEvent : public MEventBase {
public:
    using Params = P;
    using Handler = MHandler<P, MEventTarget, H>;

    MEvent() noexcept = default;

    // Appends a handler: target's method, called with a pointer to the
    // record. The same method added twice is called twice.
    template <class T, class C, class R>
    void AddHandler(T* target, R (C::*method)(P*), const H& additionals = H())
    {
        R (T::*own)(P*) = method;
        static_assert(sizeof(own) == MHandlerCore::kMethodSize);
        Handler record{{target, {}, &Invoke<T, R>}, additionals};
        __builtin_memcpy(record.core.method, &own, sizeof(own));
        AddHandlerRecord(&record.core, kOps);
    }

    // Calls the handlers at once on this thread, in order; true when any was
    // called. A handler's exception passes out at once. On the audio thread
    // it waits for nothing: when the event lock is busy (or the event has
    // more than four handlers) the call is posted to the global deferred
    // queue instead, and its handlers run later on the main thread.
    bool Fire(P params)
    {
        params.processor = nullptr;
        return DispatchNow(&params);
    }

    // Queues one call on the processor; false (nothing queued) without
    // handlers or without a processor. On the audio thread it waits for
    // nothing and allocates nothing: the record goes through the lock-free
    // queue (false when that is full; the post is dropped and counted).
    bool Post(MEventProcessor* processor, const P& params) { return PostRecord(processor, &params, false); }
    // As Post, but queues nothing when a call of this event already waits;
    // true then too.
    bool PostIfIdle(MEventProcessor* processor, const P& params) { return PostRecord(processor, &params, true); }
    // The names the plug-in side uses for the same two operations.
    bool Call(MEventProcessor* processor, const P& params) { return Post(processor, params); }
    bool CallIfIdle(MEventProcessor* processor, const P& params) { return PostIfIdle(processor, params); }
    // For notifications that come in bursts (panic, set-up, storing): the
    // sender's call is queued unless one already waits, so a burst reaches
    // the main thread once. False without handlers.
    bool PostOnce(MEventProcessor* processor, P params, void* sender)
    {
        params.sender = sender;
        return PostIfIdle(processor, params);
    }

    // Drops the queued calls for which match(record) is true, such as the
    // calls that name an item about to be deleted.
    template <class Match>
    void DropQueuedIf(Match match)
    {
        DropQueuedWhere([](const void* params,
                           const void* context) { return (*static_cast<const Match*>(context))(*static_cast<const P*>(params)); },
                        &match);
    }

    // As a handler of another event: passes a call on, queued to the same
    // processor when it was queued, at once when it was fired.
    bool Forward(P* params)
    {
        if (params->processor)
            return Post(params->processor, *params);
        return Fire(*params);
    }

private:
    static_assert(sizeof(Handler) <= kMaxHandlerSize && std::is_trivially_copyable_v<Handler> &&
                      std::is_standard_layout_v<Handler>,
                  "handler records are copied as bytes and begin with their core");
    static_assert(sizeof(P) <= kMaxParamsSize && alignof(P) <= alignof(std::max_align_t),
                  "parameter record too large");

    template <class T, class R>
    static void Invoke(MEventTarget* target, const void* method, void* params)
    {
        R (T::*own)(P*);
        __builtin_memcpy(&own, method, sizeof(own));
        (static_cast<T*>(target)->*own)(static_cast<P*>(params));
    }
    static void CopyParams(void* destination, const void* source)
    {
        new (destination) P(*static_cast<const P*>(source));
    }
    static void DestroyParams(void* params) { static_cast<P*>(params)->~P(); }
    static MEventParams* AsParams(void* params) { return static_cast<P*>(params); }
    static bool Accepts(const void* handler, const void* params)
    {
        return static_cast<const Handler*>(handler)->additionals.Accepts(*static_cast<const P*>(params));
    }
    static void Prepare(const void* handler, void* params)
    {
        static_cast<const Handler*>(handler)->additionals.Prepare(*static_cast<P*>(params));
    }

    static constexpr bool kPlainPolicy = std::is_same_v<H, MHandlerNoAdditionals>;
    static inline const MEventRecordOps kOps = {
        static_cast<int32_t>(sizeof(Handler)),
        static_cast<int32_t>(sizeof(P)),
        &CopyParams,
        &DestroyParams,
        &AsParams,
        kPlainPolicy ? nullptr : &Accepts,
        kPlainPolicy ? nullptr : &Prepare,
    };
};

using MOnNotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;
template <class T>
using MOnItemEvent = MEvent<MOnItemParams<T>, MHandlerNoAdditionals>;
