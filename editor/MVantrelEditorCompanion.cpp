/*
 * Holds the editor-side objects that one plug-in keeps across editor builds, and feeds them from
 * the plug-in's fields at each build. Of makes the companion on first use and hands ownership to
 * the plug-in, so later calls find the same object through the plug-in's companion slot. During
 * each editor build, AddPresetsBar and AddInfoButton run while the caption is filled.
 * OnEditorBuilt runs afterwards and, in documentation mode, makes the screenshot generator and the
 * target it drives, once. The target reaches the editor only through FindEditorWindow, so each
 * call sees the window of the latest build, or none.
 */
#include "editor/MVantrelEditorCompanion.h"

#include "core/MException.h"
#include "core/MStringList.h"
#include "editor/MAudioPluginContactMenu.h"
#include "editor/MEditorMessages.h"
#include "editor/MEditorToolbar.h"
#include "editor/MEditorWindow.h"
#include "editor/MMainEditor.h"
#include "editor/MPluginPresets.h"
#include "editor/MPluginSettingsWindow.h"
#include "editor/MScreenshotGenerator.h"
#include "editor/MSettingsMenu.h"
#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MDocumentation.h"
#include "gui/MControl.h"
#include "gui/MStyle.h"
#include "gui/MWindows.h"
#include "gui/dialogs/MProgressWindow.h"
#include "io/MModule.h"
#include "plugin/MPluginUserInterface.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "presets/MPresetManagerBase.h"

// A pop-up progress window of its own, without owner.
class MScreenshotProgress final : public MPluginProgress {
public:
    // The pop-up opens as soon as the object is made and lives as long as the object. SetProgress
    // and CheckCancelled pass straight to the window's entry at index 0.
    MScreenshotProgress(const MString& caption, int32_t count)
    {
        MString title = caption;
        fWindow = std::make_unique<MProgressWindow>(MContent::FromText(MString()), nullptr, true, 1, title, 0.0,
                                                    double(count), 0.0);
        fWindow->ShowPopup();
    }
    void SetProgress(double value) override { fWindow->SetProgress(0, value); }
    void CheckCancelled() override { fWindow->CheckCancelled(); }
    MProgressWindow& GetWindow() const noexcept { return *fWindow; }

private:
    std::unique_ptr<MProgressWindow> fWindow;
};

// The generator's view of the real editor: the window manager's styles, the
// plug-in's edit mode, a style applied by reloading it and rebuilding the
// editor, and the editor window's own picture.
class MVantrelEditorCompanion::MScreenshotTarget final : public MScreenshotGenerator::MTarget,
                                                          public MEditorMessages {
public:
    explicit MScreenshotTarget(MVantrelAudioEffectPlugin& plugin) : fPlugin(plugin) {}

    // The open editor's own style is asked first. With no editor or no style on it, the window
    // manager's default style is used. When neither exists, names is left as the caller passed it.
    void GetStyleNames(MStringList& names) override
    {
        MControl* editor = FindEditorWindow(fPlugin);
        MStyle* style = editor ? editor->GetStyle() : nullptr;
        if (!style)
            if (MWindows* windows = MWindows::Get())
                style = windows->GetDefaultStyle();
        if (style)
            style->ListStyles(names);
    }
    // Whether the active presets are in easy mode decides whether the generator treats the editor
    // as having user controls.
    bool HasUserControls() override { return fPlugin.GetActivePresets().easyMode; }
    bool GetEditMode() override { return fPlugin.GetActivePresets().editMode; }
    void SetEditMode(bool on) override { fPlugin.SetEditMode(on); }
    // The style is reloaded and the windows are recomputed before the editor is rebuilt, so the
    // new editor comes after the reload. FindEditorWindow then returns the new window.
    void ApplyStyle() override
    {
        if (MWindows* windows = MWindows::Get()) {
            windows->LoadStyle(nullptr);
            windows->RecomputeWindowsOfStyle(nullptr);
        }
        fPlugin.CreateEditor(true);
    }
    // A missing editor or a failed capture throws, so the caller gets an exception instead of an
    // empty picture.
    void CaptureEditor(MBitmap& picture) override
    {
        MControl* editor = FindEditorWindow(fPlugin);
        if (!editor || !editor->CaptureWindowImage(picture))
            MThrow(MString("The editor window cannot be captured."));
    }
    // The message is parented to the current editor window, which is null when no editor is open.
    void ShowError(const MString& message) override
    {
        SetMessageParent(FindEditorWindow(fPlugin));
        MEditorMessages::ShowError(message);
    }
    void GenerateDocumentation() override
    {
        MControl* editor = FindEditorWindow(fPlugin);
        if (!editor)
            MThrow(MString("Window has been unexpectedly closed."));
        GenerateHTMLDocumentation(editor);
    }
    // Clearing the manager's switch means later editor builds skip the generator in OnEditorBuilt,
    // unless documentation generation is still on.
    void SwitchOffScreenshots() override
    {
        if (MWindows* windows = MWindows::Get())
            windows->SetGenerateScreenshots(false);
    }
    void SwitchOffDocumentation() override
    {
        if (MWindows* windows = MWindows::Get())
            windows->SetGenerateDocumentation(false);
    }
    // Each call opens a separate pop-up that exists only while the returned object lives.
    std::unique_ptr<MPluginProgress> OpenProgress(const MString& caption, int32_t count) override
    {
        return std::make_unique<MScreenshotProgress>(caption, count);
    }

private:
    MVantrelAudioEffectPlugin& fPlugin;
};

// The slot is checked by dynamic type. When it is empty, or holds a companion of another type, a
// new one is made and handed to the plug-in. The returned reference points at the object the
// plug-in now owns.
MVantrelEditorCompanion& MVantrelEditorCompanion::Of(MVantrelAudioEffectPlugin& plugin)
{
    if (auto* companion = dynamic_cast<MVantrelEditorCompanion*>(plugin.GetEditorCompanion()))
        return *companion;
    auto made = std::make_unique<MVantrelEditorCompanion>(plugin);
    MVantrelEditorCompanion& companion = *made;
    plugin.SetEditorCompanion(std::move(made));
    return companion;
}

// fPresets and fContactMenu come before fSettingsMenu in member order, so both exist when
// SetSettingsMenu links the menu to the preset manager and the contact menu's host.
MVantrelEditorCompanion::MVantrelEditorCompanion(MVantrelAudioEffectPlugin& plugin)
    : fPlugin(plugin), fPresets(std::make_unique<MPluginPresets>(plugin)),
      fContactMenu(std::make_unique<MAudioPluginContactMenu>())
{
    SetSettingsMenu(std::make_unique<MSettingsMenu>(plugin, nullptr));
}

MVantrelEditorCompanion::~MVantrelEditorCompanion() = default;

void MVantrelEditorCompanion::EditorWindowClosing()
{
    if (fSettingsMenu)
        fSettingsMenu->CloseWindows();
}

// A replacement menu gets the same links as the first one, so a test menu sees the same presets
// and host.
void MVantrelEditorCompanion::SetSettingsMenu(std::unique_ptr<MSettingsMenu> menu)
{
    fSettingsMenu = std::move(menu);
    fSettingsMenu->SetPresets(&fPresets->GetManager());
    // The exchange endpoint lives on the maker's web host.
    fSettingsMenu->SetExchangeHost(fContactMenu->GetSite().host);
}

void MVantrelEditorCompanion::DocumentSettingsWindow(MDocumentationContext* context)
{
    // The window lives on the stack only for this call. It is written out as a sub-window and
    // destroyed on return.
    MPluginSettingsWindow window(fPlugin, &fPresets->GetManager(), fContactMenu->GetSite().host);
    window.ShowSubWindowForDocumentation(context, MString(), 0);
}

void MVantrelEditorCompanion::AddPresetsBar(MControl* editor)
{
    // With the presets bar switched off, no presets button is made and the presets keep their
    // earlier owner window.
    if (!fPlugin.fEnablePresetsBar)
        return;
    fPresets->SetOwnerWindow(editor);
    MCaptionButton* button = fPresets->GetManager().CreatePresetsButton(editor, 1, false);
    button->SetHelp(MModule::LoadDocumentation(MGetModule(), MString("F_Presets")));
}

void MVantrelEditorCompanion::AddInfoButton(MControl* editor)
{
    // The texts are set again at every build, so the information button always carries the
    // plug-in's current name, second name, product page and version text.
    fContactMenu->SetTexts(fPlugin.fPluginName, fPlugin.fSecondName, fPlugin.fProductPage, fPlugin.fVersionText);
    fContactMenu->CreateInfoButton(editor);
}

void MVantrelEditorCompanion::OnEditorBuilt()
{
    // The editor build has read the exchange switch: an address only while on.
    fPresets->GetManager().SetExchangeAddress(fPlugin.GetPresetExchangeAddress());
    // Outside documentation mode, or with both generate switches off, nothing more happens after
    // the exchange address is set.
    MWindows* windows = MWindows::Get();
    if (!windows || !windows->IsDocumentationMode())
        return;
    const bool screenshots = windows->IsGenerateScreenshots();
    const bool documentation = windows->IsGenerateDocumentation();
    if (!screenshots && !documentation)
        return;
    // The target and generator are made only on the first qualifying build. Later builds only call
    // Prepare again with the current switch values.
    if (!fScreenshots) {
        fScreenshotTarget = std::make_unique<MScreenshotTarget>(fPlugin);
        fScreenshots = std::make_unique<MScreenshotGenerator>(
            *fScreenshotTarget, MModule::GetDataPath_User(MString(), false),
            windows->GetStyleSettingsPath(MWindows::kSettingsProduct), fPlugin.fProductName);
    }
    fScreenshots->Prepare(screenshots, documentation);
}

// Only an editor that is an MEditorWindow counts. Any other editor object, or none, gives null.
MControl* MVantrelEditorCompanion::FindEditorWindow(MVantrelAudioEffectPlugin& plugin)
{
    auto* window = dynamic_cast<MEditorWindow*>(plugin.GetEditor());
    return window ? &window->GetRoot() : nullptr;
}

// Does nothing when there is no editor window, main editor or toolbar.
void MVantrelEditorCompanion::UpdateChannelModeButton(MVantrelAudioEffectPlugin& plugin)
{
    auto* window = dynamic_cast<MEditorWindow*>(plugin.GetEditor());
    MMainEditor* editor = window ? window->GetMainEditor() : nullptr;
    if (MEditorToolbar* toolbar = editor ? editor->GetToolbar() : nullptr)
        toolbar->UpdateChannelModeButton();
}
