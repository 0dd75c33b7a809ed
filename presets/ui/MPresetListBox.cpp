#include "presets/ui/MPresetListBox.h"

#include "presets/ui/MPresetWindow.h"

// --- The list ---------------------------------------------------------------------------

MPresetListBox::MPresetListBox(MControl* parent, const MString& id, MPresetWindow* window)
    : MListBox(parent, id), fWindow(window)
{
    // Rows as tall as their content (previews may be taller than a line),
    // never lower than the style's row.
    const int32_t styleRow = GetItemHeight();
    SetItemHeight(0);
    SetMinimalItemHeight(styleRow);
    SetDragSource(true);
}

MXMLItem* MPresetListBox::GetPresetAt(int32_t index)
{
    if (!IsValidIndex(index))
        return nullptr;
    return static_cast<MPresetListItem*>(GetItem(index))->preset;
}

void MPresetListBox::OnDragFinished(MControl* target, MVector2DT<int> point, bool accepted)
{
    // A drop onto a folder is not also a move inside the list.
    MListBox::OnDragFinished(target, point, accepted);
    if (fWindow)
        fWindow->RestoreCurrentFolder();
}
