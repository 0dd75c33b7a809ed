// The signal generator's harmonics generator and advanced settings windows:
// the settings their controls edit (ranges and reset values), what they show
// with and without a sample, the seed, loading files, and what they report
// to the generator editor.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MRandom.h"
#include "dsp/MAudioSample.h"
#include "dsp/MSignalGenerator.h"
#include "gui/MCaptionButton.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/graphs/MEnvelopeEditor.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorAdvancedWindow.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "gui/graphs/MSignalGeneratorHarmonicsWindow.h"
#include "tests/dsp/AudioFileTestSupport.h"
#include "tests/gui/graphs/GraphTestSupport.h"
#include "values/MAudioDSPNames.h"
#include "values/MValueEnum.h"
#include "values/MValueNumber.h"
#include "values/MValueUnits.h"

namespace {

// An owned copy: an MString made from a char pointer only borrows it.
MString GeneratorWindowsOwned(const std::string& text)
{
    // The explicit byte count makes the copy's length come from the std::string's size rather than
    // a terminator, so an empty path gives a zero-length string.
    return MString::From8Bit(text.c_str(), static_cast<int32_t>(text.size()));
}

// Converts an MString to a std::string of UTF-8 bytes so that gtest can compare, search and print
// it in failure messages.
std::string GeneratorWindowsText(const MString& text)
{
    const MCHARBuffer bytes = text.ToUTF8(false);
    // A null buffer pointer is replaced by "" so that std::string is never built from nullptr;
    // with a count of zero the result is then empty.
    return std::string(bytes.GetPointer() ? bytes.GetPointer() : "", size_t(bytes.GetCount()));
}

// Each test builds its own 600 by 500 scripted window holding a generator editor at the origin;
// the windows under test are then given that editor and its generator.
struct GeneratorWindowsFixture : panes_test::ScriptedWindow {
    MSignalGeneratorEditor* editor;
    GeneratorWindowsFixture() : panes_test::ScriptedWindow({600, 500})
    {
        editor = new MSignalGeneratorEditor(&window, "generator");
        panes_test::PlaceAt(editor, {0, 0}, {580, 480});
    }
    // Returns the editor's own generator, so the settings a test writes here are the ones the
    // windows edit and the editor reports on.
    MSignalGenerator& Generator() { return editor->GetGenerator(); }
};

// The number a control edits (through a square-law wrapper when there is one).
MValueDouble* GeneratorWindowsNumber(MControl* root, const char* id)
{
    // Yields nullptr when the id is not found or the control does not edit a value; callers assert
    // on that.
    auto* control = dynamic_cast<MControlValue*>(panes_test::FindById(root, id));
    if (!control)
        return nullptr;
    MValue* value = control->GetValue();
    // The square-law wrapper only rescales the control's travel; the inner number holds the
    // setting's real range, so that is the one checked.
    if (auto* scaled = dynamic_cast<MValueScaleSqr*>(value))
        value = &scaled->GetInner();
    // A value that is not a double, such as an enum, also gives nullptr here.
    return dynamic_cast<MValueDouble*>(value);
}

// One row per control: its id, the generator field it must edit, the range it must report and the
// value its reset must give.
struct GeneratorWindowsSetting {
    const char* id;
    // A pointer to member lets one table drive checks on either window; it is read as
    // generator.*row.setting.
    double MSignalGenerator::*setting;
    double minimum;
    double maximum;
    double reset;
};

// A stored value inside the setting's range and apart from its reset.
double GeneratorWindowsStored(const GeneratorWindowsSetting& row)
{
    // Five sixteenths of the way up the range, which is exact in binary so EXPECT_EQ can compare
    // it. For -1..1 this gives -1 + 0.3125 * 2 = -0.375; for 1..256 it gives 1 + 0.3125 * 255 =
    // 80.6875.
    return row.minimum + 0.3125 * (row.maximum - row.minimum);
}

// Each control is bound to its setting, has its range, and its reset gives
// the listed value without the window changing the stored one.
void GeneratorWindowsExpectSettings(MControl& window, MSignalGenerator& generator,
                                    const std::vector<GeneratorWindowsSetting>& table)
{
    for (const GeneratorWindowsSetting& row : table) {
        SCOPED_TRACE(row.id);
        // Fails the test's row, not the whole test, when a control is missing or does not edit a
        // double.
        MValueDouble* value = GeneratorWindowsNumber(&window, row.id);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->GetMinimum(), row.minimum);
        EXPECT_EQ(value->GetMaximum(), row.maximum);
        // The caller stored this value before building the window, so a window that overwrote its
        // settings while being built fails here.
        EXPECT_EQ(generator.*row.setting, GeneratorWindowsStored(row)) << "the window leaves the stored value";
        // One sixteenth of the range differs from the stored five sixteenths, e.g. -0.875 against
        // -0.375 for -1..1, so a control bound to some other field fails the next check.
        const double edited = row.minimum + 0.0625 * (row.maximum - row.minimum);
        value->SetValue(edited);
        EXPECT_EQ(generator.*row.setting, edited) << "bound to the generator's setting";
        // The reset goes through the control's own default and is compared with DOUBLE_EQ, since
        // the default may be computed rather than typed in.
        value->SetToDefault();
        EXPECT_DOUBLE_EQ(generator.*row.setting, row.reset);
    }
}

// --- Harmonics generator window ---------------------------------------------------

TEST(HarmonicsGeneratorWindow, ControlsEditTheGeneratorWithTheirRangesAndResetValues)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    // The ranges and resets the harmonics window must use; all are -1..1 or 0..1 except the
    // averaging, which spans 1..256.
    const std::vector<GeneratorWindowsSetting> table = {
        {"Harmonicity", &MSignalGenerator::harmonicity, -1, 1, 0.5},
        {"Slope", &MSignalGenerator::slope, -1, 1, -0.5},
        {"Fullness", &MSignalGenerator::fullness, 0, 1, 0.5},
        {"FundamentalMinimum", &MSignalGenerator::fundamentalMinimum, 0, 1, 0.75},
        {"Sharpen", &MSignalGenerator::sharpen, -1, 1, 0},
        {"Noise", &MSignalGenerator::noise, 0, 1, 0},
        {"Clean", &MSignalGenerator::clean, 0, 1, 0},
        {"Compress", &MSignalGenerator::compress, 0, 1, 0},
        {"Harmonize", &MSignalGenerator::harmonize, 0, 1, 0},
        {"SampleRatio", &MSignalGenerator::sampleRatio, 0, 1, 1.0},
        {"SampleAveraging", &MSignalGenerator::sampleAveraging, 1, 256, 1.0},
    };
    // Every setting gets its stored value before the window exists, which is what the check
    // against the stored value relies on.
    for (const GeneratorWindowsSetting& row : table)
        g.*row.setting = GeneratorWindowsStored(row);
    MSignalGeneratorEditorHarmonicsGenerator window(&g, f.editor, 0);
    EXPECT_EQ(window.GetId(), MString("SignalGenerator_Harmonics_Generator"));
    EXPECT_EQ(window.GetCaption(), MString("Harmonics generator"));
    GeneratorWindowsExpectSettings(window, g, table);

    // Shown as percent and as a multiple.
    auto* slope = dynamic_cast<MControlValue*>(panes_test::FindById(&window, "Slope"));
    ASSERT_NE(slope, nullptr);
    // The slope was just reset to -0.5, so percent formatting must show -50 somewhere in the text;
    // the full text is printed on failure.
    EXPECT_NE(GeneratorWindowsText(slope->GetValue()->FormatValue()).find("-50"), std::string::npos)
        << GeneratorWindowsText(slope->GetValue()->FormatValue());
    // Written straight to the field: the control reads the generator through its binding, with no
    // window refresh in between.
    g.sampleAveraging = 4;
    auto* averaging = dynamic_cast<MControlValue*>(panes_test::FindById(&window, "SampleAveraging"));
    ASSERT_NE(averaging, nullptr);
    EXPECT_EQ(averaging->GetValue()->FormatValue(), MString("4.0x"));
    // With the square law the normalized position is sqrt((4 - 1) / (256 - 1)) = sqrt(3 / 255),
    // about 0.108, where a linear control would give 3 / 255, about 0.012.
    EXPECT_DOUBLE_EQ(averaging->GetValue()->GetNormalized(), std::sqrt(3.0 / 255.0)) << "a square law";
}

TEST(HarmonicsGeneratorWindow, TheDetectionModeReadsUnknownNamesAsAccurateByPitch)
{
    int32_t mode = 0;
    // The enum value writes the chosen index straight into the local int through the binding.
    MValueEnum<MHarmonicDetectionMode> value(MValueBinding<int32_t>::Variable(mode));
    struct Row {
        const char* text;
        int32_t mode;
    };
    // The three names map to indices 0, 1 and 2; an empty text and an unknown name both fall back
    // to index 2.
    const Row rows[] = {{"Quick", 0}, {"Accurate by detection", 1}, {"Accurate by pitch", 2}, {"", 2}, {"Slow", 2}};
    for (const Row& row : rows) {
        // Cleared before each parse so that a parse which changed nothing could only pass the
        // "Quick" row.
        mode = 0;
        value.ParseText(MString(row.text));
        EXPECT_EQ(mode, row.mode) << row.text;
    }
    mode = 1;
    // Three choices give steps at 0, 0.5 and 1, so index 1 normalizes to 0.5.
    EXPECT_DOUBLE_EQ(value.GetNormalized(), 0.5);
    EXPECT_EQ(value.GetStepCount(), 3);
}

// Without a loaded sample the analysis is hidden; the ratio stays while
// analysed harmonics are stored.
TEST(HarmonicsGeneratorWindow, WithoutASampleTheAnalysisIsHidden)
{
    audio_test::TemporaryFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // Five bytes with a .wav name that are not an audio file.
    audio_test::WriteBytes(folder.File("noise.wav"), {1, 2, 3, 4, 5});
    struct Row {
        std::string path;
        bool available;
    };
    // Each row is a path and whether analysed harmonics are marked as stored; none of the paths
    // yields a loaded sample, so the rows differ only in the ratio control's visibility.
    const Row rows[] = {
        {"", false},
        {"", true},
        {folder.File("missing.wav"), true},
        {folder.File("noise.wav"), false}, // not audio
        {"/dev/zero", true},
        {folder.File(""), false}, // a folder
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.path + (row.available ? " with harmonics" : ""));
        // A fresh editor per row keeps any sample or state from the previous row out of this one.
        GeneratorWindowsFixture f;
        MSignalGenerator& g = f.Generator();
        g.sampleFilePath = GeneratorWindowsOwned(row.path);
        g.sampleAvailable = row.available;
        MSignalGeneratorEditorHarmonicsGenerator window(&g, f.editor, 1);
        // A zero length shows that the window's attempt to read the path loaded nothing and threw
        // nothing out of the constructor.
        EXPECT_EQ(g.GetSourceSample().GetLength(), 0);
        // The ratio control alone follows the stored-harmonics flag; all the analysis controls
        // below stay hidden regardless.
        EXPECT_EQ(window.GetSampleRatioControl()->IsVisible(), row.available);
        for (MControl* hidden : {static_cast<MControl*>(window.GetSampleEditor()),
                                 static_cast<MControl*>(window.GetPeriodEditor()), window.GetLog(),
                                 window.GetAveragingControl(), window.GetDetectionModeControl()})
            EXPECT_FALSE(hidden->IsVisible()) << GeneratorWindowsText(hidden->GetId());
        // A path that fails to load is kept as it was, not cleared.
        EXPECT_EQ(g.sampleFilePath, GeneratorWindowsOwned(row.path)) << "the stored path stays";
    }
}

class HarmonicsGeneratorSampleTest : public testing::Test {
protected:
    void SetUp() override
    {
        // Skips, rather than fails, every test of this fixture when sox is not available.
        if (!audio_test::HaveTool("sox"))
            GTEST_SKIP() << "sox is not installed (scripts/packages.sh lists it)";
        ASSERT_TRUE(folder.IsValid());
        // 441 Hz at 44.1 kHz: one period is 100 samples.
        sine = folder.File("sine.wav");
        // Half a second at 44100 Hz is 22050 samples, the length the tests expect; the path is
        // single-quoted for the shell.
        ASSERT_TRUE(audio_test::RunQuietly("sox -n -r 44100 -c 1 -b 16 '" + sine + "' synth 0.5 sine 441"));
    }
    audio_test::TemporaryFolder folder;
    std::string sine;
};

TEST_F(HarmonicsGeneratorSampleTest, AStoredPathIsReadAtOpeningAndShowsTheAnalysis)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    g.sampleFilePath = GeneratorWindowsOwned(sine);
    MSignalGeneratorEditorHarmonicsGenerator window(&g, f.editor, 2);
    EXPECT_EQ(g.GetSourceSample().GetLength(), 22050);
    // The sample image draws the generator's own sample object, not a copy.
    EXPECT_EQ(window.GetSampleImage().GetSource(), &g.GetSourceSample());
    for (MControl* shown : {window.GetSampleRatioControl(), static_cast<MControl*>(window.GetSampleEditor()),
                            static_cast<MControl*>(window.GetPeriodEditor()), window.GetLog(),
                            window.GetAveragingControl(), window.GetDetectionModeControl()})
        EXPECT_TRUE(shown->IsVisible()) << GeneratorWindowsText(shown->GetId());
}

// Loading a file keeps the report and the harmonics of the earlier analysis
// until the position (or averaging, or mode) changes; a file that does not
// load changes nothing.
TEST_F(HarmonicsGeneratorSampleTest, LoadingDoesNotAnalyseUntilThePositionMoves)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    // The flag and a marked first magnitude stand for an earlier analysis that loading must not
    // disturb.
    g.sampleAvailable = true;
    g.sampleMagnitudes[0] = 0.25f;
    MSignalGeneratorEditorHarmonicsGenerator window(&g, f.editor, 0);
    auto* log = static_cast<MEdit*>(window.GetLog());
    const MString before = log->GetText();

    window.LoadSampleFile(GeneratorWindowsOwned(sine));
    EXPECT_EQ(g.sampleFilePath, GeneratorWindowsOwned(sine));
    EXPECT_EQ(g.GetSourceSample().GetLength(), 22050);
    // Loading alone writes nothing to the log.
    EXPECT_EQ(log->GetText(), before);
    EXPECT_EQ(g.sampleMagnitudes[0], 0.25f) << "the earlier analysis stays";
    // The sample editor appears only once the window's sample controls are updated after the load.
    window.UpdateSampleControls();
    EXPECT_TRUE(window.GetSampleEditor()->IsVisible());

    // Dragging the position line analyses the new sample.
    ASSERT_EQ(window.GetPositionLine().GetValue(), &g.samplePosition);
    // The position is written directly and the line's change event fired by hand, as a drag of the
    // line would.
    g.samplePosition = 0.5;
    window.GetPositionLine().OnChange.Fire(MOnNotifyParams(nullptr, &window.GetPositionLine()));
    // rfind with position 0 is a starts-with test: the log must begin with the success message.
    EXPECT_TRUE(GeneratorWindowsText(log->GetText()).rfind("Sample analyzed successfully.", 0) == 0)
        << GeneratorWindowsText(log->GetText());
    EXPECT_NE(g.sampleMagnitudes[0], 0.25f);
    // The extracted period has exactly one table length, and the period image below shows that
    // same object.
    EXPECT_EQ(g.GetExtractedPeriod().GetLength(), MSignalGenerator::kTableSize);
    EXPECT_EQ(window.GetPeriodImage().GetSource(), &g.GetExtractedPeriod());

    // A file that is not audio throws; path and harmonics stay.
    const float analysed = g.sampleMagnitudes[1];
    // Nine ASCII bytes under a .wav name, which the loader must refuse.
    audio_test::WriteBytes(folder.File("text.wav"), {'n', 'o', 't', ' ', 'a', 'u', 'd', 'i', 'o'});
    EXPECT_THROW(window.LoadSampleFile(GeneratorWindowsOwned(folder.File("text.wav"))), MException);
    EXPECT_EQ(g.sampleFilePath, GeneratorWindowsOwned(sine));
    // The earlier analysis survives the failed load along with the path.
    EXPECT_EQ(g.sampleMagnitudes[1], analysed);
}

TEST(HarmonicsGeneratorWindow, RandomSeedStepsTheProcessWideStateEachTime)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    MSignalGeneratorEditorHarmonicsGenerator window(&g, f.editor, 0);
    // The second seed sets the 64-bit state that the button steps, as the expected values below
    // show.
    MRandom::SetSeeds(7, 1234);
    auto* button = static_cast<MButton*>(panes_test::FindById(&window, "NewSeed"));
    ASSERT_NE(button, nullptr);
    button->OnButtonClick.Fire(MOnClickParams(nullptr, button, {}));
    // One linear congruential step from 1234: 1234 * 214013 + 2531011 = 266623053, in unsigned
    // 64-bit arithmetic.
    const uint64_t first = 1234ull * 214013ull + 2531011ull;
    EXPECT_EQ(g.seed, first);
    // The timbre from the first seed, kept to show the second seed changes it.
    std::vector<float> timbre(g.magnitudes, g.magnitudes + MSignalGenerator::kMaxHarmonics);
    button->OnButtonClick.Fire(MOnClickParams(nullptr, button, {}));
    EXPECT_EQ(g.seed, first * 214013ull + 2531011ull);
    // The button advances the process-wide random state rather than a copy, so any later draw
    // continues from the new seed.
    EXPECT_EQ(MRandom::gSeed64, g.seed) << "the next random name draws from the state after it";
    EXPECT_NE(std::vector<float>(g.magnitudes, g.magnitudes + MSignalGenerator::kMaxHarmonics), timbre)
        << "two seeds, two timbres";
}

// Records what the editor reports: which notify events fire and in what order, how many changes,
// and each item event as (0 for even or 1 for odd, item).
struct GeneratorWindowsNotes : MEventTarget {
    std::vector<int32_t> notified;
    int32_t changes = 0;
    std::vector<std::pair<int32_t, int32_t>> items;
    void Harmonics(MOnNotifyParams*) { notified.push_back(MSignalGeneratorEditor::kNotifyHarmonics); }
    void Values(MOnNotifyParams*) { notified.push_back(MSignalGeneratorEditor::kNotifyValues); }
    void Changed(MOnNotifyParams*) { ++changes; }
    void Even(MOnItemParams<int>* p) { items.emplace_back(0, p->item); }
    void Odd(MOnItemParams<int>* p) { items.emplace_back(1, p->item); }
    // Hooks every recorder to the editor's events; the test must call it before the actions it
    // observes.
    void Attach(MSignalGeneratorEditor& editor)
    {
        editor.OnNotify[MSignalGeneratorEditor::kNotifyHarmonics].AddHandler(this, &GeneratorWindowsNotes::Harmonics);
        editor.OnNotify[MSignalGeneratorEditor::kNotifyValues].AddHandler(this, &GeneratorWindowsNotes::Values);
        editor.OnChange.AddHandler(this, &GeneratorWindowsNotes::Changed);
        editor.OnItem[MSignalGeneratorEditor::kItemAdvancedEven].AddHandler(this, &GeneratorWindowsNotes::Even);
        editor.OnItem[MSignalGeneratorEditor::kItemAdvancedOdd].AddHandler(this, &GeneratorWindowsNotes::Odd);
    }
};

TEST(HarmonicsGeneratorWindow, ControlChangesRebuildAndReachTheEditorButThePositionLineDoesNot)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    MSignalGeneratorEditorHarmonicsGenerator window(&g, f.editor, 0);
    GeneratorWindowsNotes notes;
    notes.Attach(*f.editor);
    // A full fullness changes the inputs, so the rebuild below must yield magnitudes that differ
    // from the snapshot.
    g.fullness = 1;
    std::vector<float> before(g.magnitudes, g.magnitudes + MSignalGenerator::kMaxHarmonics);
    for (const char* id : {"Harmonicity", "Sharpen", "SampleRatio", "SampleAveraging", "DetectionMode"}) {
        SCOPED_TRACE(id);
        notes.notified.clear();
        notes.changes = 0;
        MControl* control = panes_test::FindById(&window, id);
        ASSERT_NE(control, nullptr);
        // Runs the control's change handler as a user edit would, without changing its value.
        control->ExecuteOnChange();
        // Each of these controls must raise exactly one harmonics notification and nothing else.
        EXPECT_EQ(notes.notified, std::vector<int32_t>{MSignalGeneratorEditor::kNotifyHarmonics});
        EXPECT_EQ(notes.changes, 1) << "the generator editor's on-change runs";
    }
    EXPECT_NE(std::vector<float>(g.magnitudes, g.magnitudes + MSignalGenerator::kMaxHarmonics), before)
        << "the generator recomputed its harmonics";
    notes.notified.clear();
    // The position line reaches neither the editor's notifications nor a rebuild; with no sample,
    // the log only reports that none is loaded.
    window.GetPositionLine().OnChange.Fire(MOnNotifyParams(nullptr, &window.GetPositionLine()));
    EXPECT_TRUE(notes.notified.empty());
    EXPECT_EQ(static_cast<MEdit*>(window.GetLog())->GetText(), MString("Sample not loaded or too short."));
}

TEST(HarmonicsGeneratorWindow, TheEditorOpensItsOwnWindowOnTheGeneratorButton)
{
    GeneratorWindowsFixture f;
    auto* button = static_cast<MButton*>(panes_test::FindById(f.editor, "Generator"));
    ASSERT_NE(button, nullptr);
    button->OnButtonClick.Fire(MOnClickParams(nullptr, button, {}));
    // The cast is null if the editor's slot holds no window or a window of another kind.
    auto* window = dynamic_cast<MSignalGeneratorEditorHarmonicsGenerator*>(
        f.editor->GetSubWindow(MSignalGeneratorEditor::kSubWindowHarmonicsGenerator));
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(&window->GetGenerator(), &f.Generator());
    EXPECT_EQ(window->GetGeneratorEditor(), f.editor);
}

// --- Advanced settings window -----------------------------------------------------

TEST(GeneratorAdvancedWindow, ControlsEditTheGeneratorWithTheirRangesAndResetValues)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    const std::vector<GeneratorWindowsSetting> table = {
        {"Depth", &MSignalGenerator::customSampleDepth, 0, 1, 0},
        {"Phase", &MSignalGenerator::phase, -1, 1, 0},
        {"Skew", &MSignalGenerator::skew, -1, 1, 0},
        {"FullSkew", &MSignalGenerator::fullSkew, -1, 1, 0},
        {"Halve", &MSignalGenerator::halve, -1, 1, 0},
        {"1", &MSignalGenerator::fundamental, -1, 1, 1.0},
    };
    for (const GeneratorWindowsSetting& row : table)
        g.*row.setting = GeneratorWindowsStored(row);
    // The window is built once for each of the three values of its last constructor argument, and
    // every build must pass the same checks.
    for (int32_t kind : {0, 1, 2}) {
        SCOPED_TRACE(kind);
        // Restored on each pass because the previous pass left every setting at its reset value.
        for (const GeneratorWindowsSetting& row : table)
            g.*row.setting = GeneratorWindowsStored(row);
        MSignalGeneratorEditorAdvanced window(&g, f.editor, kind);
        EXPECT_EQ(window.GetId(), MString("SignalGenerator_AdvancedSettings"));
        EXPECT_EQ(window.GetCaption(), MString("Advanced settings"));
        GeneratorWindowsExpectSettings(window, g, table);
        // Harmonics 2 to 8 each have a level control named by the number and a phase control with
        // "phase" appended; they map to array indices n - 2, so 0 to 6.
        for (int32_t n = 2; n <= 8; ++n) {
            const std::string level = std::to_string(n);
            const std::string phase = level + "phase";
            MValueDouble* levelValue = GeneratorWindowsNumber(&window, level.c_str());
            MValueDouble* phaseValue = GeneratorWindowsNumber(&window, phase.c_str());
            ASSERT_NE(levelValue, nullptr) << level;
            ASSERT_NE(phaseValue, nullptr) << phase;
            EXPECT_EQ(levelValue->GetMinimum(), -1);
            EXPECT_EQ(phaseValue->GetMinimum(), 0);
            EXPECT_EQ(phaseValue->GetMaximum(), 1);
            levelValue->SetValue(0.5);
            phaseValue->SetValue(0.25);
            EXPECT_EQ(g.harmonicLevels[n - 2], 0.5);
            EXPECT_EQ(g.harmonicPhases[n - 2], 0.25);
            levelValue->SetToDefault();
            // Only the level's reset is checked; levels reset to zero.
            EXPECT_EQ(g.harmonicLevels[n - 2], 0);
        }
    }
}

// Levels of harmonics 2 … 8 carry tags 0, 2, … 12 and their phases 1, 3, …
// 13; the editor turns a tag k into its item events (k even: 2j → j).
TEST(GeneratorAdvancedWindow, HarmonicControlsReportTheirTagsThroughTheEditor)
{
    GeneratorWindowsFixture f;
    GeneratorWindowsNotes notes;
    notes.Attach(*f.editor);
    auto* window = dynamic_cast<MSignalGeneratorEditorAdvanced*>(
        f.editor->OpenSubWindow(MSignalGeneratorEditor::kSubWindowAdvanced));
    ASSERT_NE(window, nullptr);
    // The lookup's second argument is returned when no tag is attached, so -1 means the
    // fundamental carries none.
    EXPECT_EQ(panes_test::FindById(window, "1")->GetAttachmentValue(MSignalGeneratorEditorAdvanced::kHarmonicTag, -1),
              -1)
        << "the fundamental has no tag";
    for (int32_t n = 2; n <= 8; ++n) {
        for (int32_t k = 0; k < 2; ++k) {
            const std::string id = std::to_string(n) + (k ? "phase" : "");
            SCOPED_TRACE(id);
            MControl* control = panes_test::FindById(window, id.c_str());
            ASSERT_NE(control, nullptr);
            // For example harmonic 5's phase has tag 2 * 3 + 1 = 7, which the editor reports as
            // odd item 3.
            const int32_t tag = 2 * (n - 2) + k;
            EXPECT_EQ(control->GetAttachmentValue(MSignalGeneratorEditorAdvanced::kHarmonicTag, -1), tag);
            notes.items.clear();
            notes.changes = 0;
            control->ExecuteOnChange();
            // Exactly one item event per change: an even tag goes to the even event and an odd tag
            // to the odd one, each with tag / 2.
            EXPECT_EQ(notes.items, (std::vector<std::pair<int32_t, int32_t>>{{tag % 2, tag / 2}}));
            EXPECT_EQ(notes.changes, 1) << "the window's change reaches the editor";
        }
    }
    // The shape controls also reach the editor's value event; the depth does not.
    notes.notified.clear();
    panes_test::FindById(window, "Skew")->ExecuteOnChange();
    panes_test::FindById(window, "Depth")->ExecuteOnChange();
    // Skew raises exactly one values notification and Depth adds none, so the list holds a single
    // entry.
    EXPECT_EQ(notes.notified, std::vector<int32_t>{MSignalGeneratorEditor::kNotifyValues});
}

TEST(GeneratorAdvancedWindow, TransformationsOpenCollapsedOnlyWhenBothCurvesAreOff)
{
    struct Row {
        bool transform;
        bool amplitude;
        bool collapsed;
    };
    // The panel opens collapsed only when both curves are off; any enabled curve opens it
    // expanded.
    const Row rows[] = {{false, false, true}, {true, false, false}, {false, true, false}, {true, true, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.transform) + std::to_string(row.amplitude));
        GeneratorWindowsFixture f;
        MSignalGenerator& g = f.Generator();
        g.transformEnabled = row.transform;
        g.amplitudeTransformEnabled = row.amplitude;
        MSignalGeneratorEditorAdvanced window(&g, f.editor, 0);
        EXPECT_EQ(window.GetTransformationsPanel()->IsCollapsed(), row.collapsed);
        // The panel can be collapsed in every row, whatever its opening state.
        EXPECT_TRUE(window.GetTransformationsPanel()->HasFlag(MControlFlag::Collapsable));
        EXPECT_EQ(window.GetTransform()->IsEnabled(), row.transform);
        EXPECT_EQ(window.GetAmplitudeTransform()->IsEnabled(), row.amplitude);
        // The curve editor edits the generator's own transform envelope, not a copy.
        EXPECT_EQ(window.GetTransform()->GetGraph().GetEnvelope(), &g.transform);
    }
}

TEST(GeneratorAdvancedWindow, TheEnableSwitchTurnsItsCurveOnAndReportsAChange)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    MSignalGeneratorEditorAdvanced window(&g, f.editor, 0);
    struct Counter : MEventTarget {
        int32_t count = 0;
        void Changed(MOnNotifyParams*) { ++count; }
    } counter;
    window.OnChange.AddHandler(&counter, &Counter::Changed);
    MEnvelopeEditorControl* curve = window.GetAmplitudeTransform();
    ASSERT_GE(curve->GetCaptionButtonCount(), 1);
    // The enable switch is the curve's last caption button.
    auto* enable = dynamic_cast<MCaptionButtonEnable*>(curve->GetCaptionButton(curve->GetCaptionButtonCount() - 1));
    ASSERT_NE(enable, nullptr);
    EXPECT_EQ(enable->GetName(), MString("Enable"));
    EXPECT_EQ(enable->GetPanel(), curve);
    enable->Click(&window, true);
    // Only the amplitude curve is turned on; the other transform's flag is untouched.
    EXPECT_TRUE(g.amplitudeTransformEnabled);
    EXPECT_FALSE(g.transformEnabled);
    EXPECT_TRUE(curve->IsEnabled());
    // A single click reports exactly one change through the window.
    EXPECT_EQ(counter.count, 1);
}

TEST(GeneratorAdvancedWindow, TheCustomSamplePanelIsEnabledOnceASampleIsLoaded)
{
    GeneratorWindowsFixture f;
    MSignalGenerator& g = f.Generator();
    // The panel's enabled state is read from this flag when the window is built; the inner scope
    // ends the first window before the second is made.
    g.customSampleEnabled = true;
    {
        MSignalGeneratorEditorAdvanced window(&g, f.editor, 0);
        EXPECT_TRUE(window.GetCustomSamplePanel()->IsEnabled());
    }
    g.customSampleEnabled = false;
    MSignalGeneratorEditorAdvanced window(&g, f.editor, 0);
    EXPECT_FALSE(window.GetCustomSamplePanel()->IsEnabled());

    // Only the loading part needs sox; the checks above run without it.
    if (!audio_test::HaveTool("sox"))
        GTEST_SKIP() << "sox is not installed (scripts/packages.sh lists it)";
    audio_test::TemporaryFolder folder;
    ASSERT_TRUE(folder.IsValid());
    // A file that is not audio: refused, nothing changes.
    audio_test::WriteBytes(folder.File("text.wav"), {'n', 'o', 'p', 'e'});
    EXPECT_THROW(window.LoadCustomSample(GeneratorWindowsOwned(folder.File("text.wav"))), MException);
    // A refused file leaves both the flag and the panel off.
    EXPECT_FALSE(g.customSampleEnabled);
    EXPECT_FALSE(window.GetCustomSamplePanel()->IsEnabled());
    // Stereo: the first channel, a square wave of 100 frames, peak 1 after scaling.
    const std::string wav = folder.File("square.wav");
    // Makes 100 stereo frames of a 441 Hz square wave and keeps the first channel as is while
    // scaling the second to 0.1, so the channels differ in level.
    ASSERT_TRUE(audio_test::RunQuietly("sox -n -r 44100 -c 2 -b 16 '" + wav +
                                       "' synth 100s square 441 square 441 remix 1 2v0.1"));
    // A successful load turns the custom sample on and enables its panel.
    window.LoadCustomSample(GeneratorWindowsOwned(wav));
    EXPECT_TRUE(g.customSampleEnabled);
    EXPECT_TRUE(window.GetCustomSamplePanel()->IsEnabled());
    // The largest absolute value in the loaded table must be 1 within float tolerance, which the
    // test's own comment attributes to scaling.
    float peak = 0;
    for (float v : g.customTable)
        peak = std::max(peak, std::fabs(v));
    EXPECT_FLOAT_EQ(peak, 1.0f);
}

} // namespace
