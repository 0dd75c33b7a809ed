#pragma once
// The piano keyboard that the value-entry dialog of a frequency shows above
// its edit field: a click on a key writes that note's frequency into the
// field; when built and when its state is loaded it shows the note nearest
// to the field's frequency. The "Tuning" knob sets the frequency of note 69.

#include "gui/controls/MStatic.h"

class MEditTextDialog;
class MKnob;
class MObject;
class MPiano;
class MValueFrequency;

class MValueFrequencyTextEditorPiano : public MContainer {
public:
    // Made on the heap inside the dialog's "Container"; the dialog's tree
    // owns it.
    MValueFrequencyTextEditorPiano(MEditTextDialog* dialog, double minimumHertz, double maximumHertz);
    ~MValueFrequencyTextEditorPiano() override;

    // The frequency values' keyboard maker: an editor for a text entry
    // dialog, nothing for anything else.
    static void Create(MObject& textEditor, double minimumHertz, double maximumHertz);
    // The note of a frequency with note 69 at the tuning, rounded (halves
    // up) and clamped to the keys; the frequency is held to 20 Hz..20 kHz.
    static int32_t NoteOfFrequency(double hertz, double tuning);
    // The text of a key: tuning x 2^((note - 69) / 12) with four decimals.
    static MString FrequencyText(int32_t note, double tuning);

    void OnPianoClick(MOnClickParams* params);
    void UpdateFromText();
    void LoadState(MXMLItem& item) override;

    MPiano* GetPiano() const { return fPiano; }
    MKnob* GetTuningKnob() const { return fTuningKnob; }
    MValueFrequency* GetTuning() const { return fTuning; }
    double GetMinimumHertz() const { return fMinimumHertz; }
    double GetMaximumHertz() const { return fMaximumHertz; }

private:
    double fMinimumHertz;
    double fMaximumHertz;
    MEditTextDialog* fDialog;
    MPiano* fPiano = nullptr;
    MKnob* fTuningKnob = nullptr;
    MValueFrequency* fTuning = nullptr; // owned by the knob
};
