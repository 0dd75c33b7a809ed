#include "presets/MPresetListBox.h"

#include "presets/MPresetWindow.h"

// --- The list ---------------------------------------------------------------------------

MPresetListBox::MPresetListBox(MControl* parent, const MString& id, MPresetWindow* window)
    : MListBox(parent, id), fWindow(window)
{
    SetItemHeight(0);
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
    if (fWindow) {
        fWindow->RestoreCurrentFolder();
        fWindow->Actualise();
    }
}
