#pragma once
// The "User interface configuration wizard": five pages (introduction,
// style and colour scheme, size, editor mode, tips) whose choices are
// applied to the running style at once; the window manager saves them when
// the wizard is finished, and closed any other way it leaves the style and
// the editor mode as they were. The style and size pages show a live
// demonstration window in the style; the editor-mode page shows four values
// in each of the three modes.

#include <cstdint>
#include <memory>

#include "core/MStringList.h"
#include "gui/dialogs/MWizardWindow.h"
#include "io/MXMLItem.h"

class MBitmap;
class MSelector;
class MValue;
struct MOnNotifyParams;

class MStyleWizard : public MWizardWindow {
public:
    static constexpr int32_t kMaximalStyles = 8;
    static constexpr int32_t kMaximalSchemes = 8;
    static constexpr int32_t kSwatchBase = 24;

    explicit MStyleWizard(const MString& id);
    ~MStyleWizard() override;

    const MXMLItem& GetSettings() const noexcept { return fSettings; }
    const MStringList& GetStyleNames() const noexcept { return fStyleNames; }
    MSelector* GetStyleSelector() const noexcept { return fStyleSelector; }
    MSelector* GetColorSchemeSelector() const noexcept { return fColorSchemeSelector; }
    MSelector* GetSizeSelector() const noexcept { return fSizeSelector; }
    MSelector* GetEditorModeSelector() const noexcept { return fEditorModeSelector; }
    int32_t GetZoomStep() const noexcept { return fZoomStep; }
    // The twelve value controls of the editor-mode page: four per mode, in
    // mode order.
    const MArray<MControl*>& GetDemonstrationControls() const noexcept { return fDemonstrationControls; }

    // The handlers of the selectors.
    void OnStyleChanged(MOnNotifyParams* params = nullptr);
    void OnSizeChanged(MOnNotifyParams* params = nullptr);
    void OnEditorModeChanged(MOnNotifyParams* params = nullptr);

    // The swatch of a colour scheme: four equal vertical stripes of its
    // "MainColor0" to 3 (a missing colour reads as the empty colour), each
    // stripe width wide and height high.
    static std::unique_ptr<MBitmap> MakeSchemeSwatch(const MXMLItem& scheme, int32_t width, int32_t height);
    // The demonstration window's GUI description.
    static const char* GetDemonstrationDescription() noexcept;

    // The window manager's first-run and settings-menu hook: the wizard run
    // modally over the owner; true when it was finished. Otherwise the style
    // and the editor mode are put back as they were before it was built.
    static bool Run(MControl* owner);

private:
    void BuildStylePage();
    void BuildSizePage();
    void BuildEditorModePage();
    MControl* AddPreview(MControl* page);
    void FillColorSchemes();
    void Apply();
    void OnDemonstrationChanged(MOnNotifyParams* params);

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
    // The values the editor-mode page shows in all three modes; the panels
    // that show them go first in the destructor.
    std::unique_ptr<MValue> fDemonstrationValues[4];
    MArray<MControl*> fDemonstrationControls;
    MControl* fModePanels[3] = {};
};
