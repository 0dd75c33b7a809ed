#include "meters/MMeterView.h"

#include "gui/MMenu.h"

namespace MMeters {

MView::MView() = default;
MView::~MView() = default;

bool MView::ShouldProcess(const MMeterBase* meter, const MMeterBase* graph) noexcept
{
    if (meter && meter->fContainer && meter->fContainer->IsProcessingEnabled(meter))
        return true;
    if (!graph || !graph->fContainer)
        return false;
    return graph->fContainer->IsGraphProcessingEnabled(graph);
}

void MView::OnMeterNotify(MOnNotifyParams*)
{
    fContextMenu = std::make_unique<MMenu>(nullptr, MString());
    FillContextMenu(fContextMenu.get());
    if (fContextMenu->GetItemCount() < 1)
        return;
    if (fContextMenu->ShowModal(nullptr) == 1)
        OnContextMenuCommand(fContextMenu.get(), static_cast<int32_t>(fContextMenu->GetChosenId()));
}

}  // namespace MMeters
