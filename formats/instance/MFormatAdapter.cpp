// The adapter base: ownership, gestures, transport, kept changes and the
// state chunk. CountDownGestures, HandTransport, MarkTransport, the block
// hold and OpenGesture (on the audio thread) run on the host's audio thread:
// they never wait for a lock and never allocate (the room they use is made
// on the main thread).
#include "formats/instance/MFormatAdapter.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <utility>

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "io/MMemoryStream.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MProductDescription.h"

MFormatAdapter::MFormatAdapter(MPluginInstance instance)
{
    fGestures.touched.reserve(kGestureRoom);
    fKeptEvents.reserve(kKeptEventRoom);
    TakeInstance(std::move(instance));
}

MFormatAdapter::~MFormatAdapter()
{
    // An adapter that did not release its plug-in object: the object must
    // not reach this adapter's callbacks while it goes.
    if (fPlugin != nullptr)
        fPlugin->SetAdapter(nullptr);
    ReleasePlugin("MFormatAdapter::~MFormatAdapter");
}

void MFormatAdapter::TakeInstance(MPluginInstance instance) noexcept
{
    fInstance = std::move(instance);
    fPlugin = fInstance.Get();
}

void MFormatAdapter::LinkPlugin(const char* formatName)
{
    fPlugin->fFormatName = formatName;
    fPlugin->SetAdapter(this);
}

const MProductDescription& MFormatAdapter::Product() const noexcept
{
    static constexpr MProductDescription kNone;
    if (fPlugin != nullptr && fPlugin->fProduct != nullptr)
        return *fPlugin->fProduct;
    const MProductDescription* installed = GetProductDescription();
    return installed != nullptr ? *installed : kNone;
}

MSendingAutomationScope MFormatAdapter::SendingAutomation() const noexcept
{
    return MSendingAutomationScope(fPlugin->fSendingAutomation);
}

void MFormatAdapter::ReleasePlugin(const char* destructorName) noexcept
{
    fPlugin = nullptr;
    fInstance.Release(destructorName);
}

// --- Automation to the host ----------------------------------------------------------

void MFormatAdapter::SendAutomation(int32_t index, double value)
{
    if (fPlugin == nullptr || index < 0 || index >= fPlugin->GetParameterCount())
        return;
    const MSendingAutomationScope sending = SendingAutomation();
    MEntryPoint("MFormatAdapter::SendAutomation", [&] {
        if (HasEditGestures())
            OpenGesture(index);
        SendValue(index, value);
    });
}

void MFormatAdapter::SendAllAutomation()
{
    if (fPlugin == nullptr)
        return;
    const MSendingAutomationScope sending = SendingAutomation();
    MEntryPoint("MFormatAdapter::SendAllAutomation", [&] {
        const int32_t count = fPlugin->GetParameterCount();
        for (int32_t index = 0; index < count; ++index)
            SendValue(index, fPlugin->GetParameter(index));
        EndAllGestures();
    });
}

// --- Edit gestures -------------------------------------------------------------------

void MFormatAdapter::OpenGesture(int32_t index)
{
    const bool audioThread = MIsAudioThread();
    MHeldLock lock(fGestures.lock, audioThread ? MSynchronizer::kTryOnce : MSynchronizer::kWaitForever);
    if (!lock.IsHeld()) {
        fGestures.requests.Push(index); // a full queue drops and counts
        return;
    }
    OpenRequestedGesturesLocked(audioThread);
    OpenGestureLocked(index, audioThread);
}

void MFormatAdapter::OpenGestureLocked(int32_t index, bool fixedRoom)
{
    const int32_t second = int32_t(fPlugin->fHostSampleRate);
    std::vector<MTouchedParameter>& touched = fGestures.touched;
    for (MTouchedParameter& entry : touched) {
        if (entry.index == index) {
            entry.countdown = second;
            return;
        }
    }
    if (fixedRoom && touched.size() == touched.capacity()) {
        fGestures.unopened.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    touched.push_back(MTouchedParameter{index, second});
    BeginGesture(index);
}

void MFormatAdapter::OpenRequestedGesturesLocked(bool fixedRoom)
{
    int32_t index;
    while (fGestures.requests.Pop(index))
        MEntryPoint("MFormatAdapter::OpenGesture", [&] { OpenGestureLocked(index, fixedRoom); });
}

void MFormatAdapter::CountDownGestures(int32_t samples) noexcept
{
    fUncountedSamples = std::min(fUncountedSamples + std::max(samples, int32_t(0)), int32_t(1) << 30);
    MHeldLock lock(fGestures.lock, MSynchronizer::kTryOnce);
    if (!lock.IsHeld())
        return;
    OpenRequestedGesturesLocked(true);
    const int32_t elapsed = std::exchange(fUncountedSamples, 0);
    std::vector<MTouchedParameter>& touched = fGestures.touched;
    size_t kept = 0;
    for (size_t i = 0; i < touched.size(); ++i) {
        MTouchedParameter entry = touched[i];
        entry.countdown -= elapsed;
        if (entry.countdown > 0) {
            touched[kept++] = entry;
            continue;
        }
        // The entry leaves the list whatever the host answers.
        MEntryPoint("MFormatAdapter::CountDownGestures", [&] { EndGesture(entry.index); });
    }
    touched.resize(kept);
}

void MFormatAdapter::EndAllGestures()
{
    MLockGuard lock(fGestures.lock);
    OpenRequestedGesturesLocked(false);
    for (const MTouchedParameter& entry : fGestures.touched)
        EndGesture(entry.index);
    fGestures.touched.clear();
}

int32_t MFormatAdapter::GetTouchedCount()
{
    MLockGuard lock(fGestures.lock);
    OpenRequestedGesturesLocked(false);
    return int32_t(fGestures.touched.size());
}

// --- Transport ---------------------------------------------------------------------------

void MFormatAdapter::HandTransport(const MHostTransport& host, int32_t samples) noexcept
{
    if (!fPlugin->fAdvanceMusicalPosition) {
        fPlugin->MarkTransportUpdated();
        return;
    }
    fPlugin->SetBlockTransport(fTransport.Follow(host, samples, fPlugin->fHostSampleRate));
}

void MFormatAdapter::MarkTransport() noexcept
{
    fPlugin->MarkTransportUpdated();
}

// --- Kept changes and events ---------------------------------------------------------------

void MFormatAdapter::ApplyChange(uint32_t id, int32_t sampleOffset, double value)
{
    if (fPlugin->fSendingAutomation < 1)
        fPlugin->ScheduleParameterChange(sampleOffset, int32_t(id), value);
}

void MFormatAdapter::ReserveKeptChanges(size_t ids)
{
    fKeptChanges.clear();
    fKeptChanges.reserve(ids);
}

void MFormatAdapter::ForgetKept() noexcept
{
    fKeptChanges.clear();
    fKeptEvents.clear();
    if (fOpenKeptNoteCount > 0)
        std::memset(fOpenKeptNotes, 0, sizeof fOpenKeptNotes);
    fOpenKeptNoteCount = 0;
}

void MFormatAdapter::KeepChange(uint32_t id, double value) noexcept
{
    const size_t eventsBefore = fKeptEvents.size();
    const auto kept = std::find_if(fKeptChanges.begin(), fKeptChanges.end(),
                                   [id](const MKeptChange& change) { return change.id == id; });
    if (kept != fKeptChanges.end() && kept->eventsBefore == eventsBefore) {
        kept->value = value;
    } else if (kept != fKeptChanges.end()) {
        // An event was kept since: the change moves behind it, and behind
        // every other kept change, which all came earlier.
        std::rotate(kept, kept + 1, fKeptChanges.end());
        fKeptChanges.back() = MKeptChange{id, value, eventsBefore};
    } else if (fKeptChanges.size() < fKeptChanges.capacity()) {
        fKeptChanges.push_back(MKeptChange{id, value, eventsBefore});
    } else {
        fDroppedKept.fetch_add(1, std::memory_order_relaxed);
    }
}

void MFormatAdapter::KeepEvent(const MMIDIEvent& event) noexcept
{
    const uint8_t kind = event.status & 0xf0;
    const bool on = kind == 0x90 && (event.data2 & 127) != 0;
    const bool off = kind == 0x80 || (kind == 0x90 && !on);
    uint16_t& open = fOpenKeptNotes[event.status & 15][event.data1 & 127];
    if (off && open > 0) {
        --open;
        --fOpenKeptNoteCount;
        fKeptEvents.push_back(event);
        return;
    }
    // The room left holds the note-offs of the kept note-ons first.
    const size_t needed = on ? 2 : 1;
    if (fKeptEvents.size() + fOpenKeptNoteCount + needed > fKeptEvents.capacity()) {
        fDroppedKept.fetch_add(1, std::memory_order_relaxed);
        return;
    }
    fKeptEvents.push_back(event);
    if (on) {
        ++open;
        ++fOpenKeptNoteCount;
    }
}

// The block holds the set-up lock, so only a short main-thread step can hold
// the processing lock (a special parameter set from the editor, a delay
// reserved for an analysis, a randomisation), and what a change or an event
// reaches is that step's to change meanwhile: both wait for the next block.
// Whatever earlier tries kept goes first, so nothing overtakes it.
void MFormatAdapter::PlayChange(uint32_t id, int32_t sampleOffset, double value) noexcept
{
    MHeldLock processing(fPlugin->GetProcessingLock(), MSynchronizer::kTryOnce);
    if (!processing.IsHeld()) {
        KeepChange(id, value);
        return;
    }
    PlayKeptLocked();
    MEntryPoint("MFormatAdapter::ApplyChange", [&] { ApplyChange(id, sampleOffset, value); });
}

void MFormatAdapter::PlayEvent(const MMIDIEvent& event) noexcept
{
    MHeldLock processing(fPlugin->GetProcessingLock(), MSynchronizer::kTryOnce);
    if (!processing.IsHeld()) {
        KeepEvent(event);
        return;
    }
    PlayKeptLocked();
    fPlugin->ScheduleMIDIEvent(event.sampleOffset, event);
}

// Kept changes and events in the order they came, at the block's start.
// While the processing lock is busy they all stay kept.
void MFormatAdapter::PlayKept() noexcept
{
    if (fKeptChanges.empty() && fKeptEvents.empty())
        return;
    MHeldLock processing(fPlugin->GetProcessingLock(), MSynchronizer::kTryOnce);
    if (processing.IsHeld())
        PlayKeptLocked();
}

void MFormatAdapter::PlayKeptLocked() noexcept
{
    size_t next = 0;
    for (size_t played = 0;; ++played) {
        for (; next < fKeptChanges.size() && fKeptChanges[next].eventsBefore == played; ++next) {
            const MKeptChange& change = fKeptChanges[next];
            MEntryPoint("MFormatAdapter::ApplyChange", [&] { ApplyChange(change.id, 0, change.value); });
        }
        if (played == fKeptEvents.size())
            break;
        fPlugin->ScheduleMIDIEvent(0, fKeptEvents[played]);
    }
    ForgetKept();
}

MFormatAdapter::MBlockSetup::MBlockSetup(MFormatAdapter& adapter) noexcept
    : fAdapter(adapter), fHold(adapter.fPlugin->GetSetupLock(), MSynchronizer::kTryOnce)
{
    if (fHold.IsHeld())
        fAdapter.PlayKept();
}

void MFormatAdapter::MBlockSetup::Change(uint32_t id, int32_t sampleOffset, double value) noexcept
{
    if (fHold.IsHeld())
        fAdapter.PlayChange(id, sampleOffset, value);
    else
        fAdapter.KeepChange(id, value);
}

void MFormatAdapter::MBlockSetup::Event(const MMIDIEvent& event) noexcept
{
    if (fHold.IsHeld())
        fAdapter.PlayEvent(event);
    else
        fAdapter.KeepEvent(event);
}

void MFormatAdapter::MBlockSetup::Event(uint32_t sampleOffset, const uint8_t bytes[4]) noexcept
{
    MMIDIEvent event;
    event.status = bytes[0];
    event.data1 = bytes[1];
    event.data2 = bytes[2];
    event.data3 = bytes[3];
    event.sampleOffset = int32_t(std::min<uint32_t>(sampleOffset, 0x7fffffff));
    Event(event);
}

// --- State chunk -----------------------------------------------------------------------------

// The host's main thread, while our message thread may run the deferred
// work that reads and changes the same settings: under the GUI lock.

namespace {

MString StateNotSavedMessage(const MString& reason, bool earlierKept)
{
    MString text = MStringFormatter::Format(
        MTranslateMessage(MString("The settings could not be saved in the host's project: {0}")), reason);
    if (earlierKept)
        text += MString(" ") + MTranslateMessage(MString("The host keeps them as they were last saved or loaded."));
    return text;
}

} // namespace

MBuffer MFormatAdapter::WriteState() const
{
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    MString failure;
    std::exception_ptr thrown;
    try {
        MMemoryStream written;
        fPlugin->SaveStateChunk(written);
        if (written.GetSize() <= 0)
            MThrowUntranslated("The state is empty.");
        written.Compact();
        fSavedState = written.GetBuffer();
        fPlugin->ForgetToldMessages();
        return fSavedState;
    } catch (const MException& exception) {
        failure = exception.GetMessage();
        thrown = std::current_exception();
    } catch (const std::bad_alloc&) {
        failure = MOutOfMemoryMessage();
        thrown = std::current_exception();
    }
    // A host that stored nothing, or a state its reader refuses, would
    // reopen the project without the user's work: it gets the last whole
    // state, and the user hears why the newest is not in it.
    const bool kept = fSavedState.GetSize() > 0;
    fPlugin->TellUserLater(StateNotSavedMessage(failure, kept));
    if (!kept)
        std::rethrow_exception(thrown);
    return fSavedState;
}

void MFormatAdapter::WriteState(MMemoryStream& stream) const
{
    // The handle shares its count with the kept state: it goes under the lock.
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    const MBuffer state = WriteState();
    stream.Write(state.GetBytes(), state.GetSize());
}

bool MFormatAdapter::ReadState(const void* bytes, int64_t size)
{
    if (bytes == nullptr || size <= 0)
        return false;
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    if (!fPlugin->LoadStateChunk(bytes, size))
        return false;
    // What the host restored is the state to fall back on until one is
    // written (the plug-in took no more than a chunk may hold).
    fSavedState.CopyFrom(bytes, int32_t(size));
    return true;
}
