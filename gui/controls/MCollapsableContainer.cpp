/*
 * Swaps the panel's client control between the inner container and the collapse button. The
 * collapsed state is read through a pointer that refers to the own bool or to a bound one.
 * ApplyCollapsed makes the layout, the splitter cell or the layout ratios match that state. It
 * runs on every measure through BeforeComputeSize, from Actualise when the state and the applied
 * state differ, from BindCollapsed on a change, and on a click. A click also shrinks or grows the
 * window by a remembered size difference.
 */
#include "gui/controls/MCollapsableContainer.h"

#include <algorithm>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/MControlFlagScope.h"
#include "gui/controls/MSplitter.h"
#include "values/MGUIEnumerations.h"

MCollapsableContainer::MCollapsableContainer(MControl* parent, const MString& id, int32_t buttonSide,
                                             int32_t collapseDirection)
    : MPanel(parent, id, false)
{
    // Because sizes are always measured, BeforeComputeSize runs on each measure, so a collapsed
    // state set from outside takes effect in the next layout.
    SetFlag(MControlFlag::SizesAlwaysMeasured); // applies its collapsed state while measured
    fInner = new MContainer(this, "Container");
    // Directions 0 and 1 pick the sideways icon, and later the zeroed horizontal layout ratio; 2
    // and 3 zero the vertical one.
    fHorizontal = collapseDirection < 2;
    MContent content;
    content.Edit().SetIcon(MStdIcon::EnumFromName(fHorizontal ? "collapseh" : "collapse"));
    content.Edit().picturePlacement = 0;
    fButton = new MButton(this, "Collapse", content);
    fButton->OnButtonClick.AddHandler(this, &MCollapsableContainer::OnCollapseClicked);
    fButton->SetHelp(MTranslate(MGetTranslationDictionary(),
                                "<name><img icon=collapse> Collapse button</name> minimizes or enlarges the panel "
                                "to save space for other editors.",
                                MString()));
    // The side band holds the button only while expanded; collapsed, the button is the client
    // control instead.
    fButtonLayout = new MLayoutSide(this, buttonSide);
}

void MCollapsableContainer::ApplyCollapsed()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Window layout is paused for this scope so no layout runs while the button and client control
    // are only half swapped.
    MControlFlagScope pause(GetWindow(), MControlFlag::LaidOut, false);
    const bool collapsed = *fCollapsed;
    // Takes the button out of the side band in both cases, so it is never both the band's control
    // and the client control.
    if (MLayout* holder = fButton->GetOwningLayout())
        holder->RemoveControl(fButton);
    fInner->SetVisible(!collapsed);
    if (collapsed) {
        // Only on the step from expanded to collapsed are the minimal and stored sizes dropped to
        // 1x1, so the collapsed panel does not keep its expanded size.
        if (!fApplied) {
            SetMinimalSize({1, 1});
            StoreSize({1, 1});
        }
        SetClientControl(fButton);
    } else {
        SetClientControl(fInner);
        fButtonLayout->AddControl(fButton);
    }
    // Records what was applied; Actualise compares it with the current state.
    fApplied = collapsed;
    if (fSplitter) {
        // The cell is fitted only when the splitter reports that its expanded state really
        // changed.
        if (fSplitter->SetCellExpanded(fSplitterCell, !collapsed))
            fSplitter->FitCellToControl(this);
    } else if (fRatiosSaved) {
        SetLayoutRatio(collapsed ? fCollapsedRatios : fExpandedRatios);
    }
}

void MCollapsableContainer::BindCollapsed(const MSwitchBinding& binding)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    bool changed = false;
    if (binding.state) {
        // Switching to another bool counts as a change even when both hold the same value.
        changed = binding.state != fCollapsed;
        fCollapsed = binding.state;
    } else if (binding.set) {
        changed = *fCollapsed != binding.value;
        *fCollapsed = binding.value;
    } else {
        changed = fCollapsed != &fOwnCollapsed;
        fCollapsed = &fOwnCollapsed;
    }
    fUserToggled = true;
    if (changed)
        ApplyCollapsed();
}

void MCollapsableContainer::PlaceInSplitter(MSplitter* splitter, MVector2DT<int> cell)
{
    splitter->SetCellControl(cell.x, cell.y, this);
    fSplitter = splitter;
    fSplitterCell = cell;
}

void MCollapsableContainer::BeforeComputeSize()
{
    // On the first measure the current ratios are saved, and the collapsed copy is zeroed along
    // the collapse axis; e.g. (1, 1) horizontal gives collapsed (0, 1).
    if (!fRatiosSaved) {
        fExpandedRatios = fCollapsedRatios = GetLayoutRatio();
        (fHorizontal ? fCollapsedRatios.x : fCollapsedRatios.y) = 0;
        fRatiosSaved = true;
    }
    ApplyCollapsed();
}

void MCollapsableContainer::Actualise()
{
    MPanel::Actualise();
    if (*fCollapsed != fApplied)
        ApplyCollapsed();
}

void MCollapsableContainer::ResetState()
{
    MPanel::ResetState();
    // Writes false into the storage in use, which may be an owner's bound bool, and expands the
    // panel if that changes it.
    BindCollapsed(MSwitchBinding::Set(false));
}

void MCollapsableContainer::OnCollapseClicked(MOnClickParams*)
{
    MControl* window = GetWindow();
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        *fCollapsed = !*fCollapsed;
        fUserToggled = true;
        // The window size before the toggle, the base both for shrinking and for measuring growth
        // afterwards.
        MVector2DT<int> size = window->GetCurrentSize();
        {
            MControlFlagScope pause(window, MControlFlag::LaidOut, false);
            ApplyCollapsed();
            if (fResizeWindow && *fCollapsed) {
                MVector2DT<int> shrink = fWindowSizeDelta;
                // Both parts negative is only the initial (-1, -1), before any expansion was
                // measured; the shrink is then the drop in the window's minimal size, e.g. 400
                // wide before and 250 after gives 150.
                if (shrink.x < 0 && shrink.y < 0) {
                    const MVector2DT<int> before = window->GetMinimalSize();
                    window->ComputeMinimalSizes();
                    const MVector2DT<int> after = window->GetMinimalSize();
                    shrink = {before.x - after.x, before.y - after.y};
                }
                // Each part is subtracted only when positive and the result never goes below zero;
                // a 600-wide window shrinking by 150 becomes 450.
                size = {std::max(size.x - std::max(shrink.x, 0), 0), std::max(size.y - std::max(shrink.y, 0), 0)};
                window->SetSize(size);
            }
        }
        window->Refresh();
        if (!*fCollapsed) {
            const MVector2DT<int> now = window->GetCurrentSize();
            // After expanding and refreshing, the growth is stored for the next collapse; growing
            // from 450 to 600 wide gives (150, 0).
            fWindowSizeDelta = {std::max(now.x - size.x, 0), std::max(now.y - size.y, 0)};
        }
    }
    // Posted after the lock is released.
    PostOnChange();
}
