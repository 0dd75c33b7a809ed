#include "formats/vst2/MAudioPluginVSTAdapter.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MGUIDriver.h"
#include "plugin/MAudioPlugin.h"

namespace Vst2 {

namespace {

// One rectangle for every instance: hosts copy it right after the call.
ERect gEditorRect = {0, 0, 0, 0};

int16_t RectangleExtent(int32_t pixels)
{
    // A window this small is not yet laid out: report nothing.
    if (pixels <= 4)
        return 0;
    return int16_t(std::min(pixels, int32_t(32767)));
}

}  // namespace

MAudioPluginVSTAdapter::MEditor::MEditor(MAudioPluginVSTAdapter* adapter) noexcept
    : AEffEditor(adapter), fAdapter(adapter)
{
}

MAudioPluginVSTAdapter::MEditor::~MEditor()
{
    if (fDriving)
        MGUIDriver::ReleaseThread();
}

bool MAudioPluginVSTAdapter::MEditor::getRect(ERect** rect)
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::MEditor::getRect",
        [&] {
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            *rect = nullptr;
            MAudioPlugin& plugin = *fAdapter->GetPlugin();
            if (!plugin.CreateEditor())
                return false;
            MLockGuard lock(plugin.GetEditorLock());
            MAudioPluginEditor* editor = plugin.GetEditor();
            if (editor == nullptr)
                return false;
            const MEditorSize size = editor->GetDisplayedSize();
            gEditorRect.top = 0;
            gEditorRect.left = 0;
            gEditorRect.right = RectangleExtent(size.width);
            gEditorRect.bottom = RectangleExtent(size.height);
            *rect = &gEditorRect;
            fReportedSize = size;
            return true;
        },
        false);
}

bool MAudioPluginVSTAdapter::MEditor::open(void* parent)
{
    return MEntryPoint(
        "MAudioPluginVSTAdapter::MEditor::open",
        [&] {
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            systemWindow = parent;
            MAudioPlugin& plugin = *fAdapter->GetPlugin();
            if (!plugin.CreateEditor())
                return false;
            plugin.PrepareEditorWindow();
            MAudioPluginEditor* editor = plugin.GetEditor();
            editor->AttachToHostView(parent);
            editor->SnapshotWindow();
            plugin.SetEditorShown(true);
            editor->Show();
            // A window size restored from the stored window state opens the
            // window at another size than the rectangle said: the host's
            // window follows it.
            const MEditorSize shown = editor->GetDisplayedSize();
            if (fReportedSize.width >= 0 &&
                (shown.width != fReportedSize.width || shown.height != fReportedSize.height)) {
                fReportedSize = shown;
                fAdapter->ChangeEditorSize(shown);
            }
            if (!fDriving) {
                MGUIDriver::AcquireThread();
                fDriving = true;
            }
            return true;
        },
        false);
}

void MAudioPluginVSTAdapter::MEditor::close()
{
    // Our thread ends before the window goes, so no pump reaches it.
    if (fDriving) {
        MGUIDriver::ReleaseThread();
        fDriving = false;
    }
    MEntryPoint("MAudioPluginVSTAdapter::MEditor::close", [&] {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        MAudioPlugin& plugin = *fAdapter->GetPlugin();
        if (plugin.IsEditorPrepared())
            plugin.SetEditorShown(false);
        systemWindow = nullptr;
    });
}

void MAudioPluginVSTAdapter::MEditor::idle()
{
    MEntryPoint("MAudioPluginVSTAdapter::MEditor::idle", [&] {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        // The host drives the GUI while it idles the open editor; an idle
        // of a closed one pumps nothing, so our thread keeps the pump.
        if (fDriving) {
            MGUIDriver::HostIdled();
            MGUIDriver::RunPump();
        }
        fAdapter->GetPlugin()->ProcessUpdate();
        OnIdle();
    });
}

}  // namespace Vst2
