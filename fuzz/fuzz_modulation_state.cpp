// The modulation engine's part of a stored plug-in state: modulators,
// multiparameters, the arpeggiator and MIDI controller assignments read from
// any XML must load (or throw MException), keep every count and number the
// processing indexes with inside its range, and write a state that reads
// back to the same state.

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "modulation/MArp.h"
#include "modulation/MLFO.h"
#include "modulation/MMIDIControllers.h"
#include "modulation/MMultiParameter.h"
#include "plugin/MAudioPlugin.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A plug-in object without parameters: every stored name finds none.
struct Engine {
    MAudioPlugin plugin;
    MLFOList modulators;
    MMultiParameterList multiParameters;
    std::unique_ptr<MArp> arp;
    std::unique_ptr<MMIDIControllers> controllers;

    // Builds two modulators and two multiparameters (each multiparameter gets its index), then the
    // arpeggiator and the controllers, so every list the stored state names has entries to load
    // into.
    Engine()
    {
        for (int32_t i = 0; i < 2; ++i) {
            modulators.Add(std::make_unique<MLFO>(plugin));
            multiParameters.Add(std::make_unique<MMultiParameter>(plugin, i));
        }
        arp = std::make_unique<MArp>(plugin);
        controllers = std::make_unique<MMIDIControllers>(plugin);
        controllers->Create(2, 2);
    }

    // With mode 0 this reads the state and with any other mode it writes it. When reading, a
    // missing "LFOs", "MultiParameters" or "Arp" element skips that part and leaves it as it was.
    // When writing, each element is created if needed.
    void Store(MXMLItem& settings, uint8_t mode)
    {
        XMLStoreContext context{mode, &settings};
        auto sub = [&](const char* name) {
            return mode ? settings.GetOrCreateSubItem(name) : settings.FindFirstSubItem(name);
        };
        if (MXMLItem* element = sub("LFOs")) {
            XMLStoreContext list{mode, element};
            StoreModulatorList(list, modulators, "LFO", 0);
        }
        if (MXMLItem* element = sub("MultiParameters")) {
            XMLStoreContext list{mode, element};
            StoreMultiParameterList(list, multiParameters, "MultiParameter", 0);
        }
        if (MXMLItem* element = sub("Arp")) {
            XMLStoreContext arpContext{mode, element};
            arp->Store(arpContext, true);
        }
        // The controllers use the outer context, so their data sits directly in the settings
        // element rather than in a sub-element of their own.
        controllers->Store(context, false);
    }
};

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

void CheckRanges(Engine& engine)
{
    // Each target's bank value is sampled at the first, middle and last bank position, x * (banks
    // - 1). For example, with 3 banks the positions are 0, 1 and 2.
    for (MMultiParameter* multiParameter : engine.multiParameters) {
        const int32_t banks = multiParameter->GetBankCount();
        Check(banks >= 1 && banks <= MMultiParameter::kMaxBankCount);
        Check(multiParameter->targets.GetCount() >= 1);
        for (MMultiParameterParameter* target : multiParameter->targets.list) {
            for (double x : {0.0, 0.5, 1.0}) {
                const double v = target->BankValue(x * (banks - 1), banks);
                Check(v >= 0 && v <= 1);
            }
        }
    }
    for (MLFO* modulator : engine.modulators) {
        Check(modulator->targets.GetCount() >= 1);
        Check(modulator->mode <= LFOModePitch && modulator->followerMode <= 3 && modulator->actionOn <= 5 &&
              modulator->actionOff <= 5 && modulator->envelopeSource <= 1 && modulator->randomMode <= 1);
        for (MLFOParameter* target : modulator->targets.list)
            Check(target->rangeMode <= RangeInterval && target->valueRecord.value >= 0 &&
                  target->valueRecord.value <= 1);
    }
    // Each arpeggiator record is checked against its own minimum and maximum, for its kind.
    // Records of other kinds are not checked.
    for (int32_t r = 0; r < ArpRecordCount; ++r) {
        const MPluginParameterInfo& record = engine.arp->records[r];
        if (record.kind == MPluginParameterInfo::KindInteger)
            Check(record.integer.value >= record.integer.minimum && record.integer.value <= record.integer.maximum);
        else if (record.kind == MPluginParameterInfo::KindFloat)
            Check(record.value >= record.minimum && record.value <= record.maximum);
    }
    // Channels run 0..16 and controllers up to ControllerNoteOnVelocity, the same bounds the MIDI
    // settings checks use.
    for (MControllerAssignment* assignment : engine.controllers->assignments)
        Check(assignment->channel >= 0 && assignment->channel <= 16 && assignment->controller >= 0 &&
              assignment->controller <= ControllerNoteOnVelocity && assignment->fullRange <= RangeInterval);
    for (MNoteController* controller : engine.controllers->noteControllers)
        Check(controller->note >= 0 && controller->note <= 127 && controller->mode <= NoteControllerSwitchAllOctaves);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    // The engine is static and never reset, so each input loads on top of whatever earlier inputs
    // left. The round trip below must hold from any such state.
    static Engine* engine = new Engine();
    try {
        engine->Store(root, 0);
    } catch (const MException&) {
        // A refused state ends the run before the range and round-trip checks.
        return 0;
    }
    CheckRanges(*engine);
    MXMLItem first;
    first.name = "settings";
    // The engine's own output is written, read back from the same element, and written again. Both
    // texts must match, so reading a written state changes nothing that writing shows.
    engine->Store(first, 1);
    const std::string written = FuzzedXMLText(first);
    engine->Store(first, 0);
    MXMLItem second;
    second.name = "settings";
    engine->Store(second, 1);
    Check(FuzzedXMLText(second) == written);
    return 0;
}
