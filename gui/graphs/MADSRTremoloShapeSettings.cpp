/*
 * Builds the tremolo settings window over an ADSR. Depth, rate and fade-in are value members bound
 * to the ADSR's fields. A tempo-sync switcher and three check boxes write the ADSR's fields
 * directly, and a signal-generator editor edits the ADSR's tremolo shape. Value-control changes go
 * through the owning editor's ApplyValueChange, while the switcher and check boxes only rebuild
 * the envelope under the ADSR's lock. Because the values are members, the destructor deletes the
 * controls before the members die.
 */
#include "gui/graphs/MADSRTremoloShapeSettings.h"

#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "dsp/MADSR.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/graphs/MADSREditor.h"
#include "gui/graphs/MSignalGeneratorEditor.h"
#include "values/MModulationEnumerations.h"
#include "values/MValueEnum.h"

namespace {

MString TremoloTranslate(const char* text) { return MTranslate(MGetTranslationDictionary(), text, MString()); }

// The check boxes write the ADSR's bools as bytes.
static_assert(sizeof(bool) == sizeof(uint8_t));

} // namespace

// The ranges match the ADSR editor's specs for TremoloFadeIn (0 to 10), TremoloRate and Tremolo (0
// to 1).
MADSRTremoloShapeSettings::MADSRTremoloShapeSettings(MADSREditor* editor, MADSR* adsr, int32_t valueControlKind)
    : MWindow(editor, "TremoloSettings", TremoloTranslate("Tremolo settings"), 0), fEditor(editor), fADSR(adsr),
      fFadeIn(MValueBinding<double>::Variable(adsr->tremoloFadeIn), 0, 10),
      fRate(MValueBinding<double>::Variable(adsr->tremoloRate), kRateMinimum, kRateMaximum),
      fDepth(MValueBinding<double>::Variable(adsr->tremolo), 0, 1)
{
    fFadeIn.SetDefault(0);
    fRate.SetDefault(kRateDefault);
    fDepth.SetDefault(0);
    SetFlag(MControlFlag::SaveSubControlState, false);

    auto* panel = new MPanel(this, "Settings", true);
    panel->SetCaption(TremoloTranslate("Tremolo behaviour"), 2);
    (new MLayoutTop(this))->AddControl(panel);
    // The panel's first grid gets 6 columns for control kind 1 and 2 columns otherwise; kind 1
    // later adds a second grid for the remaining rows.
    new MLayoutGrid(panel, valueControlKind == 1 ? 6 : 2, 1);
    struct Control {
        const char* label;
        const char* id;
        MValue* value;
        int32_t scale; // 0 none, 2 square law, 4 fourth power
        const char* help;
    };
    const Control controls[] = {
        {"Depth", "Depth", &fDepth, 2,
         "<name>Depth</name> controls the amount of tremolo mixed in the sustain stage (or potentially before)."},
        {"Rate", "TremoloRate", &fRate, 0,
         "<name>Rate</name> controls the tremolo rate and is relevant only if tempo sync is not used."},
        {"Fade-in", "TremoloFadeIn", &fFadeIn, 4,
         "<name>Fade-in</name> controls the length of the tremolo fade-in. It is especially useful when you want to "
         "use the random initial phase feature to avoid the initial discontinuity when the tremolo kicks in."},
    };
    for (const Control& c : controls) {
        // Depth is shown through a square scale and Fade-in through a fourth-power scale, matching
        // the ADSR editor. Rate is shown directly.
        MValue* shown = c.scale == 2   ? new MValueScaleSqr(c.value, false)
                        : c.scale == 4 ? static_cast<MValue*>(new MValueScalePower<4>(c.value, false))
                                       : c.value;
        MControl* control = CreateValueControl(panel, valueControlKind, c.label, c.id, shown,
                                               shown != c.value ? MControlValue::kOwnsValue : 0);
        // If no control is made, no one owns the wrapper, so it is deleted here and the row is
        // skipped.
        if (!control) {
            if (shown != c.value)
                delete shown;
            continue;
        }
        control->SetHelp(TremoloTranslate(c.help));
        // Going through the editor reports the change and refreshes the editor's own controls for
        // the same settings.
        control->OnChange.AddHandler(this, &MADSRTremoloShapeSettings::OnValueChange);
    }
    if (valueControlKind == 1)
        new MLayoutGrid(panel, 2, 1);
    // The switcher owns its enum value, which writes the ADSR's tempoSync directly.
    auto* sync = new MSwitcher(panel, "TempoSync",
                               new MValueEnum<MTempoSync>(MValueBinding<int32_t>::Variable(adsr->tempoSync)),
                               MControlValue::kOwnsValue);
    sync->SetHelp(TremoloTranslate("<name>Tempo sync</name> lets you synchronize the tremolo to the host's tempo."));
    sync->OnChange.AddHandler(this, &MADSRTremoloShapeSettings::OnBehaviourChange);
    CreateLabeledControl(panel, TremoloTranslate("Tempo sync"), sync);
    struct Switch {
        const char* id;
        const char* text;
        bool* state;
        const char* help;
    };
    const Switch switches[] = {
        {"TremoloInDecayStage", "Tremolo starts in decay stage", &adsr->tremoloInDecayStage,
         "<name>Tremolo starts in decay stage</name> makes the tremolo start already in the decay stage. By default "
         "this is disabled and the tremolo starts in the sustain stage. However you may want to make the tremolo "
         "start already in decay stage and this button enables such behaviour. In that case you will most likely "
         "have a longer decay and also a longer tremolo fade-in, so that the tremolo slowly comes in as the envelope "
         "is decaying."},
        {"TremoloInReleaseStage", "Tremolo continues in release stage", &adsr->tremoloInReleaseStage,
         "<name>Tremolo continues in release stage</name> makes the tremolo continue with the tremolo in release "
         "stage. By default this is disabled and the tremolo stops as soon as the release stage starts."},
        {"TremoloRandomPhase", "Random initial phase", &adsr->tremoloRandomPhase,
         "<name>Random initial phase</name> makes the tremolo start with random phase. By default this is disabled "
         "and the tremolo starts always starts in the 0 phase, which ensures the tremolo always starts the same way. "
         "However if you play multiple notes at once, the tremolo will be exactly the same, while you may want it to "
         "be different for each note and make it sound more 'humane'. Enabling this option also activates a short "
         "<reference>tremolo fade-in</reference> to avoid initial discontinuity."},
    };
    for (const Switch& s : switches) {
        auto* box = new MCheckBox(panel, s.id, MContent(MString(s.text)),
                                  MCheckBoxBinding::External(reinterpret_cast<uint8_t*>(s.state)));
        box->SetHelp(TremoloTranslate(s.help));
        box->OnChange.AddHandler(this, &MADSRTremoloShapeSettings::OnBehaviourChange);
        (new MLayoutTop(panel))->AddControl(box);
    }
    // The shape editor is the window's client control and edits the ADSR's tremolo shape in place.
    fShape = new MSignalGeneratorEditor(this, "TremoloShape", &adsr->GetTremoloShape(), false, valueControlKind, -1);
    fShape->SetCaption(TremoloTranslate("Tremolo shape"), 2);
    SetClientControl(fShape);
}

MADSRTremoloShapeSettings::~MADSRTremoloShapeSettings()
{
    // The controls show the values this window holds.
    DeleteChildren(0);
}

void MADSRTremoloShapeSettings::OnValueChange(MOnNotifyParams*)
{
    // Without an editor the value is still written to the ADSR, but nothing is reported or
    // rebuilt.
    if (fEditor)
        fEditor->ApplyValueChange();
}

void MADSRTremoloShapeSettings::OnBehaviourChange(MOnNotifyParams*)
{
    // Behaviour switches rebuild the envelope without calling ExecuteOnChange on the editor.
    MSynchronizerGuard guard(fADSR->GetLock());
    fADSR->UpdateEnvelope();
}
