// The GPU settings window: one check box with its description per GPU level,
// joined as radio buttons; the box checked when the window closes is the
// level (its outcome is ApplyGPUSettingsChoice).

#include "core/MSynchronizationObject.h"
#include "gui/MControlBuilders.h"
#include "gui/MLayouts.h"
#include "gui/MMessageBoxes.h"
#include "gui/MWindow.h"
#include "gui/MWindows.h"
#include "gui/controls/MCheckBox.h"
#include "gui/dialogs/MDialogSupport.h"

namespace {

struct GPULevelBox {
    const char* id;
    const char* title;
    const char* description;
    int32_t level;
};

// Top to bottom.
const GPULevelBox kGPULevelBoxes[] = {
    {"Full", "Full GPU acceleration",
     "Provides maximum speed, lets GPU perform as many drawing operations as possible.", 1},
    {"Basic", "Basic GPU acceleration",
     "GPU is used for drawing, but doesn't use modern technologies for maximum performance.<p>Use if you "
     "experience occasional problems with drawing, usual case for older ATI graphics cards.",
     2},
    {"Disabled", "Disabled", "Disables GPU acceleration, drawing is performed by CPU.", 0},
};
constexpr int32_t kGPULevelCount = 3;
constexpr int32_t kGPULevelBoxBorder = 5;

}  // namespace

bool MWindows::ShowGPUSettings(MControl* owner)
{
    int32_t checked = -1;
    {
        // The group does not own its boxes: it outlives the window that does.
        MCheckBoxGroup group;
        MWindow window(owner, "GPU", MDialogText("GPU settings"), 1);
        MCheckBox* boxOfLevel[kGPULevelCount] = {};
        {
            MSynchronizationGuard guard(window.GetLock(), MERWLock::kWrite);
            MCloseButtonLayout close;
            AddCloseButtonLayout(close, &window);
            for (const GPULevelBox& entry : kGPULevelBoxes) {
                auto* layout = new MLayoutTop(&window);
                layout->SetDefaultBorders(kGPULevelBoxBorder, kGPULevelBoxBorder);
                auto* box = new MCheckBoxWithInfo(&window, entry.id, MDialogText(entry.title),
                                                  MDialogText(entry.description));
                box->SetChecked(entry.level == GetGPULevel() ? 1 : 0);
                layout->AddControl(box);
                boxOfLevel[entry.level] = box;
            }
            // In the group's order a box's index is its level.
            for (MCheckBox* box : boxOfLevel)
                group.Add(box);
        }
        window.ShowModal(owner);
        for (int32_t level = 0; level < kGPULevelCount; ++level)
            if (boxOfLevel[level]->GetState() == 1)
                checked = level;
    }
    MString message;
    if (!ApplyGPUSettingsChoice(checked, GetGPUSettingsPath(), &message))
        return false;
    ShowInformationMessage(MContent::FromText(message), owner);
    return true;
}
