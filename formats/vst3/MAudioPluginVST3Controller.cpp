// The edit-controller side of the VST3 adapter: the parameters the host
// sees, value texts, MIDI mapping, automation and latency reports back to
// the host, MIDI output, and the editor view.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/MException.h"
#include "formats/vst3/MAudioPluginVST3Adapter.h"

#include "core/MGUIDriver.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginCodes.h"

using namespace Vst3;

namespace {

// Converts one MString character to one UTF-16 unit at a time, so the result has one unit per
// character.
std::u16string ToUTF16(const MString& text)
{
    std::u16string result;
    result.reserve(size_t(text.GetLength()));
    for (int32_t i = 0; i < text.GetLength(); ++i)
        result += text.GetChar(i);
    return result;
}

// std::to_string yields only ASCII digits and a leading '-' for negatives, so widening each byte
// keeps the text: 12 becomes u"12". The controller titles are built with this.
std::u16string DecimalUTF16(int32_t value)
{
    std::u16string result;
    for (char digit : std::to_string(value))
        result += char16_t(digit);
    return result;
}

// Zeroing the whole record first leaves every field not set here empty, so no stack bytes reach
// the host. Every parameter is placed in the root unit.
ParameterInfo MakeParameterInfo(ParamID id, const std::u16string& title, int32_t stepCount, double defaultValue,
                                int32_t flags)
{
    ParameterInfo info;
    std::memset(&info, 0, sizeof(info));
    info.id = id;
    CopyString16(info.title, 128, title);
    info.stepCount = stepCount;
    info.defaultNormalizedValue = defaultValue;
    info.unitId = kRootUnitId;
    info.flags = flags;
    return info;
}

}  // namespace

// Rebuilds the list the host sees in a fixed order. The plug-in's parameters come first under ids
// 0 to count-1, then bypass, then kControllerCount controller parameters. The values are then
// loaded from the plug-in.
void MAudioPluginVST3Adapter::BuildParameters()
{
    parameters.RemoveAll();
    // The plug-in's parameters are capped at kControllerBaseID so their ids never reach the
    // controller range. If the plug-in has more parameters than that, the extra ones are not
    // listed.
    const int32_t count = std::min(fPlugin->GetParameterCount(), int32_t(kControllerBaseID));
    for (int32_t id = 0; id < count; ++id) {
        // An on/off parameter gets stepCount 1, which is two states in VST3 terms. Every other
        // parameter gets 0, which the host treats as continuous.
        parameters.Add(MakeParameterInfo(ParamID(id), ToUTF16(fPlugin->GetParameterID(id)),
                                         fPlugin->GetParameterType(id) == MParameterKind::kOnOff ? 1 : 0,
                                         float(fPlugin->GetParameterDefaultValue(id)), ParameterInfo::kCanAutomate));
    }
    // kIsBypass marks this entry as the host's bypass switch. It has two states and starts off.
    parameters.Add(MakeParameterInfo(kBypassID, u"Bypass", 1, 0.0,
                                     ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass));
    for (int32_t c = 0; c < kControllerCount; ++c) {
        // Controller c is titled from c + 1, so id kControllerBaseID is "Controller 1". These
        // entries carry no flags, so they are not marked automatable.
        parameters.Add(MakeParameterInfo(kControllerBaseID + ParamID(c), u"Controller " + DecimalUTF16(c + 1), 0, 0.0,
                                         ParameterInfo::kNoFlags));
    }
    // Without this step the new entries would keep only the defaults passed above rather than the
    // plug-in's current values.
    FollowPluginInController();
}

// --- Edit controller -----------------------------------------------------------------------

tresult MAudioPluginVST3Adapter::setComponentHandler(IComponentHandler* handler)
{
    return EditControllerEx1::setComponentHandler(handler);
}

// The component already holds the state the host hands the controller: the
// controller's values only catch up with it.
tresult MAudioPluginVST3Adapter::setComponentState(IBStream* state)
{
    // A null stream is refused. The stream itself is never read here.
    if (state == nullptr)
        return kResultFalse;
    return MEntryPoint(
        "MAudioPluginVST3Adapter::setComponentState",
        [&] {
            FollowPluginInController();
            return tresult(kResultOk);
        },
        tresult(kResultFalse));
}

void MAudioPluginVST3Adapter::FollowInController(ParamID id, double value) noexcept
{
    // Find gives a negative index for an id that is not in the list, such as a plug-in index above
    // the cap in BuildParameters, and the value is then dropped.
    const int32_t index = parameters.Find(id);
    if (index >= 0)
        parameters.SetValue(index, value);
}

// Copies the current values from the plug-in into the host-visible list, using the same cap as
// BuildParameters. Controller parameters keep whatever they hold.
void MAudioPluginVST3Adapter::FollowPluginInController()
{
    const int32_t count = std::min(fPlugin->GetParameterCount(), int32_t(kControllerBaseID));
    for (int32_t id = 0; id < count; ++id)
        FollowInController(ParamID(id), fPlugin->GetParameter(id));
    FollowInController(kBypassID, fPlugin->fBypass ? 1.0 : 0.0);
}

tresult MAudioPluginVST3Adapter::getParamStringByValue(ParamID id, ParamValue valueNormalized, String128 string)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::getParamStringByValue",
        [&]() -> tresult {
            if (string == nullptr)
                return kResultFalse;
            // Bypass is tested before the controller range, so it gets its text wherever its id
            // lies. The text follows the plug-in's current bypass flag, not valueNormalized.
            if (id == kBypassID) {
                CopyString16(string, 128, fPlugin->fBypass ? u"On" : u"Off");
                return kResultOk;
            }
            // Controller parameters and any id above them have no value text, so kResultFalse is
            // returned.
            if (id >= kControllerBaseID)
                return kResultFalse;
            // The plug-in formats the normalized value itself, and the UTF-16 form is copied into
            // the host's 128-unit buffer.
            CopyString16(string, 128, ToUTF16(fPlugin->GetParameterValueNameFrom01(int32_t(id), valueNormalized)));
            return kResultOk;
        },
        tresult(kResultFalse));
}

tresult MAudioPluginVST3Adapter::getParamValueByString(ParamID id, char16* string, ParamValue& valueNormalized)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::getParamValueByString",
        [&]() -> tresult {
            // Controller ids and any id above them have no parser here, so parsing is refused for
            // them.
            if (id >= kControllerBaseID || string == nullptr)
                return kResultFalse;
            // The host's text is copied out before the plug-in parses it into a normalized value.
            const std::u16string text = ReadString16(string);
            valueNormalized = fPlugin->ParseParameterValueName(int32_t(id), MString(text.c_str()));
            return kResultOk;
        },
        tresult(kResultFalse));
}

// Only the editor view name is served, and any other name or null gets no view. Each call makes a
// new view and points fView at the newest one; the view's destructor clears fView only if it still
// points there.
IPlugView* MAudioPluginVST3Adapter::createView(FIDString name)
{
    if (name == nullptr || std::strcmp(name, kEditorViewName) != 0)
        return nullptr;
    return MEntryPoint(
        "MAudioPluginVST3Adapter::createView",
        [&]() -> IPlugView* {
            MEditor* view = new MEditor(this);
            fView = view;
            return view;
        },
        static_cast<IPlugView*>(nullptr));
}

// Bus and channel are ignored: controller number n always maps to kControllerBaseID + n. For
// example, CC 7 on any channel drives the parameter titled "Controller 8".
tresult MAudioPluginVST3Adapter::getMidiControllerAssignment(int32_t, int16_t, int16_t midiControllerNumber,
                                                             ParamID& id)
{
    id = kControllerBaseID + ParamID(midiControllerNumber);
    return kResultOk;
}

// --- Automation back to the host --------------------------------------------------------------

void MAudioPluginVST3Adapter::SendAutomation(int32_t index, double value)
{
    // The handler is read once, up front. The controller's copy is updated even with no handler,
    // and only the send to the host needs one.
    IComponentHandler* handler = componentHandler;
    // Indices outside the plug-in's parameters are dropped before anything changes.
    if (index < 0 || index >= fPlugin->GetParameterCount())
        return;
    FollowInController(ParamID(index), value);
    if (handler != nullptr)
        MFormatAdapter::SendAutomation(index, value);
}

void MAudioPluginVST3Adapter::SendValue(int32_t index, double value)
{
    // The host receives this as an edit of the parameter whose id equals the plug-in index, which
    // matches the ids BuildParameters assigns.
    componentHandler->performEdit(ParamID(index), value);
}

void MAudioPluginVST3Adapter::SendAllAutomation()
{
    // The host-visible values catch up with every plug-in value first. The host is told only when
    // a handler is set.
    FollowPluginInController();
    if (componentHandler != nullptr)
        MFormatAdapter::SendAllAutomation();
}

void MAudioPluginVST3Adapter::SendBypassAutomation(bool bypass)
{
    // The host-visible bypass value is set before the handler check, so it is current even when no
    // host listens.
    FollowInController(kBypassID, bypass ? 1.0 : 0.0);
    IComponentHandler* handler = componentHandler;
    if (handler == nullptr)
        return;
    // The scope object lives until the function returns, so it covers the performEdit call below.
    const MSendingAutomationScope sending = SendingAutomation();
    MEntryPoint("MAudioPluginVST3Adapter::SendBypassAutomation",
                [&] { handler->performEdit(kBypassID, bypass ? 1.0 : 0.0); });
}

void MAudioPluginVST3Adapter::GenerateMIDIEvent(const MMIDIEvent& midi)
{
    // Only the high nibble selects the kind: 0x90 is note-on and 0x80 is note-off. Every other
    // message, such as controller changes or pitch bend, is dropped.
    const int32_t kind = midi.status & 0xF0;
    if (kind != 0x90 && kind != 0x80)
        return;
    Event event;
    // Every event field not set below starts at 0.
    std::memset(&event, 0, sizeof(event));
    event.busIndex = 0;
    event.sampleOffset = midi.sampleOffset;
    if (kind == 0x90) {
        event.type = Event::kNoteOnEvent;
        // The low nibble is the channel, so status 0x93 gives channel 3.
        event.noteOn.channel = int16_t(midi.status & 15);
        event.noteOn.pitch = midi.data1;
        // Velocity bytes map to 0..1 by dividing by 127: 127 becomes 1.0 and 64 becomes about
        // 0.504. A note-on with velocity byte 0 stays a note-on here.
        event.noteOn.velocity = float(midi.data2) / 127.0f;
        // noteId -1 tells the host the note carries no id.
        event.noteOn.noteId = -1;
    } else {
        event.type = Event::kNoteOffEvent;
        event.noteOff.channel = int16_t(midi.status & 15);
        event.noteOff.pitch = midi.data1;
        event.noteOff.velocity = float(midi.data2) / 127.0f;
        event.noteOff.noteId = -1;
    }
    // The event is only queued in fMIDIOutputEvents here; it is not handed to the host directly.
    fMIDIOutputEvents.Push(event);
}

void MAudioPluginVST3Adapter::ReportLatency()
{
    // No restart is asked for while fActivating is set. Otherwise kLatencyChanged asks the host to
    // read the latency again.
    if (!fActivating && componentHandler != nullptr)
        componentHandler->restartComponent(kLatencyChanged);
}

bool MAudioPluginVST3Adapter::ChangeEditorSize(const MEditorSize& size)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::ChangeEditorSize",
        [&] {
            // fResizing marks a resize in progress. If the host calls onSize from inside
            // resizeView and that leads back here, the nested call returns true at once rather
            // than asking the frame again.
            if (fResizing)
                return true;
            // Without an editor, a frame from setFrame and a live view, there is nothing to
            // resize, so false is returned.
            if (fPlugin->GetEditor() == nullptr || fPlugFrame == nullptr || fView == nullptr)
                return false;
            fResizing = 1;
            // The rect starts at 0,0, so right and bottom equal width and height.
            ViewRect rect{0, 0, size.width, size.height};
            fPlugFrame->resizeView(fView, &rect);
            fResizing = 0;
            return true;
        },
        false);
}

// --- The editor view ----------------------------------------------------------------------------

MAudioPluginVST3Adapter::MEditor::~MEditor()
{
    // Clears the adapter's pointer only when it still points at this view. Deleting an older view
    // after a newer createView therefore leaves the newer one in place.
    if (fAdapter != nullptr && fAdapter->fView == this)
        fAdapter->fView = nullptr;
}

tresult MAudioPluginVST3Adapter::MEditor::queryInterface(const TUID iid, void** object)
{
    if (object == nullptr)
        return kInvalidArgument;
    // Both IPlugView and FUnknown are answered with the same IPlugView pointer, and each success
    // adds a reference that the caller must release.
    if (IPlugView::iid.Matches(iid) || FUnknown::iid.Matches(iid)) {
        *object = static_cast<IPlugView*>(this);
        addRef();
        return kResultOk;
    }
    *object = nullptr;
    return kNoInterface;
}

uint32_t MAudioPluginVST3Adapter::MEditor::addRef()
{
    // fetch_add returns the old count, so adding 1 gives the new one: from 1 it returns 2.
    return fReferences.fetch_add(1) + 1;
}

uint32_t MAudioPluginVST3Adapter::MEditor::release()
{
    // fetch_sub returns the old count, so subtracting 1 gives the new one. The view deletes itself
    // when that reaches 0, as with a release at count 1.
    const uint32_t count = fReferences.fetch_sub(1) - 1;
    if (count == 0)
        delete this;
    return count;
}

tresult MAudioPluginVST3Adapter::MEditor::isPlatformTypeSupported(FIDString type)
{
    // Only the X11 embed window id is accepted. A null type is refused without calling strcmp.
    return type != nullptr && std::strcmp(type, kPlatformTypeX11EmbedWindowID) == 0 ? kResultOk : kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::attached(void* parent, FIDString type)
{
    return MEntryPoint(
        "MAudioPluginVST3Adapter::MEditor::attached",
        [&]() -> tresult {
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            // The steps run in order. The editor is made and the type is checked, then the window
            // is prepared, attached to the host's parent, snapshotted, marked shown and shown.
            // Only after that are the sizes compared and the driver started.
            if (fAdapter == nullptr || !fAdapter->fPlugin->CreateEditor())
                return kResultFalse;
            if (isPlatformTypeSupported(type) != kResultOk)
                return kResultFalse;
            MAudioPlugin& plugin = *fAdapter->fPlugin;
            plugin.PrepareEditorWindow();
            MAudioPluginEditor* editor = plugin.GetEditor();
            if (editor == nullptr)
                return kResultFalse;
            // For the X11 type checked above, parent is the host's window that the editor embeds
            // into.
            editor->AttachToHostView(parent);
            editor->SnapshotWindow();
            plugin.SetEditorShown(true);
            editor->Show();
            // A window size restored from the stored window state opens the
            // window at another size than getSize said: the host's frame
            // follows it.
            const MEditorSize shown = editor->GetDisplayedSize();
            if (fReportedSize.width >= 0 &&
                (shown.width != fReportedSize.width || shown.height != fReportedSize.height)) {
                fReportedSize = shown;
                // fReportedSize is updated first, so it matches the size the host's frame is asked
                // for through resizeView.
                fAdapter->ChangeEditorSize(shown);
            }
            // The driver starts last, once the window is shown. It looks for a run loop on the
            // frame from setFrame before the host context.
            fDriver.Start(fAdapter->fPlugFrame, fAdapter->GetHostContext());
            return kResultOk;
        },
        tresult(kResultFalse));
}

tresult MAudioPluginVST3Adapter::MEditor::removed()
{
    MEntryPoint("MAudioPluginVST3Adapter::MEditor::removed", [&] {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        // Registrations and our thread end before the window goes.
        fDriver.Stop();
        // Shown is cleared only for a prepared editor; with none, there is nothing to hide.
        if (fAdapter != nullptr && fAdapter->fPlugin->IsEditorPrepared())
            fAdapter->fPlugin->SetEditorShown(false);
    });
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::onWheel(float)
{
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::onKeyDown(char16, int16_t, int16_t)
{
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::onKeyUp(char16, int16_t, int16_t)
{
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::getSize(ViewRect* size)
{
    if (size == nullptr)
        return kInvalidArgument;
    return MEntryPoint(
        "MAudioPluginVST3Adapter::MEditor::getSize",
        [&] {
            // Making the editor is the GUI's work: our message thread's pump
            // waits for it.
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            // When no editor can be made, kResultOk is returned and size is left untouched.
            if (fAdapter == nullptr || !fAdapter->fPlugin->CreateEditor())
                return tresult(kResultOk);
            MAudioPlugin& plugin = *fAdapter->fPlugin;
            // The editor lock is taken inside the GUI lock, the same order that onSize and
            // checkSizeConstraint use.
            MLockGuard lock(plugin.GetEditorLock());
            // The window's size as shown (its collapsed size when collapsed),
            // as VST2's rectangle; the stored size while the editor reports none.
            MEditorSize editorSize = plugin.GetEditor() ? plugin.GetEditor()->GetDisplayedSize() : MEditorSize{};
            // The fallback applies only when both sides are 0 or less. If one side is positive,
            // the displayed size is kept.
            if (editorSize.width <= 0 && editorSize.height <= 0)
                editorSize = plugin.fEditorSize;
            *size = ViewRect{0, 0, editorSize.width <= 4 ? 0 : editorSize.width,
                             editorSize.height <= 4 ? 0 : editorSize.height};
            // fReportedSize keeps the size from before the host-side clamp. Sides of 4 or less
            // reach the host as 0, so 3 by 200 is reported as 0 by 200 while fReportedSize stays 3
            // by 200. attached compares against this value.
            fReportedSize = editorSize;
            return tresult(kResultOk);
        },
        tresult(kResultFalse));
}

tresult MAudioPluginVST3Adapter::MEditor::onSize(ViewRect* newSize)
{
    // The resize is applied only when a prepared editor exists. In every case the host gets
    // kResultFalse.
    if (newSize != nullptr && fAdapter != nullptr && fAdapter->fPlugin->IsEditorPrepared()) {
        MEntryPoint("MAudioPluginVST3Adapter::MEditor::onSize", [&] {
            MAudioPlugin& plugin = *fAdapter->fPlugin;
            // Width and height come from the rect's edges: {10, 20, 410, 320} gives 400 by 300.
            const MEditorSize size{newSize->right - newSize->left, newSize->bottom - newSize->top};
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            MLockGuard lock(plugin.GetEditorLock());
            // The stored size takes the host's size first, and then the window is asked to match
            // it.
            plugin.fEditorSize = size;
            if (MAudioPluginEditor* editor = plugin.GetEditor()) {
                editor->SetSize(size);
                editor->Refresh();
                // A size the window does not take (below its minimal one):
                // the host's frame takes the window's.
                const MEditorSize shown = editor->GetDisplayedSize();
                // A shown size with a side of 0 or less is never fed back to the host.
                if (shown.width > 0 && shown.height > 0 &&
                    (shown.width != size.width || shown.height != size.height)) {
                    plugin.fEditorSize = shown;
                    fReportedSize = shown;
                    fAdapter->ChangeEditorSize(shown);
                }
            }
        });
    }
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::onFocus(TBool)
{
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::setFrame(IPlugFrame* frame)
{
    // The frame is kept on the adapter, where ChangeEditorSize and the driver's Start use it. A
    // null frame makes ChangeEditorSize return false.
    if (fAdapter != nullptr)
        fAdapter->fPlugFrame = frame;
    return kResultFalse;
}

tresult MAudioPluginVST3Adapter::MEditor::canResize()
{
    return kResultFalse;
}

// A prepared editor takes any rectangle at least its minimal size: a
// smaller one is raised to it.
tresult MAudioPluginVST3Adapter::MEditor::checkSizeConstraint(ViewRect* rect)
{
    if (rect == nullptr || fAdapter == nullptr || !fAdapter->fPlugin->IsEditorPrepared())
        return kResultFalse;
    // minimal keeps its initial value when no editor exists or when the call inside MEntryPoint
    // does not complete.
    MEditorSize minimal;
    MEntryPoint("MAudioPluginVST3Adapter::MEditor::checkSizeConstraint", [&] {
        MAudioPlugin& plugin = *fAdapter->fPlugin;
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        MLockGuard lock(plugin.GetEditorLock());
        if (MAudioPluginEditor* editor = plugin.GetEditor())
            minimal = editor->ComputeMinimalSizes();
    });
    // Only right and bottom change, and they only grow; negative minimal sides count as 0. For
    // example, {0, 0, 50, 50} with a minimal size of 200 by 100 becomes {0, 0, 200, 100}, while
    // 300 by 300 stays as it is.
    rect->right = std::max(rect->right, rect->left + std::max(minimal.width, int32_t(0)));
    rect->bottom = std::max(rect->bottom, rect->top + std::max(minimal.height, int32_t(0)));
    return kResultOk;
}
