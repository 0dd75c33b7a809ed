#include "meters/MMeterView.h"

#include "gui/MMenu.h"
#include "gui/controls/MStatic.h"

namespace MMeters {

MView::MView() = default;
MView::~MView() = default;

void MView::OnMeterNotify(MOnNotifyParams* params)
{
    // The previous menu goes, with a choice still queued on it.
    fContextMenu = std::make_unique<MMenu>(nullptr, MString());
    FillContextMenu(fContextMenu.get());
    if (fContextMenu->GetItemCount() < 1)
        return;
    fContextMenu->OnClose.AddHandler(this, &MView::OnContextMenuClosed);
    // A right click must not hold the host's event loop in a modal loop of
    // ours: the menu shows without blocking over the bar meter's panel (the
    // bar meters name themselves as the sender).
    auto* meter = params ? static_cast<MMeterClassic*>(params->sender) : nullptr;
    fContextMenu->ShowModalNonBlocking(meter ? meter->GetPanel() : nullptr);
}

void MView::OnContextMenuClosed(MOnNotifyParams*)
{
    if (fContextMenu && fContextMenu->GetChosenId() >= 0)
        OnContextMenuCommand(fContextMenu.get(), static_cast<int32_t>(fContextMenu->GetChosenId()));
}

}  // namespace MMeters
