#pragma once
// The preset list of the preset window: one row per preset of the current
// folder; a row dragged onto the folder tree moves the preset there.

#include "gui/lists/MListBox.h"
#include "values/MContent.h"

#include <cstdint>

class MPresetWindow;
class MXMLItem;

// A row of the preset list: its content and its "preset" element.
class MPresetListItem : public MListBoxItem {
public:
    MPresetListItem(const MContent& itemContent, MXMLItem* presetElement)
        : MListBoxItem(itemContent), preset(presetElement)
    {
    }
    MXMLItem* preset;
};

class MPresetListBox : public MListBox {
public:
    MPresetListBox(MControl* parent, const MString& id, MPresetWindow* window);
    void OnDragFinished(MControl* target, MVector2DT<int> point, bool accepted) override;
    // The preset of a row, or null for an invalid index.
    MXMLItem* GetPresetAt(int32_t index);

private:
    MPresetWindow* fWindow;
};
