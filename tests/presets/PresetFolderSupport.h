#pragma once
// Moves a top-level preset into a top-level folder of the presets file
// (made when missing), under the file's lock, as a user's drag would.

#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"

inline void MovePresetIntoFolder(MPresetManagerBase& manager, const MString& name, const MString& folder)
{
    manager.ChangePresets([&] {
        MXMLItem& root = manager.GetPresets();
        MXMLItem* directory = root.FindSubItemByAttribute("Directory", "Name", folder);
        if (!directory) {
            directory = root.AddSubItem("Directory");
            directory->SetAttribute("Name", folder);
        }
        MXMLItem* preset = root.FindSubItemByAttribute("preset", "name", name);
        if (!preset)
            return false;
        XMLNodeCopy(*directory->AddSubItem("preset"), *preset);
        MXMLItem::Delete(preset);
        return true;
    });
}
