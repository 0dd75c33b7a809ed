#pragma once
// What the bridge's active presets and sub-editor windows need to see of the
// modulation objects (modulators, multiparameters, arpeggiator, controller
// slots) without linking the modulation engine: counts, the easy-mode face
// of each multiparameter, learning, and the default controller slots. The
// engine answers it through MModulationEngine::GetObjects. Main thread only.

#include <cstdint>

#include "core/MString.h"

// How one multiparameter shows in the easy mode.
struct MMultiParameterFace {
    enum Mode : int32_t { kNormal = 0, kSwitch = 1, kTrigger = 2, kBanks = 3 };

    MString name;
    MString group;
    MString help;
    bool bigControl = true;
    bool sameRow = false;
    int32_t mode = kNormal;
    // "Switch": the button starts pressed.
    bool switchedOn = false;
    double value = 0;
    double defaultValue = 0;
};

class MModulationObjects {
public:
    virtual ~MModulationObjects() = default;

    virtual int32_t GetModulatorCount() = 0;
    virtual int32_t GetMultiParameterCount() = 0;
    virtual bool HasArpeggiator() = 0;
    // Controller assignment slots plus note-controller slots.
    virtual int32_t GetControllerSlotCount() = 0;
    // MIDI controllers can be assigned (note controllers aside).
    virtual bool HasControllerAssignments() { return GetControllerSlotCount() > 0; }

    // An index outside the list gives an empty face.
    virtual MMultiParameterFace GetMultiParameterFace(int32_t index) = 0;

    // The named multiparameters' default controller slots: slot 1 drives
    // "MultiParameter 1"; then slot j (from 1) drives the j-th named
    // multiparameter on controller 20 + j. Enabled slots keep their
    // assignment but use up their place.
    virtual void AssignMultiParameterControllers() = 0;

    // Learning of targets. Starting with clear keeps only the first target
    // as a placeholder; ending drops the targets learning left without a
    // range (KeepAfterLearn). Outside the list: false / nothing.
    virtual void StartModulatorLearning(int32_t /*index*/, bool /*clear*/) {}
    virtual void StartMultiParameterLearning(int32_t /*index*/, bool /*clear*/) {}
    virtual bool IsModulatorLearning(int32_t index) = 0;
    // A modulator's "Enabled" switch (its button's check box); switching
    // keeps its targets' values, or gives them back when it stops.
    virtual bool IsModulatorEnabled(int32_t /*index*/) { return false; }
    virtual void SetModulatorEnabled(int32_t /*index*/, bool /*on*/) {}
    // The arpeggiator's "Enabled" switch; setting it also switches the
    // processing and tells the host.
    virtual bool IsArpeggiatorEnabled() { return false; }
    virtual void SetArpeggiatorEnabled(bool /*on*/) {}
    // The modulators' values leave their targets: every active modulator's
    // targets take back their values from before the modulation.
    virtual void RestoreActiveModulatorTargets() {}
    // A MIDI controller for the multiparameter's value (the learn menu's
    // "Attach MIDI controller"): the controller slot, or -1. Throws
    // MException when every controller is in use.
    virtual int32_t AttachMultiParameterController(int32_t /*index*/) { return -1; }
    // Moves a multiparameter's settings (not the object) to another place
    // of the list; the ones between close up. Either index outside the
    // list, or the same place, does nothing.
    virtual void MoveMultiParameter(int32_t /*from*/, int32_t /*to*/) {}
    virtual void EndModulatorLearning(int32_t index) = 0;
    virtual bool IsMultiParameterLearning(int32_t index) = 0;
    virtual void EndMultiParameterLearning(int32_t index) = 0;

    // The easy-mode controls' actions: a "Switch"/"Trigger" button click
    // starts the switch transition; a knob sets the value (under the
    // processing lock) and the targets follow.
    virtual void PressMultiParameter(int32_t index) = 0;
    virtual void SetMultiParameterValue(int32_t index, double value) = 0;
    // The value as the multiparameter's text conversion shows it.
    virtual MString GetMultiParameterValueText(int32_t index, double value) = 0;
};
