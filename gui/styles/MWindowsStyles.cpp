// The window manager's style side: creating the process's manager, choosing
// and loading its style from the built-in resource or "StyleSettings.cfg",
// saving the settings and the first-run wizard.

#include "gui/styles/MWindowsStyles.h"

#include <memory>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystem.h"
#include "gui/MMessageBoxes.h"
#include "gui/MTellWhenShown.h"
#include "gui/x11/MWindowSystemChoice.h"
#include "gui/MWindows.h"
#include "gui/opengl/MOpenGLWindowView.h"
#include "gui/styles/MStyleWizard.h"
#include "gui/styles/MTexturedStyle.h"
#include "io/MWindowsModule.h"
#include "io/MFile.h"
#include "io/MModule.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"

namespace {

// Main thread only, like every switch of the window manager; the first-run
// wizard's and the product settings' are the module's (io/MWindowsModule.h),
// which switches them on at its start-up.
int32_t gEditorMode = 2;

// The wizard hook used by default reports "not finished" without showing anything. A null hook
// restores it, and CreateInstance swaps in MStyleWizard::Run only while this default is still
// installed.
bool StyleWizardNotFinished(MControl*) { return false; }
MWindows::StyleWizardHook gStyleWizardHook = &StyleWizardNotFinished;
void NothingFollowsTheFirstRunWizard(MControl&) {}
MWindows::FirstRunWizardFinishedHook gFirstRunWizardFinishedHook = &NothingFollowsTheFirstRunWizard;

constexpr const char* kStyleSettingsFileName = "StyleSettings.cfg";
// The names BuildStyleSettings writes as "EditorMode", indexed by mode; index 2 must stay
// "Buttons" to match kEditorModeButtons.
constexpr const char* kEditorModeNames[] = {"Sliders", "Knobs", "Buttons"};
constexpr int32_t kEditorModeButtons = 2;

// "EditorMode" by name ignoring case; an empty or unknown name gives 0, a
// missing attribute "Buttons".
int32_t ReadEditorMode(const MXMLItem& item)
{
    return ReadEnumAttribute(item, "EditorMode", &StyleResourceGroup, kEditorModeButtons);
}

}  // namespace

int32_t MWindows::GetEditorMode() noexcept { return gEditorMode; }
void MWindows::SetEditorMode(int32_t mode) noexcept { gEditorMode = mode; }
bool MWindows::IsFirstRunWizardDue() noexcept { return MIsFirstRunWizardDue(); }
void MWindows::SetFirstRunWizardDue(bool due) noexcept { MSetFirstRunWizardDue(due); }
bool MWindows::IsProductStyleSettings() noexcept { return MIsProductStyleSettings(); }
void MWindows::SetProductStyleSettings(bool on) noexcept { MSetProductStyleSettings(on); }

void MWindows::SetStyleWizardHook(StyleWizardHook hook) noexcept
{
    gStyleWizardHook = hook ? hook : &StyleWizardNotFinished;
}

void MWindows::SetFirstRunWizardFinishedHook(FirstRunWizardFinishedHook hook) noexcept
{
    gFirstRunWizardFinishedHook = hook ? hook : &NothingFollowsTheFirstRunWizard;
}

MWindows* MWindows::CreateInstance(MModule* owner, MXMLItem* defaults, MStyle* style, MWindowSystem* system)
{
    // A second call returns the existing manager and ignores all of its arguments.
    if (MWindows* existing = Get())
        return existing;
    auto* module = dynamic_cast<MWindowsModule*>(owner);
    // The process's manager runs the real wizard unless another was installed.
    if (gStyleWizardHook == &StyleWizardNotFinished)
        gStyleWizardHook = &MStyleWizard::Run;
    // The manager stays in the unique_ptr until Initialize succeeds; release then hands it to the
    // caller.
    auto made = std::make_unique<MWindows>(nullptr, nullptr);
    try {
        made->SetModule(owner);
        made->ReadGPUSettings(made->GetGPUSettingsPath());
        // The module is marked as owning the window manager before Initialize and unmarked on
        // failure, so the flag is set only while a manager was made.
        if (module)
            module->SetOwnsWindowManager(true);
        made->Initialize(owner, defaults, style, system);
    } catch (const MException&) {
        if (module)
            module->SetOwnsWindowManager(false);
        made.reset();  // clears the process-wide pointer
        throw;
    }
    return made.release();
}

void MWindows::Initialize(MModule* owner, MXMLItem* defaults, MStyle* style, MWindowSystem* system)
{
    if (owner)
        SetModule(owner);
    fOverrideCursor = -1;
    // The display's own system, or a headless one without a display.
    fOwnedWindowSystem.reset();
    // Without a given system, the manager owns one and installs the OpenGL view maker on it. A
    // system the caller passes gets no view maker here.
    if (!system) {
        fOwnedWindowSystem = MCreateWindowSystem();
        system = fOwnedWindowSystem.get();
        MInstallOpenGLViewMaker(*system);
    }
    fWindowSystem = system;
    // The window system is initialized before the style, so the metrics computed below can use it.
    fWindowSystem->Initialize(this);
    try {
        // A caller's style is not owned, and no settings file is read for it, so fSettingsSource
        // keeps the value it had.
        if (style) {
            fDefaultStyle = style;
            style->ComputeMetrics(this);
        } else {
            fOwnedStyle = std::make_unique<MTexturedStyle>();
            fDefaultStyle = fOwnedStyle.get();
            LoadStyle(defaults);
        }
    } catch (const MException&) {
        // Any MException from loading the style is replaced by this translated message.
        MThrowUntranslated(MTranslateMessage(MString(
            "Could not load required resources. The software hasn't been installed correctly. Please reinstall the "
            "software and contact our support if it won't help.")));
    }
    // The first editor is made inside a host's call, before the host shows
    // it: the wizard runs over it once it is on the screen. It is this
    // manager's: one that takes its place later found settings or queued
    // its own.
    fFirstRunWizardPending = MIsFirstRunWizardDue() && fSettingsSource < 0;
    if (fFirstRunWizardPending)
        MRunWhenShown([](MControl& owner) {
            if (MWindows* windows = Get())
                windows->RunFirstRunWizard(owner);
        });
}

void MWindows::RunFirstRunWizard(MControl& owner)
{
    // Settings loaded since (or an AAX host) call it off.
    if (!fFirstRunWizardPending || !MIsFirstRunWizardDue() || fSettingsSource >= 0)
        return;
    // The pending flag and the module's due flag are both cleared before the wizard runs, so a
    // later call returns at once.
    fFirstRunWizardPending = false;
    MSetFirstRunWizardDue(false);
    // A finished wizard saves to the shared file. The save by switch below then runs either way,
    // also after a cancel, so the next start finds settings.
    const bool finished = RunStyleWizard(&owner, kSettingsShared);
    MEntryPointShowingMessage(
        "MWindows::RunFirstRunWizard",
        [&] {
            SaveStyleSettings(kSettingsBySwitch);
            if (finished)
                gFirstRunWizardFinishedHook(owner);
        },
        [&](const MString& message) { ShowErrorMessage(MContent(message), &owner); });
}

void MWindows::LoadStyle(MXMLItem* defaults)
{
    PrepareChangeStyle(nullptr);
    MStyle* style = fDefaultStyle;
    if (!style)
        return;
    // A built-in style set ignores every settings file.
    if (MModule* module = MGetModule()) {
        MResources& resources = module->GetResources();
        // A built-in "mstyle" resource returns early. It does not set fSettingsSource or the
        // editor mode, and it does not clear the first-run due flag.
        if (resources.Has("mstyle")) {
            MResource& resource = resources.Find("mstyle");
            style->LoadResources(resource.GetStream());
            style->ComputeMetrics(this);
            return;
        }
    }
    auto item = std::make_unique<MXMLItem>();
    try {
        // This is true only when product settings are on, the product's file is missing and the
        // shared file was read instead. Only then are the defaults merged in.
        const bool productMissing = LoadStyleSettingsFile(*item);
        if (productMissing && defaults)
            XMLNodeCopyInto(*item, *defaults);
        gEditorMode = ReadEditorMode(*item);
        style->Load(*item);
        // Only a load that succeeded clears the first-run due flag.
        MSetFirstRunWizardDue(false);
    } catch (const MException&) {
        // After a throw, -1 keeps the first-run wizard due. The defaults are loaded if given,
        // otherwise whatever was read into the item before the throw.
        fSettingsSource = -1;
        if (defaults) {
            gEditorMode = ReadEditorMode(*defaults);
            style->Load(*defaults);
        } else {
            style->Load(*item);
        }
    }
    style->ComputeMetrics(this);
}

MString MWindows::GetStyleSettingsPath(int32_t location) const
{
    // The product's own file is used when it is asked for, or by switch while product settings are
    // on. Otherwise the shared file is used, found without a module.
    const bool product = location == kSettingsProduct || (location == kSettingsBySwitch && MIsProductStyleSettings());
    return MModule::GetDataPath_File_User(product ? GetModule() : nullptr, kStyleSettingsFileName, product);
}

bool MWindows::LoadStyleSettingsFile(MXMLItem& item)
{
    if (MIsProductStyleSettings()) {
        const MString own = GetStyleSettingsPath(kSettingsProduct);
        if (MFile::Exists(own)) {
            item.LoadFromFile(own);
            // 1 marks the product's own file, 0 the shared one; both count as settings found for
            // the first-run check.
            fSettingsSource = 1;
            return false;
        }
        item.LoadFromFile(GetStyleSettingsPath(kSettingsShared));
        fSettingsSource = 0;
        return true;
    }
    item.LoadFromFile(GetStyleSettingsPath(kSettingsShared));
    fSettingsSource = 0;
    return false;
}

void MWindows::BuildStyleSettings(MXMLItem& item)
{
    item.name = "StyleConfiguration";
    if (fDefaultStyle)
        fDefaultStyle->Save(item);
    // An out-of-range mode is saved as "Buttons": mode 5 writes "Buttons", mode 1 writes "Knobs".
    const int32_t mode = gEditorMode >= 0 && gEditorMode <= 2 ? gEditorMode : kEditorModeButtons;
    item.SetAttribute("EditorMode", kEditorModeNames[mode]);
}

void MWindows::SaveStyleSettings(int32_t location)
{
    auto item = std::make_unique<MXMLItem>();
    BuildStyleSettings(*item);
    item->SaveToFile(GetStyleSettingsPath(location), false, "utf-8");
}

bool MWindows::RunStyleWizard(MControl* owner, int32_t location)
{
    bool finished = false;
    MEntryPointShowingMessage(
        "MWindows::RunStyleWizard",
        [&] {
            // Settings are saved only when the hook reports finished. An error is shown and the
            // result becomes false.
            finished = gStyleWizardHook(owner);
            if (finished)
                SaveStyleSettings(location);
        },
        [&](const MString& message) {
            finished = false;
            ShowErrorMessage(MContent(message), owner);
        });
    return finished;
}

void MWindows::ResetStyleSettings(MXMLItem* defaults)
{
    // Only the product's own file is deleted, and nothing reloads when it is absent. After
    // deleting it, LoadStyle reads the shared file or the defaults, and any MException is ignored.
    try {
        const MString own = GetStyleSettingsPath(kSettingsProduct);
        if (!MFile::Exists(own))
            return;
        MFile::DeleteFile(own);
        if (fDefaultStyle) {
            LoadStyle(defaults);
            RecomputeWindowsOfStyle(fDefaultStyle);
        }
    } catch (const MException&) {
    }
}
