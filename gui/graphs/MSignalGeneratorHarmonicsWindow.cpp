/*
 * Builds the harmonics-generator window of a signal-generator editor: a generator panel and a
 * post-processor panel whose controls are bound straight to the generator's settings, and a
 * sample-analyser panel with a file button, a log and two graphs. Each value control and the
 * detection switch run a recompute handler and then OnForward, which fires the editor's
 * kNotifyHarmonics, so listeners hear of a change only after ApplyHarmonics has rebuilt the
 * harmonics and wave table. Analysis settings, the detection switch and the dragged position line
 * first re-analyse the loaded sample. UpdateSampleControls shows the analyser's controls only
 * while the generator holds a sample with audio.
 */
#include "gui/graphs/MSignalGeneratorHarmonicsWindow.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "dsp/MAudioFile.h"
#include "dsp/MSignalGenerator.h"
#include "dsp/MSignalGeneratorSampleFile.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "values/MAudioDSPNames.h"
#include "values/MValueEnum.h"
#include "values/MValueUnits.h"

namespace {

// Help texts keyed by control id, looked up through GeneratorWindowHelpText; the "window" entry is
// the window's own help.
const MGeneratorWindowHelp kHarmonicsWindowHelp[] = {
    {"window", "<name>Harmonics generator</name> is a powerful tool, that can generate various harmonics-based timbres and even analyze a sample file and extract harmonics from it."},
    {"Generator", "<name>Generator panel</name> contains parameters of the harmonics generator. By touching any of the parameters, the harmonics are changed, however only <reference>Random seed</reference> button changes the structure completely. Other parameters can be used to tweak the results."},
    {"Harmonicity", "<name>Harmonicity</name> controls the ratio between natural harmonics and those, which sound disharmonically (despite the title \"harmonics\"). Assuming 1st harmonic is the fundamental, 2nd harmonic is 1 octave above, 4th is 2 octaves above, both can be considered very natural. 3rd harmonic is a 1 octave and 5th above the fundamental, and is still pretty harmonic, but less than the octaves. 5th harmonic is 2 octaves and major 3rd above the fundamental. Such a tone may sound very disharmonic in minor scales for example. Higher harmonics are often very disharmonic and produce typical ringing timbres. <p>When harmonicity parameter is set to 100%, only octaves are allowed. By lowering the value more and more disharmonic harmonics are created and with 0% all frequencies are allowed. For values below 0% disharmonics are preferred, hence you can expect more ringing timbres."},
    {"Slope", "<name>Slope</name> defines the amount of higher harmonics compared to lower ones. When 0%, the higher harmonics have the same levels as lower ones. Typically you use values below 0%, which attenuates the higher harmonics making the resulting sound darker. Similarly values above 0% make the sound brighter."},
    {"Fullness", "<name>Fullness</name> controls the number of generated harmonics. With values around 0% the resulting timbers will contain only a few harmonics making the sound clear. Higher values increase number of harmonics making the timbre rich."},
    {"FundamentalMinimum", "<name>Fundamental</name> controls the minimum level of the fundamental (1st harmonic). Most sounds have the fundamental very strong as it carries the pitch."},
    {"NewSeed", "<name>Random seed button</name> generates a new series of harmonics. Pressing this button will create a whole new timbre."},
    {"PostProcessor", "<name>Post-processor panel</name> contains parameters of the harmonics post-processor. The generator and sample analyzer first create a series of harmonics, the timbre. These harmonics are mixed depending on the <reference>Sample ratio</reference> parameter. After that the post-processor is engaged, which can further transform the harmonics in several ways."},
    {"Sharpen", "<name>Sharpen</name> is a sort of soft compression/expanding unit. Values below 0% increase the level of silent harmonics, while values above 0% increase their level."},
    {"Noise", "<name>Noise</name> defines amount of noise added to the timbre. Noise can make the results dirty providing much richer timbres."},
    {"Clean", "<name>Clean</name> controls the threshold of a gate. It basically attenuates or removes harmonics below this level making the output cleaner."},
    {"Compress", "<name>Compress</name> smallers dynamic range of the harmonics by increasing levels of the silent ones, but keeping levels of the loud ones."},
    {"Harmonize", "<name>Harmonize</name> creates additional higher harmonics from existing ones. This is especially useful to transform rich dirty disharmonic timbres into similarly rich but more harmonic timbres."},
    {"SampleAnalyzer", "<name>Sample analyzer panel</name> contains paramters of the sample analyzer. If there is no sample loaded, the sample analyzer is turned off. The analyzer takes a selected sample and a position within it, analyzes one period of the signal waveform and producs the output set of harmonics. You can then combine these harmonics with the output of the generator using <reference>Sample ratio</reference> parameter.<p>The sample itself is no store with the plugin settings. Instead the path to the target sample file is stored along with the analyzed harmonics. If the sample file is not available, you cannot modify the analysis parameters and the last analyzed harmonics are used. This means that you actually don't need to have the analyzed file available on the computer you are using the settings on."},
    {"SampleRatio", "<name>Sample ratio</name> controls the ratio between the harmonics generator and the sample analyzer. When this is 0% the sample analyzer is disabled. When this is 100% the harmonics generator is disabled."},
    {"SampleAveraging", "<name>Averaging</name> controls number of iterations when extracting the sample harmonics. When a single iteration is taken, it is very prone to errors, because the tiny little part of the signal doesn't carry enough information to extract its structure accurately enough. By using multiple iterations, the errors are diminished and the true signal starts being dominant. Note that higher value requires more CPU when analyzing the harmonics. It has no effect on actual processing."},
    {"DetectionMode", "<name>Detection mode</name> controls the algorithm used to detect signal properties. <value>Quick</value> mode is the most efficient when it comes to CPU power, however provides the least accurate results. All other modes have similar CPU requirements, but provide different results, mainly in terms of harmonic accuracy. There is no general comparison of audio quality, so you should experiment or simply leave the default value."},
    {"File", "<name>Load file button</name> lets you select a sample file to analyzer."},
    {"Sample", "<name>Sample graph</name> shows the analyzed sample and contains a position mark which shows the position in the sample which is analyzed and the harmonics are extracted from. You can drag this vertical line to specify this position."},
    {"SamplePeriod", "<name>Period graph</name> shows the image of one period of the analyzed signal."},
};

MString HarmonicsWindowHelpText(const char* id) { return GeneratorWindowHelpText(kHarmonicsWindowHelp, id); }

// Audio counts as present only when the sample has at least one channel and a non-zero length; an
// empty file of several channels is treated as no sample.
bool HarmonicsWindowHasAudio(const MAudioSample& sample)
{
    return sample.GetChannelCount() > 0 && sample.GetLength() > 0;
}

} // namespace

MSignalGeneratorEditorHarmonicsGenerator::MSignalGeneratorEditorHarmonicsGenerator(MSignalGenerator* generator,
                                                                                   MSignalGeneratorEditor* editor,
                                                                                   int32_t valueControlKind)
    : MWindow(editor, "SignalGenerator_Harmonics_Generator", MString(), 0), fGenerator(generator), fEditor(editor),
      fValueControlKind(valueControlKind)
{
    // The position line edits the generator's samplePosition directly, so dragging it moves the
    // analysed position without a copy step.
    fPositionLine.SetValue(&generator->samplePosition);
    SetCaption(GeneratorWindowTranslate("Harmonics generator"), 2);
    SetHelp(HarmonicsWindowHelpText("window"));
    SetFlag(MControlFlag::SaveSubControlState, false);
    AddCloseButtonLayout(fClose, this);
    // The presets bar comes from the hook for this window type; the destructor frees it before the
    // child controls.
    fPresets = MGeneratorWindowPresetsHook<MSignalGeneratorEditorHarmonicsGenerator>::Make(*this);

    // Sliders (kind 0) are wide and get two per row; knobs and buttons fit four per row.
    const int32_t columns = valueControlKind != 0 ? 4 : 2;
    auto* top = new MLayoutTop(this);
    auto* generatorPanel = new MPanel(this, "Generator", true);
    generatorPanel->SetCaption(GeneratorWindowTranslate("Generator"), 2);
    generatorPanel->SetHelp(HarmonicsWindowHelpText("Generator"));
    top->AddControl(generatorPanel);
    new MLayoutGrid(generatorPanel, columns, 1);
    // The handler of the generator and post-processor controls: it recomputes without re-analysing
    // the sample.
    const auto change = &MSignalGeneratorEditorHarmonicsGenerator::OnParameterChange;
    // Each control gets a reset value: harmonicity 0.5 on -1 to 1, slope -0.5 on -1 to 1, fullness
    // 0.5 and fundamental 0.75 on 0 to 1.
    AddValueControl(generatorPanel, "Harmonicity", "Harmonicity",
                    new MValuePercents(MValueBinding<double>::Variable(generator->harmonicity), -1, 1), 0.5,
                    "Harmonicity", change);
    AddValueControl(generatorPanel, "Slope", "Slope",
                    new MValuePercents(MValueBinding<double>::Variable(generator->slope), -1, 1), -0.5, "Slope",
                    change);
    AddValueControl(generatorPanel, "Fullness", "Fullness",
                    new MValuePercents(MValueBinding<double>::Variable(generator->fullness), 0, 1), 0.5, "Fullness",
                    change);
    AddValueControl(generatorPanel, "Fundamental", "FundamentalMinimum",
                    new MValuePercents(MValueBinding<double>::Variable(generator->fundamentalMinimum), 0, 1), 0.75,
                    "FundamentalMinimum", change);
    auto* seed = new MButton(generatorPanel, "NewSeed", MContent(GeneratorWindowTranslate("Random seed"), 119));
    seed->SetHelp(HarmonicsWindowHelpText("NewSeed"));
    seed->OnButtonClick.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnNewSeed);
    (new MLayoutBottom(generatorPanel))->AddControl(seed);

    auto* post = new MPanel(this, "PostProcessor", true);
    post->SetCaption(GeneratorWindowTranslate("Post-processor"), 2);
    post->SetHelp(HarmonicsWindowHelpText("PostProcessor"));
    top->AddControl(post);
    new MLayoutGrid(post, columns, 1);
    // Only Sharpen reaches below zero (range -1 to 1); the other four run 0 to 1, and all five
    // reset to 0.
    struct PostControl {
        const char* id;
        double* setting;
        double minimum;
    };
    const PostControl postControls[] = {
        {"Sharpen", &generator->sharpen, -1}, {"Noise", &generator->noise, 0},
        {"Clean", &generator->clean, 0},      {"Compress", &generator->compress, 0},
        {"Harmonize", &generator->harmonize, 0},
    };
    for (const PostControl& p : postControls)
        AddValueControl(post, p.id, p.id, new MValuePercents(MValueBinding<double>::Variable(*p.setting), p.minimum, 1),
                        0, p.id, change);

    auto* analyser = new MPanel(this, "SampleAnalyzer", true);
    analyser->SetCaption(GeneratorWindowTranslate("Sample analyzer"), 2);
    analyser->SetHelp(HarmonicsWindowHelpText("SampleAnalyzer"));
    // The analyser panel is the client control, so it takes the room left under the two top
    // panels.
    SetClientControl(analyser);
    // The ratio has a grid of its own: the analysis controls beside it are
    // hidden without a sample, and a hidden cell still claims its column's
    // width, which would leave the ratio none.
    new MLayoutGrid(analyser, 2, 1);
    fRatioControl = AddValueControl(analyser, "Sample ratio", "SampleRatio",
                                    new MValuePercents(MValueBinding<double>::Variable(generator->sampleRatio), 0, 1),
                                    1.0, "SampleRatio", change);
    // A second grid, four columns wide, holds averaging and detection, which are hidden together
    // whenever no sample is loaded.
    new MLayoutGrid(analyser, 4, 1);
    // Averaging runs from 1 to 256 iterations and is shown through a square scale; AddValueControl
    // sets the reset of 1.0 on this inner value, not on the wrapper.
    auto* averaging = new MValueDouble(MValueBinding<double>::Variable(generator->sampleAveraging), 1, 256);
    averaging->SetFormat("{0.1}x");
    fAveragingControl = AddValueControl(analyser, "Averaging", "SampleAveraging",
                                        new MValueScaleSqr(averaging, true), 1.0, "SampleAveraging",
                                        &MSignalGeneratorEditorHarmonicsGenerator::OnAnalysisChange);
    auto* detection = new MSwitcher(
        analyser, "DetectionMode",
        new MValueEnum<MHarmonicDetectionMode>(MValueBinding<int32_t>::Variable(generator->detectionMode)),
        MControlValue::kOwnsValue);
    detection->SetHelp(HarmonicsWindowHelpText("DetectionMode"));
    // The switcher is not made by AddValueControl, so it hooks re-analysis and forwarding itself,
    // in the same order: recompute first, notify second.
    detection->OnChange.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnAnalysisChange);
    detection->OnChange.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnForward);
    CreateLabeledControl(analyser, GeneratorWindowTranslate("Detection mode"), detection);
    fDetectionControl = detection;

    auto* file = new MButton(analyser, "File", MContent(GeneratorWindowTranslate("Load file")));
    file->SetHelp(HarmonicsWindowHelpText("File"));
    file->OnButtonClick.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnLoadFile);
    (new MLayoutTop(analyser))->AddControl(file);
    // The log starts with the generator's current analysis message; ApplyHarmonics replaces the
    // text after each recompute.
    auto* log = new MMultiLineEdit(analyser, "Log", generator->GetAnalysisMessage(), false);
    log->SetControlType(3);
    fLog = log;
    (new MLayoutBottom(analyser))->AddControl(log);

    auto* pictures = new MLayoutHorizontal(analyser);
    fSampleEditor = new MGraphEditor(analyser, "Sample");
    fSampleEditor->SetCaption(GeneratorWindowTranslate("Sample"), 1);
    fPositionLine.SetColorIndex(2); // the style's red
    // Dragging the line re-analyses at the new position; it is not forwarded as kNotifyHarmonics,
    // but ApplyHarmonics still runs the editor's OnChange.
    fPositionLine.OnChange.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnAnalysisChange);
    fSampleEditor->AddGraph(&fPositionLine, true);
    fSampleEditor->AddGraph(&fSampleImage, false);
    fPeriodEditor = new MGraphEditor(analyser, "SamplePeriod");
    fPeriodEditor->SetCaption(GeneratorWindowTranslate("Period"), 1);
    fPeriodEditor->AddGraph(&fPeriodImage, true);
    // Both graphs share the minimal size, the percent axis and the -1 to 1 range of sample
    // amplitude.
    for (MGraphEditor* graphEditor : {fSampleEditor, fPeriodEditor}) {
        graphEditor->SetMinimalSize({250, 150});
        graphEditor->SetYAxisRenderer(&fPercentAxis);
        graphEditor->SetRangeY(-1, 1);
        graphEditor->SetHelp(HarmonicsWindowHelpText(graphEditor == fSampleEditor ? "Sample" : "SamplePeriod"));
        pictures->AddControl(graphEditor);
    }

    // When no audio is in memory, as after state restored with only a file path, the sample is
    // reloaded from the stored path before the controls' visibility is decided.
    if (!HarmonicsWindowHasAudio(generator->GetSourceSample()))
        ReloadSample();
    UpdateSampleControls();
}

MSignalGeneratorEditorHarmonicsGenerator::~MSignalGeneratorEditorHarmonicsGenerator()
{
    // The controls use the graphs, the axis and the presets bar this window
    // holds: they go first.
    fPresets.reset();
    DeleteChildren(0);
}

MControl* MSignalGeneratorEditorHarmonicsGenerator::AddValueControl(
    MControl* panel, const char* label, const char* id, MValue* value, double reset, const char* help,
    void (MSignalGeneratorEditorHarmonicsGenerator::*change)(MOnNotifyParams*))
{
    // Only a plain number or a square-scaled number takes the reset value; for the scaled one it
    // goes to the wrapped value, which the static_cast requires to be an MValueDouble. Other value
    // types keep their own default.
    if (auto* number = dynamic_cast<MValueDouble*>(value))
        number->SetDefault(reset);
    else if (auto* scaled = dynamic_cast<MValueScaleSqr*>(value))
        static_cast<MValueDouble&>(scaled->GetInner()).SetDefault(reset);
    MControl* control = CreateValueControl(panel, fValueControlKind, GeneratorWindowTranslate(label), id, value,
                                           MControlValue::kOwnsValue);
    // Without a control for this kind, ownership of the value never passed on, so it is deleted
    // here; the caller's field then stays null, which UpdateSampleControls checks before touching
    // it.
    if (!control) {
        delete value;
        return nullptr;
    }
    control->SetHelp(HarmonicsWindowHelpText(help));
    // The change handler is added before OnForward, so the generator is recomputed before the
    // editor's listeners are told.
    control->OnChange.AddHandler(this, change);
    control->OnChange.AddHandler(this, &MSignalGeneratorEditorHarmonicsGenerator::OnForward);
    return control;
}

void MSignalGeneratorEditorHarmonicsGenerator::OnForward(MOnNotifyParams* params)
{
    // Without an editor the change only recomputes; the original sender is passed on so listeners
    // see which control moved.
    if (fEditor)
        fEditor->OnNotify[MSignalGeneratorEditor::kNotifyHarmonics].Fire(MOnNotifyParams(nullptr, params->sender));
}

void MSignalGeneratorEditorHarmonicsGenerator::ReloadSample()
{
    // An empty path frees the sample as well.
    ReloadSignalGeneratorSample(*fGenerator);
}

void MSignalGeneratorEditorHarmonicsGenerator::ApplyHarmonics()
{
    // Order matters: Update recomputes the harmonics and the analysis message, the log and period
    // graph show them, and only then is the wave table rebuilt from the new harmonics.
    fGenerator->Update();
    // The cast holds because fLog is the multi-line edit made in the constructor.
    static_cast<MEdit*>(fLog)->SetText(fGenerator->GetAnalysisMessage());
    fPeriodImage.SetSource(&fGenerator->GetExtractedPeriod());
    fPeriodEditor->Invalidate();
    fGenerator->UpdateWaveTable();
    // The editor is redrawn and its OnChange runs, so its viewer and bindings follow the new wave
    // table.
    if (fEditor) {
        fEditor->Invalidate();
        fEditor->ExecuteOnChange();
    }
}

void MSignalGeneratorEditorHarmonicsGenerator::UpdateSampleControls()
{
    const bool loaded = HarmonicsWindowHasAudio(fGenerator->GetSourceSample());
    // The ratio stays visible without a loaded file while an earlier analysis is still available,
    // because those stored harmonics are still mixed in by the ratio.
    if (fRatioControl)
        fRatioControl->SetVisible(loaded || fGenerator->sampleAvailable);
    // The graphs, log, averaging and detection need the audio itself and show only while a sample
    // is loaded; null entries are skipped.
    for (MControl* control : {static_cast<MControl*>(fSampleEditor), static_cast<MControl*>(fPeriodEditor), fLog,
                              fAveragingControl, fDetectionControl})
        if (control)
            control->SetVisible(loaded);
    if (loaded)
        fSampleImage.SetSource(&fGenerator->GetSourceSample());
    else
        fSampleImage.SetSource(nullptr);
    // The period graph is given a new source only when the extracted period holds audio; otherwise
    // it keeps what it showed.
    if (HarmonicsWindowHasAudio(fGenerator->GetExtractedPeriod()))
        fPeriodImage.SetSource(&fGenerator->GetExtractedPeriod());
    // Showing or hiding controls changes the layout, so placement is recomputed before the redraw.
    UpdatePlacement();
    Invalidate();
}

void MSignalGeneratorEditorHarmonicsGenerator::LoadSampleFile(const MString& path)
{
    // The path is stored only after the load returns, so a load that throws leaves the stored path
    // as it was.
    LoadAudioFile(fGenerator->GetSourceSample(), path);
    fGenerator->sampleFilePath = path;
    fSampleImage.SetSource(&fGenerator->GetSourceSample());
    fSampleEditor->Invalidate();
    // The new sample is shown and the harmonics recomputed through ApplyHarmonics; no separate
    // AnalyseSample call is made here.
    ApplyHarmonics();
}

void MSignalGeneratorEditorHarmonicsGenerator::OnNewSeed(MOnClickParams*)
{
    // A new random 64-bit seed replaces the generated series as a whole; the other generator
    // settings only reshape the current one.
    fGenerator->seed = MRandom::Next64();
    ApplyHarmonics();
}

void MSignalGeneratorEditorHarmonicsGenerator::OnAnalysisChange(MOnNotifyParams*)
{
    // The sample is analysed again with the current averaging, detection mode and position, then
    // the result is mixed and applied.
    fGenerator->AnalyseSample();
    ApplyHarmonics();
}

void MSignalGeneratorEditorHarmonicsGenerator::OnLoadFile(MOnClickParams*)
{
    try {
        const MString path = AskGeneratorAudioFile(this, "Analyse audio file");
        // An empty path means the dialog was cancelled: nothing is loaded and nothing changes.
        if (path.IsEmpty())
            return;
        LoadSampleFile(path);
        // Visibility follows the new sample, which may turn the analyser's controls on for the
        // first time.
        UpdateSampleControls();
    } catch (const MException& error) {
        // The error is shown over this window and the controls are matched again to whatever
        // sample the generator holds after the failure.
        ShowErrorMessage(MContent(error.GetMessage()), this);
        UpdateSampleControls();
    }
}
