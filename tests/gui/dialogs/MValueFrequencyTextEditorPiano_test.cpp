// The note keyboard of the frequency entry: every key's text against
// 440 * 2^((n - 69) / 12), the nearest note of typed texts (kilohertz ones
// too), which ranges get a keyboard, and the tuning from a saved state.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MPiano.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/dialogs/MValueFrequencyTextEditorPiano.h"
#include "io/MXMLItem.h"
#include "tests/io/StreamTestSupport.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MValueUnits.h"

namespace {

using Piano = MValueFrequencyTextEditorPiano;

// The test windows come first, and the owner must be a window before the dialog is built on it.
struct PianoDialog {
    gui_test::TestWindows test;
    MControl owner{nullptr, "owner"};
    MEditTextDialog dialog;
    // The comma operator runs InitAsWindow before the dialog constructor receives the owner's
    // address. The given text is the edit's starting text, and the dialog is single-line.
    explicit PianoDialog(const char* text)
        : dialog((owner.InitAsWindow(nullptr, "", 0, {0, 0}, {100, 100}, false), &owner), MContent(), text, true,
                 "", nullptr, false, MEditTextDialog::kSingleLine)
    {
    }
    // The keyboard a frequency value of the range adds, or null.
    Piano* Offer(double minimum, double maximum)
    {
        // The value owns a double that starts at the minimum. CreateTextEditorExtras adds any
        // extra controls to the dialog's container. The first child is taken as the keyboard, and
        // the dynamic_cast gives null if it is some other control.
        MValueFrequency value(MValueBinding<double>::Own(minimum), minimum, maximum);
        value.CreateTextEditorExtras(dialog);
        MContainer* container = dialog.GetContainer();
        return container->GetChildCount() > 0 ? dynamic_cast<Piano*>(container->GetChild(0)) : nullptr;
    }
};

TEST(FrequencyPianoKeys, EveryKeyAgainstEqualTemperament)
{
    for (int32_t note = 0; note <= 127; ++note) {
        const double reference = 440.0 * std::pow(2.0, (note - 69) / 12.0);
        const double written = Piano::FrequencyText(note, 440.0).ToDouble();
        // The 0.00005 margin is half of the last of the four decimals written, as in "261.6256".
        // The relative term allows for rounding at the highest keys.
        EXPECT_NEAR(written, reference, 0.00005 + reference * 1e-15) << note;
        // The round trip is only checked inside 20..20000 Hz, because typed frequencies outside
        // that band are held at its edges.
        if (reference >= 20.0 && reference <= 20000.0) {
            EXPECT_EQ(Piano::NoteOfFrequency(reference, 440.0), note);
        }
    }
    EXPECT_EQ(Piano::FrequencyText(69, 440.0), MString("440.0000"));
    EXPECT_EQ(Piano::FrequencyText(60, 440.0), MString("261.6256"));
    EXPECT_EQ(Piano::FrequencyText(69, 432.0), MString("432.0000"));
    // With 432 tuning, note 81 is one octave above note 69, so twice 432.
    EXPECT_EQ(Piano::FrequencyText(81, 432.0), MString("864.0000"));
}

// The note is 69 + 12·log2(f / tuning), rounded, with f held inside 20..20000 Hz. For example, 20
// Hz gives 15.49, which rounds to 15. Kilohertz texts are multiplied by 1000 first.
TEST(FrequencyPianoKeys, TypedTextShowsTheNearestNote)
{
    struct Case {
        const char* text;
        int32_t note;
    };
    const Case cases[] = {
        {"440", 69},
        {"261.6256", 60},  // x = 60.0000023
        {"10", 15},        // held at 20 Hz: x = 15.49...
        {"30000", 127},    // held at 20 kHz: x = 135.1...
        {"", 15},          // no number reads as 0, held at 20 Hz
        {"Off", 15},
        {"-300", 15},
        {"2 kHz", 95},     // 2000 Hz: x = 95.2..., not 2 Hz (held at 20)
        {"12.5 kHz", 127}, // 12500 Hz: x = 126.9..., rounds up and is clamped
        {"1.0 kHz", 83},   // x = 83.2
        {"452.8", 69},     // x = 69.4967...: down
        {"452.9", 70},     // x = 69.5003...: up
    };
    for (const Case& c : cases) {
        PianoDialog d(c.text);
        Piano* piano = d.Offer(20.0, 20000.0);
        ASSERT_NE(piano, nullptr) << c.text;
        EXPECT_EQ(piano->GetPiano()->GetNote(), c.note) << c.text;
        // The keyboard itself never saves state; the tuning is saved through the editor's own
        // SaveState.
        EXPECT_FALSE(piano->GetPiano()->HasFlag(MControlFlag::EnableSaveState));
    }
}

TEST(FrequencyPianoKeys, AKeyClickWritesItsFrequency)
{
    PianoDialog d("440");
    Piano* piano = d.Offer(20.0, 20000.0);
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(piano->GetId(), MString("NoteToFrequency"));
    EXPECT_EQ(piano->GetTuning()->GetValue(), 440.0);
    MPiano::NoteReference key;
    key.value = 60;
    key.byValue = true;
    // With byValue set, the key is chosen by its note number.
    piano->GetPiano()->SetNote(key);
    // The click event is fired directly. Its handler writes the selected key's frequency into the
    // edit with four decimals, using the current tuning.
    piano->GetPiano()->OnClick.Fire(MOnClickParams(nullptr, piano->GetPiano(), {0, 0}));
    EXPECT_EQ(Text(d.dialog.GetText()), "261.6256");
    piano->GetTuning()->SetValue(432.0);
    key.value = 81;
    piano->GetPiano()->SetNote(key);
    piano->GetPiano()->OnClick.Fire(MOnClickParams(nullptr, piano->GetPiano(), {0, 0}));
    EXPECT_EQ(Text(d.dialog.GetText()), "864.0000");
}

// A keyboard appears only when the range reaches past the edges of 20..20000 Hz. The ranges
// 20000..40000 and 5..20 only touch an edge and get none, while 19999..40000 and 5..20.5 do. The
// keyboard keeps the range's own ends.
TEST(FrequencyPianoOffer, OnlyRangesReachingIntoTheAudibleBand)
{
    struct Case {
        double minimum, maximum;
        bool piano;
    };
    const Case cases[] = {{20.0, 20000.0, true}, {20000.0, 40000.0, false}, {5.0, 20.0, false},
                          {19999.0, 40000.0, true}, {5.0, 20.5, true}};
    for (const Case& c : cases) {
        PianoDialog d("100");
        Piano* piano = d.Offer(c.minimum, c.maximum);
        EXPECT_EQ(piano != nullptr, c.piano) << c.minimum << ".." << c.maximum;
        if (piano) {
            EXPECT_EQ(piano->GetMinimumHertz(), c.minimum);
            EXPECT_EQ(piano->GetMaximumHertz(), c.maximum);
        }
    }
    // A logarithmic value converts its ends first.
    PianoDialog d("100");
    // The ends are log10 of hertz. The keyboard converts them back, so its maximum comes out as
    // 20000 to within 1e-9.
    MValueFrequencyLog log(MValueBinding<double>::Own(2), std::log10(20.0), std::log10(20000.0));
    log.CreateTextEditorExtras(d.dialog);
    ASSERT_EQ(d.dialog.GetContainer()->GetChildCount(), 1);
    auto* piano = dynamic_cast<Piano*>(d.dialog.GetContainer()->GetChild(0));
    ASSERT_NE(piano, nullptr);
    EXPECT_NEAR(piano->GetMaximumHertz(), 20000.0, 1e-9);
}

// With 440 tuning, 445 Hz gives 69.20, which rounds to 69. With 432 tuning it gives 69.51, which
// rounds to 70. Loading the state both sets the tuning and places the note again from the edit's
// current text.
TEST(FrequencyPianoState, TheLoadedTuningPlacesTheNote)
{
    PianoDialog d("445");
    Piano* piano = d.Offer(20.0, 20000.0);
    ASSERT_NE(piano, nullptr);
    EXPECT_EQ(piano->GetPiano()->GetNote(), 69) << "445 Hz with 440 tuning: x = 69.20";
    piano->GetTuning()->SetValue(432.0);
    MXMLItem state;
    piano->SaveState(state);
    // The tuning is set back to 440, so that loading has to restore 432.
    piano->GetTuning()->SetValue(440.0);
    piano->LoadState(state);
    EXPECT_DOUBLE_EQ(piano->GetTuning()->GetValue(), 432.0);
    EXPECT_EQ(piano->GetPiano()->GetNote(), 70) << "445 Hz with 432 tuning: x = 69.51";
    // Typing alone does not move the piano; loading the state does.
    d.dialog.SetText("880");
    EXPECT_EQ(piano->GetPiano()->GetNote(), 70);
    piano->LoadState(state);
    // With 432 tuning, 880 gives 69 + 12·log2(880/432) ≈ 81.3, which rounds to 81.
    EXPECT_EQ(piano->GetPiano()->GetNote(), 81);
}

} // namespace
