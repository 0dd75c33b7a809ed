/*
 * Builds a modal window with eight surround channel rows. Each row holds a check box bound
 * directly to the plug-in's requested-enable flag for that channel, the channel number, and the
 * channel's name in the 5.1, 6.1 and 7.1 layouts. Toggling any box reinitialises the plug-in's
 * processing at once.
 */
#include "editor/MSurroundSettingsWindow.h"

#include <string>

#include "core/MTranslate.h"
#include "gui/MControlFlags.h"
#include "gui/MLayoutGrid.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MStatic.h"
#include "plugin/MAudioPlugin.h"
#include "values/MContent.h"

namespace {

const char* const kSurroundLayouts[3][MSurroundSettingsWindow::kChannels] = {
    {"L", "R", "C", "LFe", "L surr", "R surr", nullptr, nullptr},
    {"L", "R", "C", "LFe", "L surr", "R surr", "C surround", nullptr},
    {"L", "R", "C", "LFe", "L surr", "R surr", "L center", "R center"},
};
// Prefixes for the name labels' ids: channel 3 in 7.1 gets the id "713".
const char* const kSurroundLayoutNames[3] = {"51", "61", "71"};

MStatic* SurroundText(MControl* parent, const std::string& id, const std::string& text)
{
    MString name, shown;
    name.CopyFrom8Bit(id.c_str());
    shown.CopyFrom8Bit(text.c_str());
    return new MStatic(parent, name, MContent::FromText(shown));
}

}  // namespace

MSurroundSettingsWindow::MSurroundSettingsWindow(MAudioPlugin& plugin)
    : MWindow(nullptr, MString("SurroundSettings"), MTranslateMessage(MString("Surround settings")), 1),
      fPlugin(plugin)
{
    SetFlag(MControlFlag::SaveSubControlState, false);
    // No frame of its own: the grid's rows take the whole window.
    auto* panel = new MPanel(this, "EnabledChannels", false);
    SetClientControl(panel);
    // The header row and every channel row each add five controls (box or blank text, number, then
    // three layout names), so the columns line up.
    auto* grid = new MLayoutGrid(panel, 5, 0);
    grid->AddControl(SurroundText(panel, "", ""));
    grid->AddControl(SurroundText(panel, "Number", "Channel"));
    for (int32_t layout = 0; layout < 3; ++layout) {
        const std::string title = layout == 0 ? "5.1" : layout == 1 ? "6.1" : "7.1";
        grid->AddControl(SurroundText(panel, title, title));
    }
    for (int32_t n = 1; n <= kChannels; ++n) {
        const std::string number = std::to_string(n);
        MString id;
        id.CopyFrom8Bit(("check" + number).c_str());
        // The box reads and writes the plug-in's flag itself; n counts from 1, so channel n uses
        // flag n - 1.
        auto* box = new MCheckBox(panel, id, MContent::FromText(MString()),
                                  MCheckBoxBinding::External(&plugin.fSurroundEnabledRequested[n - 1]));
        box->OnChange.AddHandler(this, &MSurroundSettingsWindow::OnChannelEnabled);
        fBoxes[n - 1] = box;
        grid->AddControl(box);
        grid->AddControl(SurroundText(panel, "index" + number, number));
        for (int32_t layout = 0; layout < 3; ++layout) {
            const char* name = kSurroundLayouts[layout][n - 1];
            // A missing name still gets an unnamed empty text, so the row keeps its five cells.
            grid->AddControl(name ? SurroundText(panel, kSurroundLayoutNames[layout] + number, name)
                                  : SurroundText(panel, "", ""));
        }
    }
}

MSurroundSettingsWindow::~MSurroundSettingsWindow() = default;

const char* MSurroundSettingsWindow::GetChannelName(int32_t layout, int32_t channel)
{
    // Channels are 1-based: (2, 7) gives "L center", while (0, 7) gives null because 5.1 lacks
    // that channel, and (3, 1) is out of range.
    if (layout < 0 || layout > 2 || channel < 1 || channel > kChannels)
        return nullptr;
    return kSurroundLayouts[layout][channel - 1];
}

void MSurroundSettingsWindow::OnChannelEnabled(MOnNotifyParams*)
{
    fPlugin.InitProcessing();
}

void RunSurroundSettingsWindow(MControl* owner, MAudioPlugin& plugin)
{
    MSurroundSettingsWindow window(plugin);
    window.ShowModal(owner);
}
