/*
 * Adds a piano keyboard and a tuning knob above the edit field of a text entry dialog. Create
 * attaches one only to an MEditTextDialog that has a container. Clicking a key writes that key's
 * frequency, computed by FrequencyText from the current tuning, into the dialog's editor.
 * UpdateFromText works the other way, mapping the editor's text through NoteOfFrequency to the key
 * to select, both at construction and after LoadState.
 */
#include "gui/dialogs/MValueFrequencyTextEditorPiano.h"

#include <algorithm>
#include <cmath>

#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MPiano.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "values/MValueTexts.h"
#include "values/MValueUnits.h"

namespace {

constexpr int32_t kPianoTuningNote = 69;
constexpr int32_t kPianoHighestNote = 127;

} // namespace

MValueFrequencyTextEditorPiano::MValueFrequencyTextEditorPiano(MEditTextDialog* dialog, double minimumHertz,
                                                               double maximumHertz)
    : MContainer(dialog->GetContainer(), "NoteToFrequency"),
      fMinimumHertz(minimumHertz),
      fMaximumHertz(maximumHertz),
      fDialog(dialog)
{
    // A 400..480 Hz tuning value, 440 by default; the knob takes ownership of it through
    // kOwnsValue.
    auto* tuning = new MValueFrequency(MValueBinding<double>::Own(440.0), 400.0, 480.0);
    tuning->SetDefault(440.0);
    fTuning = tuning;
    fPiano = new MPiano(this, "Piano", false);
    SetClientControl(fPiano);
    fPiano->OnClick.AddHandler(this, &MValueFrequencyTextEditorPiano::OnPianoClick);
    fTuningKnob = new MKnob(this, "Tuning", tuning, MControlValue::kOwnsValue);
    // Runs only once the piano and the tuning exist, because it reads both.
    UpdateFromText();
    fTuningKnob->SetLabel(MContent(MTranslate(MGetTranslationDictionary(), "Tuning", MString())));
    fTuningKnob->SetLayoutData(0);
    (new MLayoutLeft(this))->AddControl(fTuningKnob);
    SetLayoutData(0);
    (new MLayoutTop(dialog->GetContainer()))->AddControl(this);
    dialog->Refresh();
}

MValueFrequencyTextEditorPiano::~MValueFrequencyTextEditorPiano() = default;

void MValueFrequencyTextEditorPiano::Create(MObject& textEditor, double minimumHertz, double maximumHertz)
{
    if (auto* dialog = dynamic_cast<MEditTextDialog*>(&textEditor); dialog && dialog->GetContainer())
        new MValueFrequencyTextEditorPiano(dialog, minimumHertz, maximumHertz);
}

int32_t MValueFrequencyTextEditorPiano::NoteOfFrequency(double hertz, double tuning)
{
    // Not-a-number reads as the lowest frequency.
    const double held = hertz >= 20.0 ? std::min(hertz, 20000.0) : 20.0;
    // Semitones from the tuning note: 880 Hz at a tuning of 440 gives 12 x 1 + 69 = 81, and 466 Hz
    // gives about 69.99, which rounds to 70.
    const double x = 12.0 * std::log2(held / tuning) + kPianoTuningNote;
    // A tuning of zero or below makes the logarithm infinite or NaN; the tuning note is returned
    // in that case.
    if (!std::isfinite(x))
        return kPianoTuningNote;
    const double whole = std::floor(x);
    const double note = x - whole >= 0.5 ? whole + 1 : whole;
    // Clamped to the 0..127 key range; at a tuning of 440, the 20 Hz floor already gives note 15.
    return int32_t(std::clamp(note, 0.0, double(kPianoHighestNote)));
}

MString MValueFrequencyTextEditorPiano::FrequencyText(int32_t note, double tuning)
{
    // Note 81 at 440 gives 880.0000, and note 69 always gives the tuning itself.
    return MString::Format("%.04f", tuning * std::pow(2.0, (note - kPianoTuningNote) / 12.0));
}

void MValueFrequencyTextEditorPiano::OnPianoClick(MOnClickParams*)
{
    fDialog->GetEditor()->SetText(FrequencyText(fPiano->GetNote(), fTuning->GetValue()));
}

void MValueFrequencyTextEditorPiano::UpdateFromText()
{
    // Texts in kilohertz, as the frequency values display large ones, are
    // read as kilohertz.
    const int32_t note = NoteOfFrequency(ReadTypedHertz(fDialog->GetEditor()->GetText()), fTuning->GetValue());
    MPiano::NoteReference reference;
    reference.value = note;
    reference.byValue = true;
    fPiano->SetNote(reference);
    fPiano->ScrollToNote(note);
    // Saving the piano's own note is turned off, so the selected key always comes from the text.
    fPiano->SetFlag(MControlFlag::EnableSaveState, false);
}

void MValueFrequencyTextEditorPiano::LoadState(MXMLItem& item)
{
    MContainer::LoadState(item);
    // The key is derived again from the text after the loaded state is applied.
    UpdateFromText();
}
