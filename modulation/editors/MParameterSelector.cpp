/*
 * Fills the shared tree-and-list selector with the plug-in's parameter identifiers and runs it as
 * a modal dialog that returns the picked parameter index. Each identifier is split into a group
 * path at " - ", and each entry's tag is the parameter's own index, so the dialog's selected tag
 * is the index returned.
 */
#include "modulation/editors/MParameterSelector.h"

#include "core/MException.h"
#include "core/MTextSearch.h"
#include "gui/dialogs/MDialogSupport.h"
#include "modulation/editors/MStringListBoxWithTree.h"
#include "plugin/MAudioPlugin.h"

void FillParameterSelector(MStringListBoxWithTreeWindow& window, MAudioPlugin& plugin, int32_t currentIndex)
{
    // Placeholders keep their slots in the host's list but are never offered.
    MTextSearch reserved;
    reserved.Set("Reserved ", true);
    const int32_t count = plugin.GetParameterCount();
    for (int32_t i = 0; i < count; ++i) {
        const MString id = plugin.GetParameterID(i);
        // A non-negative position means the pattern occurs somewhere in the identifier. Such
        // parameters are left out, and every listed parameter still carries its own index as its
        // tag.
        if (reserved.Find(id, 0) >= 0)
            continue;
        window.AddItem(id, " - ", i);
    }
    // SelectItemByTag throws when no entry has the tag, for example when the current index is a
    // reserved or out-of-range parameter, so the call runs through MEntryPoint.
    MEntryPoint("LetUserSelectParameter", [&] { window.SelectItemByTag(currentIndex); });
}

int32_t LetUserSelectParameter(MAudioPlugin& plugin, MControl* parent, int32_t currentIndex)
{
    MStringListBoxWithTreeWindow window("ParameterSelector", MDialogText("Select parameter"), MDialogText("Global"));
    FillParameterSelector(window, plugin, currentIndex);
    if (window.ShowModal(parent) != 1)
        return -1;
    const int64_t tag = window.GetSelectedTag();
    return tag < 0 ? -1 : static_cast<int32_t>(tag);
}
