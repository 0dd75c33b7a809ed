#include "presets/MPresetStandardView.h"

#include "gui/MWindows.h"
#include "presets/MPresetManagerBase.h"

#include <atomic>

namespace {

// Installed once when the module loads, read on the main thread.
std::atomic<MPresetStandardView::Maker> gMaker{nullptr};

}  // namespace

MPresetStandardView::~MPresetStandardView() = default;

void MPresetStandardView::Install(Maker maker) noexcept
{
    gMaker.store(maker, std::memory_order_release);
}

bool MPresetStandardView::IsInstalled() noexcept
{
    return gMaker.load(std::memory_order_acquire) != nullptr;
}

MPresetViewPort* MPresetStandardView::GetMadeView() const
{
    std::lock_guard<std::mutex> lock(fMadeLock);
    return fMade.get();
}

MPresetViewPort& MPresetStandardView::Target()
{
    // Without a window manager there is nothing to show a window or a box on.
    const Maker maker = gMaker.load(std::memory_order_acquire);
    if (!maker || !MWindows::Get())
        return Headless();
    bool madeNow = false;
    MPresetViewPort* made = nullptr;
    {
        std::lock_guard<std::mutex> lock(fMadeLock);
        if (!fMade) {
            fMade = maker(fManager);
            madeNow = fMade != nullptr;
        }
        made = fMade.get();
    }
    // What was found damaged before any view could show it is told now.
    if (madeNow)
        fManager.TellDamagedFilesLater();
    return made ? *made : Headless();
}

bool MPresetStandardView::ShowsUser() const
{
    return IsInstalled() && MWindows::Get();
}

MPresetViewPort& MPresetStandardView::MadeOrHeadless() const
{
    MPresetViewPort* made = GetMadeView();
    return made ? *made : Headless();
}

bool MPresetStandardView::AskPresetName(MString& name, MString& info, MControl* parent)
{
    return Target().AskPresetName(name, info, parent);
}

void MPresetStandardView::ShowErrorMessage(const MString& message, MControl* parent)
{
    Target().ShowErrorMessage(message, parent);
}

void MPresetStandardView::ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files)
{
    Target().ReportDamagedFiles(files);
}

void MPresetStandardView::DocumentReplaced()
{
    // Only a view already made can hold pointers into the old document.
    MadeOrHeadless().DocumentReplaced();
}

void MPresetStandardView::UpdateCaption(const MString& name)
{
    MadeOrHeadless().UpdateCaption(name);
}

void MPresetStandardView::RefreshOwnerControl(MControl* control)
{
    Target().RefreshOwnerControl(control);
}

void MPresetStandardView::ShowPresetWindow(MControl* parent, bool modal)
{
    Target().ShowPresetWindow(parent, modal);
}

int32_t MPresetStandardView::ShowCaptionMenu(MControl* anchor, bool showEdit)
{
    return Target().ShowCaptionMenu(anchor, showEdit);
}

void MPresetStandardView::ExchangeProgress(int32_t stage, const MString& text)
{
    Target().ExchangeProgress(stage, text);
}
