/*
 * Implements the plug-in core's user-interface hooks with the editor's windows: wait cursor,
 * progress window, message boxes and screen width. Dialogs are owned by the root of the plug-in's
 * MEditorWindow, or get a null owner when it has none. MInstallPluginDialogs registers the single
 * static implementation.
 */
#include "editor/MPluginDialogs.h"

#include "core/MThread.h"
#include "core/MTranslate.h"
#include "editor/MEditorWindow.h"
#include "gui/MMessageBoxes.h"
#include "gui/MSTMLContent.h"
#include "gui/MTellWhenShown.h"
#include "gui/MWindow.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "gui/dialogs/MProgressWindow.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MPluginUserInterface.h"

namespace {

// The editor's root, or null while the plug-in has no editor of ours.
MControl* DialogOwner(MAudioPlugin& plugin)
{
    // The dynamic_cast yields null for an editor of any other type as well as for none.
    auto* window = dynamic_cast<MEditorWindow*>(plugin.GetEditor());
    return window ? &window->GetRoot() : nullptr;
}

class MPluginProgressWindow final : public MPluginProgress {
public:
    MPluginProgressWindow(MControl* owner, const MString& caption, double minimum, double maximum)
    {
        MString title = caption;
        // Empty text and one progress bar, index 0, the one SetProgress moves; it starts at
        // minimum.
        fWindow = std::make_unique<MProgressWindow>(MContent::FromText(MString()), owner, true, 1, title, minimum,
                                                    maximum, minimum);
    }
    void SetProgress(double value) override { fWindow->SetProgress(0, value); }
    void CheckCancelled() override { fWindow->CheckCancelled(); }

private:
    std::unique_ptr<MProgressWindow> fWindow;
};

class MEditorPluginUserInterface final : public MPluginUserInterface {
public:
    void SetWaitCursor(bool on) override
    {
        if (on)
            CursorOverride::SetWait();
        else
            CursorOverride::SetNone();
    }
    std::unique_ptr<MPluginProgress> OpenProgress(MAudioPlugin& plugin, const MString& caption, double minimum,
                                                  double maximum) override
    {
        return std::make_unique<MPluginProgressWindow>(DialogOwner(plugin), caption, minimum, maximum);
    }
    void Sleep(int32_t milliseconds) override { MThread::Sleep(milliseconds); }
    void ShowInformation(MAudioPlugin& plugin, const MString& markup, const MString& caption) override
    {
        MContent content;
        // The markup is parsed as STML into content before the message shows it.
        SetContentSTML(content, markup);
        ShowInformationMessage(content, DialogOwner(plugin), caption);
    }
    void ShowError(MAudioPlugin& plugin, const MString& message) override
    {
        ShowErrorMessage(MContent::FromText(message), DialogOwner(plugin));
    }
    void ShowErrorWhenShown(MAudioPlugin&, const MString& message) override { MTellWhenShown(message); }
    int32_t GetScreenWidth() override
    {
        MWindows* windows = MWindows::Get();
        MWindowSystem* system = windows ? windows->GetWindowSystem() : nullptr;
        // Zero when there is no window system to ask.
        if (!system)
            return 0;
        const MRectT<int> screen = system->GetCachedScreenRect(nullptr);
        // The rectangle's edges are inclusive, hence the +1: x1 0 and x2 1919 give 1920.
        return screen.x2 - screen.x1 + 1;
    }
};

}  // namespace

void MInstallPluginDialogs() noexcept
{
    // A function-local static lives until the program ends, so the registered pointer stays valid;
    // repeated calls register the same object again.
    static MEditorPluginUserInterface dialogs;
    MSetPluginUserInterface(&dialogs);
}
