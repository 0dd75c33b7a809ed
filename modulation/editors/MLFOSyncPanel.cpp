/*
 * Fills a given panel with the tempo-sync controls of one modulator sync. The panel gets a
 * Synchronization caption, an optional Enable caption button bound to sync.enabled, two switchers
 * over the length and type records, and a degree tracker over the phase. Each control owns its
 * value object, writes its record in place and then calls MLFOSync::OnControlChanged, so the sync
 * object hears of every edit. The length, type and phase records must all be set before the call,
 * or it throws.
 */
#include "modulation/editors/MLFOSyncPanel.h"

#include "core/MException.h"
#include "gui/MCaptionButton.h"
#include "gui/MControlBuilders.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "gui/dialogs/MDialogSupport.h"
#include "modulation/MLFOSync.h"
#include "values/MGUIEnumerations.h"
#include "values/MPluginParameterInfo.h"
#include "values/MValueList.h"
#include "values/MValueUnits.h"

namespace {

using MLFOSyncNameList = MValueList<const char*, const char* const*, int>;

// Makes one labelled switcher over an integer record. The name list reads and writes
// record->integer.value and offers count names, so record must not be null.
void AddLFOSyncSwitcher(MLFOSync& sync, MControl* panel, const char* id, const char* label,
                        MPluginParameterInfo* record, const char* const* names, int32_t count)
{
    // With kOwnsValue the switcher takes the name list and deletes it with itself.
    auto* switcher = new MSwitcher(panel, id,
                                   new MLFOSyncNameList(MValueBinding<int32_t>::Variable(record->integer.value), names,
                                                        count),
                                   MControlValue::kOwnsValue);
    switcher->OnChange.AddHandler(&sync, &MLFOSync::OnControlChanged);
    CreateLabeledControl(panel, MDialogText(label), switcher);
}

} // namespace

void CreateLFOSyncPanel(MLFOSync& sync, MControl* panel, bool withEnableSwitch)
{
    // All three records are checked before anything is added to the panel, so a throw leaves the
    // panel as it was.
    if (!sync.length || !sync.type || !sync.phase)
        MThrow("The synchronization panel needs the length, type and phase settings.");
    panel->SetCaption(MDialogText("Synchronization"), MCaptionType::Normal);
    panel->SetHelp(MDialogText("<name>Synchronization panel</name> contains parameters for to-host synchronization."));
    // The Enable button is bound to sync.enabled by pointer, so a click flips the flag itself, and
    // OnEnableClicked then runs on the sync object.
    if (withEnableSwitch) {
        auto* enable = new MCaptionButtonEnable(MBoundBool::Referring(&sync.enabled), panel, 0,
                                                MContent(MDialogText("Enable"), MStdIcon::EnumFromName("enable")));
        enable->SetName("Enable");
        enable->AddClickHandler(&sync, &MLFOSync::OnEnableClicked);
        panel->AddCaptionButton(enable);
        // Update makes the new button show the flag's current value before the panel is first
        // drawn.
        enable->Update();
    }
    AddLFOSyncSwitcher(sync, panel, "synclength", "Length", sync.length, MLFOSync::kLengthNames,
                       MLFOSync::kLengthCount);
    AddLFOSyncSwitcher(sync, panel, "synctype", "Type", sync.type, MLFOSync::kTypeNames, MLFOSync::kTypeCount);
    // The phase is stored as 0..1 and shown in degrees, so a stored 0.25 reads as 90 degrees.
    auto* phase = new MTracker(panel, "syncphase",
                               new MValueDegreesFrom01(MValueBinding<double>::Variable(sync.phase->value), 0.0, 1.0),
                               MControlValue::kOwnsValue);
    phase->OnChange.AddHandler(&sync, &MLFOSync::OnControlChanged);
    CreateLabeledControl(panel, MDialogText("Phase"), phase);
}
