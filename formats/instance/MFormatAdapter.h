#pragma once
// What every host format adapter shares, written once: the plug-in object it
// owns with its instance count, the sending-automation scope, the edit
// gestures and their countdown, the transport handed to the plug-in object,
// the changes and events that a busy set-up keeps for the next block, and
// the state chunk. An adapter derives from its SDK's classes and from this
// one, and translates only what its format does differently.

#include <atomic>
#include <cstdint>
#include <vector>

#include "core/MAudioThread.h"
#include "core/MBuffer.h"
#include "core/MBoundedQueue.h"
#include "core/MSynchronizer.h"
#include "dsp/MMIDIState.h"
#include "formats/instance/MFormatTransport.h"
#include "plugin/MAudioPluginAdapter.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MSendingAutomationScope.h"

class MAudioPlugin;
class MMemoryStream;
struct MProductDescription;

class MFormatAdapter : public MAudioPluginAdapter {
public:
    // Events a busy set-up or processing lock keeps, at the most; changes are
    // kept one per id. A kept note-on keeps room for its note-off besides.
    static constexpr size_t kKeptEventRoom = 1024;
    // Gestures open at once before the list grows.
    static constexpr size_t kGestureRoom = 256;
    // MIDI events that wait between the host and a block, each way, in every
    // format: the room is made with the adapter; beyond it events are dropped
    // (and counted), never stored in new memory.
    static constexpr size_t kMIDIRoom = 2048;

    // The plug-in object; null for an adapter whose creation failed.
    MAudioPlugin* GetPlugin() const noexcept { return fPlugin; }
    // Parameters inside an open edit gesture.
    int32_t GetTouchedCount();
    // Gestures the audio thread could neither open nor leave for later.
    uint32_t GetUnopenedGestureCount() const noexcept
    {
        return fGestures.unopened.load(std::memory_order_relaxed) + fGestures.requests.GetDroppedCount();
    }
    int32_t GetKeptChangeCount() const noexcept { return int32_t(fKeptChanges.size()); }
    int32_t GetKeptEventCount() const noexcept { return int32_t(fKeptEvents.size()); }
    // Changes and events a busy set-up or processing lock could not keep for
    // want of room, since the adapter was made (any thread may read it).
    uint32_t GetDroppedKeptCount() const noexcept { return fDroppedKept.load(std::memory_order_relaxed); }

    // The plug-in's automation to the host, the same in every format: while
    // the sending-automation count is raised, a parameter the host knows has
    // its gesture opened (or kept open) and its value sent. A failure of the
    // host's call ends the send, never the caller.
    void SendAutomation(int32_t index, double value) override;
    // Every parameter's value, then the end of every open gesture.
    void SendAllAutomation() override;

protected:
    // Takes over the plug-in object with its instance count (none: an
    // adapter that makes its own, or whose creation failed).
    explicit MFormatAdapter(MPluginInstance instance = {});
    ~MFormatAdapter();
    MFormatAdapter(const MFormatAdapter&) = delete;
    MFormatAdapter& operator=(const MFormatAdapter&) = delete;

    // --- The plug-in object and its count ------------------------------------

    void TakeInstance(MPluginInstance instance) noexcept;
    // Tells the plug-in object its format name and links it to this adapter.
    void LinkPlugin(const char* formatName);
    // The product's identity, the codes a format registers the plug-in
    // under: the one the plug-in object was made with, else the installed
    // one; empty (no names, codes 0) without either.
    const MProductDescription& Product() const noexcept;
    // Deletes the plug-in object, then gives the count back; each adapter's
    // destructor calls it while its own members still stand. A failure is
    // reported under the destructor's name.
    void ReleasePlugin(const char* destructorName) noexcept;

    // The sending-automation count of the plug-in object, raised for the
    // caller's scope.
    MSendingAutomationScope SendingAutomation() const noexcept;

    // The format's host call that tells one parameter's value.
    virtual void SendValue(int32_t index, double value) = 0;

    // --- Edit gestures --------------------------------------------------------
    // A parameter's gesture opens at its first change sent to the host and
    // ends after a second's worth of samples without another. The formats
    // differ only in the host calls that begin and end one, made while the
    // gesture lock is held; a format without gestures opens none.

    virtual bool HasEditGestures() const noexcept { return true; }
    virtual void BeginGesture(int32_t /*index*/) {}
    virtual void EndGesture(int32_t /*index*/) {}
    // Any thread: opens the parameter's gesture, or lets its second start
    // again. Another thread waits for the gesture lock; the audio thread only
    // tries it and, while it is busy, leaves the request in a lock-free queue
    // for the next holder (its next block at the latest). The audio thread
    // never grows the list: beyond its room a gesture is not opened (the
    // value is still sent), and counted.
    void OpenGesture(int32_t index);
    // Audio thread: counts the block's samples down and ends the gestures
    // whose second ran out. Only tries the gesture lock: while automation
    // sent on another thread holds it, the samples count toward the next
    // block. A host call that fails still ends its gesture.
    void CountDownGestures(int32_t samples) noexcept;
    // Ends every open gesture (waiting for the gesture lock).
    void EndAllGestures();

    // --- Transport ---------------------------------------------------------------

    // Audio thread: the block's transport from the host's record, handed to
    // the plug-in object in one call, while it advances its musical position
    // itself; otherwise only the mark that a block came.
    void HandTransport(const MHostTransport& host, int32_t samples) noexcept;
    // The host gave no transport at all: only the mark.
    void MarkTransport() noexcept;
    // A host's activation: the running position starts again from 0.
    void RestartTransport() noexcept { fTransport.Restart(); }

    // --- The block's hold on the set-up lock ------------------------------------

    class MBlockSetup;
    // What a kept or held change does (audio thread, with the plug-in's
    // locks held): by default a timed parameter change, ignored while the
    // plug-in object sends automation. Formats with ids beyond the plug-in's
    // parameters map them here.
    virtual void ApplyChange(uint32_t id, int32_t sampleOffset, double value);
    // Makes room for one kept change per id (main thread).
    void ReserveKeptChanges(size_t ids);
    void ForgetKept() noexcept;

    // --- State chunk -------------------------------------------------------------------

    // The plug-in's state chunk for the host: a handle that shares it with
    // what the adapter keeps, to be copied and let go under the GUI lock. A
    // state the plug-in cannot write whole (past what a chunk may hold, or
    // for want of memory) is told to the user, and the host gets the last
    // state written or read whole instead, which restores; without one the
    // failure passes on.
    MBuffer WriteState() const;
    // Appends WriteState's bytes to the stream.
    void WriteState(MMemoryStream& stream) const;
    // False, and the state untouched, for no bytes, more than a chunk may
    // hold (nothing of them read) or bytes that hold no state the plug-in
    // takes. The bytes are read where they are.
    bool ReadState(const void* bytes, int64_t size);

    MAudioPlugin* fPlugin = nullptr;

private:
    struct MTouchedParameter {
        int32_t index;
        int32_t countdown;  // samples left
    };
    // The open gestures, reached only under their lock, and the openings
    // the audio thread left while it was busy.
    struct MGestures {
        MLock lock;
        std::vector<MTouchedParameter> touched;
        MBoundedQueueT<int32_t> requests{kGestureRoom};
        std::atomic<uint32_t> unopened{0};
    };
    struct MKeptChange {
        uint32_t id;
        double value;
        // The kept events it came after: it plays after them.
        size_t eventsBefore;
    };

    // With the gesture lock held: opens or restarts one gesture; within
    // the list's room only when fixedRoom.
    void OpenGestureLocked(int32_t index, bool fixedRoom);
    // With the gesture lock held: the openings left in the queue.
    void OpenRequestedGesturesLocked(bool fixedRoom);
    // A change replaces its id's kept value, which no longer plays, and
    // plays after the events kept so far. Room for every id the host knows
    // was made; an id beyond it is dropped and counted.
    void KeepChange(uint32_t id, double value) noexcept;
    // An event is kept in order. A note-off whose note-on is kept always
    // finds room: a note-on is kept only while room for its note-off is
    // left besides. Beyond the room an event is dropped and counted.
    void KeepEvent(const MMIDIEvent& event) noexcept;
    // With the set-up lock held: a change or an event now (an event at its
    // offset), after what is kept; kept while the processing lock is busy.
    void PlayChange(uint32_t id, int32_t sampleOffset, double value) noexcept;
    void PlayEvent(const MMIDIEvent& event) noexcept;
    void PlayKept() noexcept;
    // With the set-up and processing locks held.
    void PlayKeptLocked() noexcept;

    MPluginInstance fInstance;
    // The last state written or read whole, under the GUI lock.
    mutable MBuffer fSavedState;
    MGestures fGestures;
    // Samples played since the countdown last ran (audio thread only).
    int32_t fUncountedSamples = 0;
    MTransportFollower fTransport;
    // What blocks that met a busy set-up kept (audio thread only; room is
    // made on the main thread), the changes in the order they play.
    std::vector<MKeptChange> fKeptChanges;
    std::vector<MMIDIEvent> fKeptEvents;
    // Kept note-ons whose note-off was not kept yet, per channel and note,
    // and in all.
    uint16_t fOpenKeptNotes[16][128] = {};
    size_t fOpenKeptNoteCount = 0;
    std::atomic<uint32_t> fDroppedKept{0};
};

// A block's hold on the plug-in object's set-up lock (audio thread), which
// also marks the calling thread as the audio thread for the block. It is
// taken when it is free at the block's start (one try, never waiting) and
// held for the whole block: the lock is re-entrant, so the plug-in's own
// processing takes it again, and what the block schedules never meets a
// set-up begun halfway, to be played a block late after newer changes.
// While it is held, what earlier blocks kept comes first; a busy set-up
// makes the block keep its changes and events for the next one.
class MFormatAdapter::MBlockSetup {
public:
    explicit MBlockSetup(MFormatAdapter& adapter) noexcept;
    MBlockSetup(const MBlockSetup&) = delete;
    MBlockSetup& operator=(const MBlockSetup&) = delete;

    bool IsHeld() const noexcept { return fHold.IsHeld(); }
    // A host's parameter change: applied now at its offset, or kept (the
    // latest value per id) for the start of the next block.
    void Change(uint32_t id, int32_t sampleOffset, double value) noexcept;
    // A host's MIDI event: scheduled now at its offset, or kept (in order)
    // while the set-up or the processing lock is busy.
    void Event(const MMIDIEvent& event) noexcept;
    // The same from a host's offset and four bytes.
    void Event(uint32_t sampleOffset, const uint8_t bytes[4]) noexcept;

private:
    // Declared first: the whole block runs as the audio thread.
    MAudioThreadScope fAudioThread;
    MFormatAdapter& fAdapter;
    MHeldLock fHold;
};
