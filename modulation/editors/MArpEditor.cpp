/*
 * Builds the arpeggiator's editor window. Its caption holds the enable, monophonic and
 * ignore-velocity buttons. Below them are controls for the arpeggiator's parameter records and
 * five check grids bound directly to its byte matrices: the note grid as the client area, with
 * four smaller grids beneath it. Actualise derives the active step range, the monophonic
 * one-per-column rule and the step marker from the arpeggiator's state; step-count and preset
 * changes reach it through OnArpChanged. While the sub-window is shown, a timer polls the
 * arpeggiator's step counter and moves the highlighted column. A factory at the head of the
 * sub-editor chain opens this editor for the arpeggiator kind and passes every other kind on.
 */
#include "modulation/editors/MArpEditor.h"

#include <algorithm>
#include <memory>

#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckGrid.h"
#include "io/MModule.h"
#include "modulation/MArp.h"
#include "modulation/MModulationEngineImpl.h"
#include "modulation/editors/MControlAutomation.h"
#include "modulation/editors/MModulationSubEditorWindow.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "plugin/MModulationObjects.h"
#include "plugin/MSubEditors.h"
#include "presets/MPresetManagerBase.h"
#include "values/MGUIEnumerations.h"

namespace {

MString ArpEditorText(const char* text)
{
    return MTranslateMessage(MString(text));
}

MContent ArpEditorIcon(const char* icon)
{
    return MContent(MString(), MStdIcon::EnumFromName(icon));
}

// Set by MSetArpPresetManagerSource. While it is null, editors are built without a preset bar.
MArpPresetManagerSource gArpPresetManagerSource = nullptr;

// The module timer's period: the marker follows the steps at that pace.
constexpr int32_t kArpEditorStepPeriod = 25;

// The rows of the note matrix, top to bottom, shown as they stand.
const char* const kArpEditorNoteRows[MArp::kNoteRows] = {
    "+12 semitones", "+11 semitones", "+10 semitones", "+9 semitones", "+8 semitones", "+7 semitones",
    "+6 semitones",  "+5 semitones",  "+4 semitones",  "+3 semitones", "+2 semitones", "+1 semitone",
    "A",             "B",             "C",             "D",            "E",            "Random",
    "Up",            "Up by 2",       "Down",          "Down by 2",    "Up/down",      "Up/down 2",
    "All"};

// Pairs a parameter record with its help text. The parameter control loop follows this table's
// order.
struct ArpEditorParameter {
    MArpRecord record;
    const char* help;
};
const ArpEditorParameter kArpEditorParameters[] = {
    {ArpSteps,
     "<name>Step count</name> controls the number of steps in the arpeggiator sequencer. Note that "
     "<value>up/down</value> and similar generators keep their own order of notes, so for example if you enable "
     "<value>up</value> for all steps, then it doesn't really matter how many steps you use."},
    {ArpRate,
     "<name>Rate</name> defines the sequencer speed. It is always in sync with the host and this parameter "
     "essentially controls the speed up. The default value of 1/16 means each step takes 1/16.So in monophonic mode "
     "there would be 1 note emitted every 1/16, 4 times per quarter note."},
    {ArpOctaves,
     "<name>Octaves</name> controls how many octaves the arpeggiator can produce. 1 octave means only the notes "
     "you are holding can be generated. Higher number makes it possible to emit the same notes in higher octaves."},
    {ArpNoteLength,
     "<name>Note length</name> controls the length of each note. 100% basically produces legato as each note is "
     "directly followed by the next one. Lower values makes the emitted notes shorter, staccato."},
    {ArpShuffle,
     "<name>Shuffle</name> modifies the timing so that the arpeggiator stops producing straight notes, but rather "
     "shuffle (in 100%) or even dotted (200%)."},
    {ArpSequenceLength,
     "<name>Sequencer length</name> controls the maximum sequence lenght for <value>up, down...</value> and other "
     "generators. It gives the sequence a sense of rhythm: <example>holding 4 notes over 3 octaves, the up "
     "generator plays 12 notes before it starts again; a sequencer length of 8 makes it start again every 8 notes, "
     "which suits a 4/4 rhythm.</example>"},
};

struct ArpEditorGridSpec {
    const char* id;
    int32_t rows;
    const char* documentation;
    const char* randomizeHelp;
    const char* clearHelp;
    int32_t clearRow;
};
// By MArpEditor::Grid.
const ArpEditorGridSpec kArpEditorGrids[MArpEditor::kGridCount] = {
    {"Matrix", MArp::kNoteRows, "F_ArpMatrix",
     "<name><img icon=randomize> Randomize button</name> generates a random sequencer matrix.",
     "<name><img icon=delete> Clear button</name> sets the sequencer matrix to defaults.", ArpRowUp},
    {"OctaveMatrix", MArp::kOctaveRows, "F_ArpOctaveMatrix",
     "<name><img icon=randomize> Randomize button</name> generates a random octave matrix.",
     "<name><img icon=delete> Clear button</name> sets the octave matrix to defaults.", 2},
    {"VelocityMatrix", MArp::kFactorRows, "F_ArpVelocityMatrix",
     "<name><img icon=randomize> Randomize button</name> generates a random velocity matrix.",
     "<name><img icon=delete> Clear button</name> sets the velocity matrix to defaults.", 0},
    {"LengthMatrix", MArp::kFactorRows, "F_ArpLengthMatrix",
     "<name><img icon=randomize> Randomize button</name> generates a random length matrix.",
     "<name><img icon=delete> Clear button</name> sets the length matrix to defaults.", 0},
    {"ProbabilityMatrix", MArp::kFactorRows, "F_ArpProbabilityMatrix",
     "<name><img icon=randomize> Randomize button</name> generates a random probability matrix.",
     "<name><img icon=delete> Clear button</name> sets the probability matrix to defaults.", 0},
};

MString ArpEditorRowLabel(MArpEditor::Grid grid, int32_t row)
{
    switch (grid) {
    case MArpEditor::kNotes:
        return MString(kArpEditorNoteRows[row]);
    case MArpEditor::kOctaves: {
        // Row 0 is the top. For example, row 0 gives offset 2 and "+2 oct", row 2 gives "+0 oct",
        // and row 3 gives offset -1, which FromInteger already signs as "-1 oct".
        const int32_t offset = 2 - row;
        return offset >= 0 ? MStringFormatter::Format(MString("+{0} oct"), offset) : MString::FromInteger(offset) + " oct";
    }
    case MArpEditor::kVelocities:
        // Each row down is 25 points lower: row 0 shows "Vel 100%" and row 1 shows "Vel 75%".
        return MStringFormatter::Format(MString("Vel {0}%"), 100 - 25 * row);
    case MArpEditor::kLengths:
        return MStringFormatter::Format(MString("Length {0}%"), 100 - 25 * row);
    default:
        return MStringFormatter::Format(MString("Prob {0}%"), 100 - 25 * row);
    }
}

// The step marker follows the played steps while the window is shown.
class ArpEditorSubWindow : public MModulationSubEditorWindow<MArpEditor> {
public:
    using MModulationSubEditorWindow::MModulationSubEditorWindow;
    void Show() override
    {
        MModulationSubEditorWindow::Show();
        // The marker moves only while the window is visible. Hide stops the timer before the base
        // hides the window.
        GetEditor().stepTimer.Start(kArpEditorStepPeriod);
    }
    void Hide() override
    {
        GetEditor().stepTimer.Stop();
        MModulationSubEditorWindow::Hide();
    }
};

class ArpEditorFactory : public MSubEditorFactory {
public:
    std::unique_ptr<MSubEditorWindow> CreateSubEditor(MSubEditorKind kind,
                                                      MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t index,
                                                      int32_t slot, int32_t flag) override
    {
        // Any other kind goes to the next factory in the chain, or nothing is opened when this
        // factory is the last.
        if (kind != MSubEditorKind::kArpeggiator)
            return next ? next->CreateSubEditor(kind, plugin, index, slot, flag) : nullptr;
        auto* engine = dynamic_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
        // No editor is opened when the engine isn't the implementation that holds an arpeggiator,
        // or when it has none.
        if (!engine || !engine->arp)
            return nullptr;
        return std::make_unique<ArpEditorSubWindow>(std::make_unique<MArpEditor>(*engine->arp, plugin, makeControl));
    }
    MSubEditorFactory* next = nullptr;
    MArpParameterControlMaker makeControl = nullptr;
};

}  // namespace

uint8_t* MArpEditor::MatrixOf(MArp& arp, Grid grid)
{
    switch (grid) {
    case kNotes:
        return arp.matrix;
    case kOctaves:
        return arp.octaveMatrix;
    case kVelocities:
        return arp.velocityMatrix;
    case kLengths:
        return arp.lengthMatrix;
    default:
        return arp.probabilityMatrix;
    }
}

int32_t MArpEditor::RowsOf(Grid grid)
{
    // A grid value outside the table falls back to the note grid's row count.
    return kArpEditorGrids[grid < kGridCount ? grid : kNotes].rows;
}

int32_t ArpEditorStepCount(const MArp& arp)
{
    const MPluginParameterInfo& steps = arp.records[ArpSteps];
    // While the Steps record has FlagInterpolating set, the secondary integer value is used
    // instead of the current one. The result is clamped to 1 .. kSteps, so the grids' last active
    // column is never below 0.
    const int32_t value =
        steps.HasFlag(MPluginParameterInfo::FlagInterpolating) ? steps.integer.secondaryValue : steps.integer.value;
    return std::clamp(value, int32_t(1), MArp::kSteps);
}

int32_t ArpEditorMarkerColumn(int64_t counter, int32_t steps)
{
    const int64_t n = std::max(steps, int32_t(1));
    // The marker sits one column behind the counter, wrapped into 0 .. n-1. The extra + n and % n
    // keep a negative remainder in range. With n = 8, counter 0 gives (7 % 8 + 8) % 8 = 7, counter
    // 1 gives 0, and counter -3 gives (4 + 8) % 8 = 4. A step count below 1 is treated as 1.
    const int64_t column = ((counter + n - 1) % n + n) % n;
    return static_cast<int32_t>(column);
}

void SyncArpEnabled(MAudioEffectPluginToAudioPluginAdapter& plugin, bool on)
{
    // The lock, the copy and the send are the modulation objects' one road,
    // which the effect editor's switch takes as well.
    if (MModulationObjects* objects = plugin.GetModulationObjects())
        objects->SetArpeggiatorEnabled(on);
}

void MSetArpPresetManagerSource(MArpPresetManagerSource source) noexcept
{
    gArpPresetManagerSource = source;
}

MArpEditor::MArpEditor(MArp& arp, MAudioEffectPluginToAudioPluginAdapter& plugin,
                       MArpParameterControlMaker makeControl)
    : MWindow(nullptr, MString("Arp_Editor"), ArpEditorText("Arpeggiator"), 1), fArp(arp), fPlugin(plugin)
{
    SetCaption(ArpEditorText("Arpeggiator"), 2);
    SetFlag(MControlFlag::SaveSubControlState, false);
    SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_Arp")));

    // The preset bar and its change handler appear only when the installed source returns a
    // manager. A preset change then re-runs Actualise.
    if (MPresetManagerBase* presets = gArpPresetManagerSource ? gArpPresetManagerSource(plugin) : nullptr) {
        presets->CreatePresetBar(this, 1);
        presets->GetChangeEvent().AddHandler(this, &MArpEditor::OnArpChanged);
    }
    stepTimer.OnTick.AddHandler(this, &MArpEditor::OnStepTimer);

    // The caption button works on this copy, not on the record. OnEnableClicked forwards the copy,
    // and Actualise reads the record back into it.
    fEnableSwitch = fArp.records[ArpEnabled].onOff.value != 0;
    fEnable = new MCaptionButtonEnable(MBoundBool::Referring(&fEnableSwitch), nullptr, 1,
                                       MContent(ArpEditorText("Enable"), MStdIcon::EnumFromName("enable")));
    AddCaptionButton(fEnable);
    fEnable->AddClickHandler(this, &MArpEditor::OnEnableClicked);

    const int32_t editorMode = MWindows::GetEditorMode();
    auto* grid = new MLayoutGrid(this, 6, 0);
    for (const ArpEditorParameter& parameter : kArpEditorParameters) {
        MPluginParameterInfo& declaration = fArp.records[parameter.record];
        // A parameter gets a control only when a maker was supplied and it returns one. Only those
        // controls are bound to automation and refreshed by Actualise.
        MControl* control = makeControl ? makeControl(&declaration, this, grid, editorMode) : nullptr;
        if (!control)
            continue;
        fParameterControls.push_back(control);
        BindControlAutomation(&fPlugin, control, &declaration);
        // A step-count change must reach Actualise, which moves each grid's last active column and
        // the marker's wrap.
        if (parameter.record == ArpSteps)
            control->OnChange.AddHandler(this, &MArpEditor::OnArpChanged);
        control->SetHelp(ArpEditorText(parameter.help));
    }

    // Bound directly to the arpeggiator's flag. The click handler only needs to re-run Actualise,
    // so the note grid's one-per-column rule follows the flag.
    fMonophonic = new MCaptionButton(MString("Monophonic"), MContent::FromText(MString("Monophonic")), true,
                                     MBoundBool::Referring(&fArp.monophonic));
    fMonophonic->SetHelp(ArpEditorText(
        "<name>Monophonic button</name> enables or disables the monophonic mode. This doesn't do anything on its own "
        "and affects only the editor behaviour. When enabled, any change in the sequence will ensure the modified "
        "steps contain only one note (generator). If disabled, each step may contain multiple generators and the "
        "output would be polyphonic."));
    AddCaptionButton(fMonophonic);
    fMonophonic->AddClickHandler(this, &MArpEditor::OnMonophonicClicked);
    fIgnoreVelocity = new MCaptionButton(MString("IgnoreVelocity"), MContent::FromText(MString("Ignore velocity")),
                                         true, MBoundBool::Referring(&fArp.ignoreVelocity));
    fIgnoreVelocity->SetHelp(ArpEditorText(
        "<name>Ignore velocity button</name> lets the arpeggiator ignore the velocity of the notes you play. If "
        "enabled, the emitted note velocity is defined solely by the velocity matrix. If disabled, the velocity "
        "matrix still stands, but the velocity of the input notes still matters."));
    AddCaptionButton(fIgnoreVelocity);

    BuildGrid(kNotes, this);
    MCheckGrid* notes = fGrids[kNotes];
    notes->SetMinimalSize({400, 400});
    notes->SetGridFlags(static_cast<uint8_t>(notes->GetGridFlags() | MCheckGrid::kNoGaps));
    SetClientControl(notes);
    for (Grid grid : {kProbabilities, kLengths, kOctaves, kVelocities}) {
        BuildGrid(grid, notes);
        MCheckGrid* lower = fGrids[grid];
        // The lower grids require exactly one row per column, with no gaps and no off state, and
        // they take no vertical layout share.
        lower->SetGridFlags(static_cast<uint8_t>((lower->GetGridFlags() & ~MCheckGrid::kAllowOff) |
                                                 MCheckGrid::kOnePerColumn | MCheckGrid::kNoGaps));
        lower->SetLayoutRatio({lower->GetLayoutRatio().x, 0});
        (new MLayoutBottom(notes))->AddControl(lower);
        (new MLayoutOccupyBorder(notes))->SetBands(0, 0, 0, 10);
    }
    // One ring, so that the 32 steps of all five grids line up.
    notes->SetNextLinked(fGrids[kOctaves]);
    fGrids[kOctaves]->SetNextLinked(fGrids[kVelocities]);
    fGrids[kVelocities]->SetNextLinked(fGrids[kLengths]);
    fGrids[kLengths]->SetNextLinked(fGrids[kProbabilities]);
    fGrids[kProbabilities]->SetNextLinked(notes);
    for (Grid grid : {kNotes, kOctaves, kVelocities, kLengths, kProbabilities})
        BuildGridButtons(grid);

    // The grids, buttons and caption switch must exist before Actualise, which reads and changes
    // every one of them.
    Actualise();
}

MArpEditor::~MArpEditor()
{
    // Stops the timer first, so no tick reaches the editor while it is being torn down.
    stepTimer.Stop();
}

void MArpEditor::BuildGrid(Grid grid, MControl* parent)
{
    const ArpEditorGridSpec& spec = kArpEditorGrids[grid];
    // The last argument is true for every grid but the note grid.
    auto* control = new MCheckGrid(parent, MString(spec.id), {MArp::kSteps, spec.rows}, grid != kNotes);
    control->SetHelp(MModule::LoadDocumentation(MGetModule(), MString(spec.documentation)));
    // A single highlighted column is seeded here. UpdateStepMarkers moves it afterwards instead of
    // adding more.
    control->GetHighlightedColumns().Add(0);
    for (int32_t row = 0; row < spec.rows; ++row)
        control->GetRowLabels()[row] = ArpEditorRowLabel(grid, row);
    for (int32_t step = 0; step < MArp::kSteps; ++step)
        control->GetColumnLabels()[step] = MString::FromInteger(step + 1);
    // The grid edits the arpeggiator's matrix in place. Randomize and Clear write the same bytes,
    // and Refresh repaints them.
    control->BindBytes(MatrixOf(fArp, grid));
    fGrids[grid] = control;
}

void MArpEditor::BuildGridButtons(Grid grid)
{
    const ArpEditorGridSpec& spec = kArpEditorGrids[grid];
    MCheckGrid* parent = fGrids[grid];
    auto* left = new MLayoutLeft(parent);
    fRandomize[grid] = new MButton(parent, MString("Randomize"), ArpEditorIcon("randomize"));
    left->AddControl(fRandomize[grid]);
    fRandomize[grid]->OnButtonClick.AddHandler(this, &MArpEditor::OnRandomizeClicked);
    fRandomize[grid]->SetHelp(ArpEditorText(spec.randomizeHelp));
    fClear[grid] = new MButton(parent, MString("Clear"), ArpEditorIcon("delete"));
    left->AddControl(fClear[grid]);
    fClear[grid]->OnButtonClick.AddHandler(this, &MArpEditor::OnClearClicked);
    fClear[grid]->SetHelp(ArpEditorText(spec.clearHelp));
}

void MArpEditor::Actualise()
{
    const int32_t steps = ArpEditorStepCount(fArp);
    fEnableSwitch = fArp.records[ArpEnabled].onOff.value != 0;
    MCheckGrid* notes = fGrids[kNotes];
    const uint8_t flags = notes->GetGridFlags();
    // Monophonic limits the note grid to one generator per step. Without it, a step may hold
    // several rows.
    notes->SetGridFlags(static_cast<uint8_t>(fArp.monophonic ? flags | MCheckGrid::kOnePerColumn
                                                             : flags & ~MCheckGrid::kOnePerColumn));
    for (MCheckGrid* grid : fGrids)
        grid->GetActiveRange().lastColumn = steps - 1;
    UpdateStepMarkers();
    for (MControl* control : fParameterControls)
        control->Actualise();
    MWindow::Actualise();
}

void MArpEditor::UpdateStepMarkers()
{
    fMarkerColumn = ArpEditorMarkerColumn(fArp.currentStep, ArpEditorStepCount(fArp));
    for (MCheckGrid* grid : fGrids)
        grid->MoveHighlightedColumn(fMarkerColumn);
}

bool MArpEditor::PollSteps()
{
    // The exchange reads the count of advanced steps and resets it to zero in a single operation.
    // With no advance, the marker and the repaint are skipped.
    if (fArp.stepsAdvanced.exchange(0, std::memory_order_relaxed) == 0)
        return false;
    UpdateStepMarkers();
    return true;
}

MArpEditor::Grid MArpEditor::GridOfButton(MOnClickParams* params) const
{
    // Returns kGridCount when params is null or the sender is none of the grid buttons. Both click
    // handlers then do nothing.
    for (int32_t grid = 0; grid < kGridCount; ++grid)
        if (params && (params->sender == fRandomize[grid] || params->sender == fClear[grid]))
            return static_cast<Grid>(grid);
    return kGridCount;
}

// --- Handlers ------------------------------------------------------------------------------------

void MArpEditor::OnArpChanged(MOnNotifyParams*)
{
    Actualise();
    Refresh();
}

void MArpEditor::OnMonophonicClicked(MOnItemParams<MCaptionButton*>*)
{
    // Re-runs Actualise, so the note grid's one-per-column flag follows the monophonic button the
    // user just clicked.
    OnArpChanged(nullptr);
}

void MArpEditor::OnEnableClicked(MOnItemParams<MCaptionButton*>*)
{
    // Sends the caption's copy of the switch. The plug-in's editor is then refreshed so its own
    // view of the switch follows.
    SyncArpEnabled(fPlugin, fEnableSwitch);
    if (MControl* editor = dynamic_cast<MControl*>(fPlugin.GetEditor()))
        editor->Refresh();
}

void MArpEditor::OnRandomizeClicked(MOnClickParams* params)
{
    switch (GridOfButton(params)) {
    case kNotes:
        fArp.RandomizeNoteMatrix();
        break;
    case kOctaves:
        fArp.RandomizeOctaveMatrix();
        break;
    case kVelocities:
    case kLengths:
    case kProbabilities:
        // These three grids share one randomizer over their bytes. The note and octave grids have
        // their own.
        MArp::RandomizeMatrix(MatrixOf(fArp, GridOfButton(params)));
        break;
    default:
        return;
    }
    Refresh();
}

void MArpEditor::OnClearClicked(MOnClickParams* params)
{
    const Grid grid = GridOfButton(params);
    if (grid == kGridCount)
        return;
    // Resets every step to the grid's clear row. For example, the octave grid uses row 2, which is
    // "+0 oct", and the velocity grid uses row 0, which is "Vel 100%".
    MArp::SetRowOnEveryStep(MatrixOf(fArp, grid), RowsOf(grid), kArpEditorGrids[grid].clearRow);
    Refresh();
}

void MArpEditor::OnStepTimer(MOnNotifyParams*)
{
    PollSteps();
}

// --- The opener's factory ------------------------------------------------------------------------

MArpEditor* MGetArpEditor(MSubEditorWindow* window)
{
    // Returns nullptr for any window that this factory did not create.
    auto* arp = dynamic_cast<ArpEditorSubWindow*>(window);
    return arp ? &arp->GetEditor() : nullptr;
}

void MInstallArpEditor(MArpParameterControlMaker makeControl) noexcept
{
    static ArpEditorFactory factory;
    factory.makeControl = makeControl;
    // Repeated installs only replace the control maker. The chain is linked once, so the factory
    // never becomes its own next.
    if (MGetSubEditorFactory() != &factory) {
        factory.next = MGetSubEditorFactory();
        MSetSubEditorFactory(&factory);
    }
}
