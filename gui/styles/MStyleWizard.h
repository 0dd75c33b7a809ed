#pragma once
// The "User interface configuration wizard": five pages (introduction,
// style and colour scheme, size, editor mode, tips) whose choices are
// applied to the running style at once; the window manager saves them when
// the wizard is finished.

#include <cstdint>

#include "core/MStringList.h"
#include "gui/dialogs/MWizardWindow.h"
#include "io/MXMLItem.h"

class MSelector;
struct MOnNotifyParams;

class MStyleWizard : public MWizardWindow {
public:
    static constexpr int32_t kMaximalStyles = 8;

    explicit MStyleWizard(const MString& id);

    const MXMLItem& GetSettings() const noexcept { return fSettings; }
    const MStringList& GetStyleNames() const noexcept { return fStyleNames; }
    MSelector* GetStyleSelector() const noexcept { return fStyleSelector; }
    MSelector* GetColorSchemeSelector() const noexcept { return fColorSchemeSelector; }
    MSelector* GetSizeSelector() const noexcept { return fSizeSelector; }
    MSelector* GetEditorModeSelector() const noexcept { return fEditorModeSelector; }
    int32_t GetZoomStep() const noexcept { return fZoomStep; }

    // The handlers of the selectors.
    void OnStyleChanged(MOnNotifyParams* params = nullptr);
    void OnSizeChanged(MOnNotifyParams* params = nullptr);
    void OnEditorModeChanged(MOnNotifyParams* params = nullptr);

    // The window manager's first-run and settings-menu hook: the wizard run
    // modally over the owner; true when it was finished.
    static bool Run(MControl* owner);

private:
    void FillColorSchemes();
    void Apply();

    MXMLItem fSettings;
    MStringList fStyleNames;
    MSelector* fStyleSelector = nullptr;
    MSelector* fColorSchemeSelector = nullptr;
    MSelector* fSizeSelector = nullptr;
    MSelector* fEditorModeSelector = nullptr;
    int32_t fSelectedStyle = 0;
    int32_t fColorScheme = 0;
    int32_t fZoomStep = 2;
    int32_t fEditorMode = 2;
};
