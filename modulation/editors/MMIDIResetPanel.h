#pragma once
// The MIDI reset panel of a modulator: when (note-on, note-off, first or
// last note only), for which velocities, notes and channel a note restarts
// the oscillator, and at which phase. Its "Enable" caption button switches
// the panel's controls on and off without collapsing it. Each control edits
// its field of the settings in place. Main thread.

#include <cstdint>

#include "gui/controls/MStatic.h"
#include "modulation/editors/MPageBuilder.h"

class MMIDIResetProcessor;
class MCaptionButtonEnable;

class MMIDIResetProcessorEditor : public MPanel, private MPageOwner {
public:
    // Without a parent the panel is a window of its own ("MIDI reset
    // settings"). editorMode: 0 sliders, 1 knobs, 2 buttons (others as 2).
    MMIDIResetProcessorEditor(MControl* parent, MMIDIResetProcessor& settings, int32_t editorMode);
    ~MMIDIResetProcessorEditor() override;

    MMIDIResetProcessor& GetSettings() const { return *fSettings; }
    MCaptionButtonEnable* GetEnableButton() const { return fEnableButton; }

private:
    // MPageOwner: the panel keeps no value-control list and reports nothing.
    int32_t GetPageEditorMode() const override { return fEditorMode; }
    void AppendValueControl(MControl*) override {}
    MEventTarget* GetAutomationOwner() override { return nullptr; }

    MMIDIResetProcessor* fSettings;
    int32_t fEditorMode;
    MCaptionButtonEnable* fEnableButton = nullptr;
};

MMIDIResetProcessorEditor* CreateMIDIResetProcessorEditor(MMIDIResetProcessor& settings, MControl* parent,
                                                          int32_t editorMode);
