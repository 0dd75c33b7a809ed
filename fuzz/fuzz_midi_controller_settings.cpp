// The MIDI controller settings as a state, a preset of the MIDI settings
// window or a pasted clipboard holds them: any XML must load (or throw
// MException) into slots whose channel, controller, note and modes index
// the window's name tables inside their bounds, whose values are positions
// from 0 to 1, and that write a text which reads back to itself. Both
// readings are tried: from a state, and from a product preset while "Do
// not load from presets" is on.

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "modulation/MMIDIControllers.h"
#include "plugin/MAudioPlugin.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void FuzzMIDISettingsCheck(bool condition)
{
    if (!condition)
        std::abort();
}

bool FuzzMIDISettingsPosition(const MPluginParameterInfo& record)
{
    return record.value >= 0 && record.value <= 1;
}

void FuzzMIDISettingsRanges(MMIDIControllers& controllers)
{
    for (MControllerAssignment* slot : controllers.assignments) {
        // The window's switchers show names 0 .. 16 and 0 .. 131.
        FuzzMIDISettingsCheck(slot->channel >= 0 && slot->channel <= 16);
        FuzzMIDISettingsCheck(slot->controller >= 0 && slot->controller <= ControllerNoteOnVelocity);
        FuzzMIDISettingsCheck(slot->fullRange <= 4);
        FuzzMIDISettingsCheck(FuzzMIDISettingsPosition(slot->valueRecord) &&
                              FuzzMIDISettingsPosition(slot->maxValueRecord) &&
                              FuzzMIDISettingsPosition(slot->rangeRecord));
    }
    for (MNoteController* slot : controllers.noteControllers) {
        FuzzMIDISettingsCheck(slot->channel >= 0 && slot->channel <= 16);
        FuzzMIDISettingsCheck(slot->note >= 0 && slot->note <= 127);
        FuzzMIDISettingsCheck(slot->mode <= NoteControllerSwitchAllOctaves);
        FuzzMIDISettingsCheck(FuzzMIDISettingsPosition(slot->valueRecord) &&
                              FuzzMIDISettingsPosition(slot->maxValueRecord));
    }
}

std::string FuzzMIDISettingsWrite(MMIDIControllers& controllers)
{
    MXMLItem written;
    written.name = "Controllers";
    XMLStoreContext writing{1, &written};
    controllers.Store(writing, false);
    return FuzzedXMLText(written);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root) || TreeRepeatsAttributeNames(root))
        return 0;
    static MAudioPlugin* plugin = new MAudioPlugin();
    for (bool guarded : {false, true}) {
        auto controllers = std::make_unique<MMIDIControllers>(*plugin);
        controllers->Create(3, 2);
        controllers->doNotLoadFromPresets = guarded;
        try {
            XMLStoreContext reading{0, &root};
            controllers->Store(reading, guarded);
        } catch (const MException&) {
            continue;
        }
        FuzzMIDISettingsRanges(*controllers);
        const std::string written = FuzzMIDISettingsWrite(*controllers);
        std::unique_ptr<MXMLItem> again = std::make_unique<MXMLItem>();
        MMemoryStream stream;
        stream.Write(written.data(), static_cast<int32_t>(written.size()));
        stream.Seek(0, MStream::kFromStart);
        FuzzMIDISettingsCheck(again->Load(stream));
        auto copy = std::make_unique<MMIDIControllers>(*plugin);
        copy->Create(3, 2);
        XMLStoreContext rereading{0, again.get()};
        copy->Store(rereading, false);
        FuzzMIDISettingsCheck(FuzzMIDISettingsWrite(*copy) == written);
    }
    return 0;
}
