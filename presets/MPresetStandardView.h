#pragma once
// The view every preset manager starts with. It stands for the view the
// process installed once for all managers (the preset windows, their dialogs
// and error boxes: InstallPresetWindows), made for its manager on first use,
// and gives the headless answers while none is installed or no window
// manager runs.

#include "presets/MPresetPorts.h"

#include <memory>
#include <mutex>

class MPresetManagerBase;

class MPresetStandardView final : public MPresetViewPort {
public:
    using Maker = std::unique_ptr<MPresetViewPort> (*)(MPresetManagerBase& manager);

    explicit MPresetStandardView(MPresetManagerBase& manager) noexcept : fManager(manager) {}
    ~MPresetStandardView() override;
    MPresetStandardView(const MPresetStandardView&) = delete;
    MPresetStandardView& operator=(const MPresetStandardView&) = delete;

    // The view of every manager of the process from now on (null: headless).
    static void Install(Maker maker) noexcept;
    static bool IsInstalled() noexcept;
    // The view made for the manager; null before its first use.
    MPresetViewPort* GetMadeView() const;

    bool ShowsUser() const override;
    bool AskPresetName(MString& name, MString& info, MControl* parent) override;
    void ShowErrorMessage(const MString& message, MControl* parent) override;
    void ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files) override;
    void DocumentReplaced() override;
    void UpdateCaption(const MString& name) override;
    void RefreshOwnerControl(MControl* control) override;
    void ShowPresetWindow(MControl* parent, bool modal = false) override;
    int32_t ShowCaptionMenu(MControl* anchor, bool showEdit = false) override;
    void ExchangeProgress(int32_t stage, const MString& text) override;

private:
    // The installed view while a window manager runs (made on first use),
    // else the headless one.
    MPresetViewPort& Target();
    // The view already made, else the headless one: for what a state load
    // may ask on a host's thread, which never makes a view.
    MPresetViewPort& MadeOrHeadless() const;

    MPresetManagerBase& fManager;
    mutable std::mutex fMadeLock;
    std::unique_ptr<MPresetViewPort> fMade; // guarded by fMadeLock; set once
};
