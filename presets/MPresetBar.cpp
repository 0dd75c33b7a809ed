// The preset manager's buttons in a caption bar and what their clicks do.

#include "presets/MPresetBar.h"

#include "core/MException.h"
#include "core/MTranslate.h"
#include "gui/MControl.h"
#include "gui/controls/MControlContent.h"
#include "io/MFile.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr uint8_t kPresetBarNameLayout = 24; // single line, vertically centred
// The Presets button's minimal width when CreatePresetsButton gets width 1.
constexpr int32_t kPresetBarNarrowWidth = 160;
// The Ctrl bit of GetKeyModifiers.
constexpr uint8_t kPresetBarCtrl = 16;

MString PresetBarText(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

int32_t PresetBarIcon(const char* name)
{
    return MStdIcon::EnumFromName(name);
}

MContent PresetBarIconContent(const char* icon)
{
    return MContent(MString(), PresetBarIcon(icon));
}

// "Presets" with its icon, or the name alone on one line.
MContent PresetsButtonContent(const MString& name)
{
    // An empty name gives the translated "Presets" with its icon; this covers width 0 and a
    // current preset without a name.
    if (name.IsEmpty())
        return MContent(PresetBarText("Presets"), PresetBarIcon("presets"));
    MContent content = MContent::FromText(name);
    content.SetTextLayoutFlags(kPresetBarNameLayout);
    return content;
}

// The clicked button's control, the parent of what the click opens.
MControl* PresetBarParent(const MOnItemParams<MCaptionButton*>* params)
{
    // Null params or a null item give a null parent, and the handlers pass that on unchanged.
    return params && params->item ? params->item->GetOwnerControl() : nullptr;
}

} // namespace

MPresetManagerBase::MPresetManagerCaptionButton::MPresetManagerCaptionButton(const MString& id,
                                                                              const MContent& content)
    : MCaptionButton(id, content, false, MBoundBool())
{
}

MPresetManagerBase::MPresetManagerCaptionButton::~MPresetManagerCaptionButton()
{
    // Fires OnDestroy so that OnPresetsButtonDestroyed can clear the manager's pointer before it
    // dangles.
    OnDestroy.Fire(MOnNotifyParams(nullptr, this));
}

MCaptionButton* MPresetManagerBase::AddBarButton(MControl* owner, MCaptionButton* button, const char* help,
                                                 void (MPresetManagerBase::*handler)(MOnItemParams<MCaptionButton*>*))
{
    // The unique_ptr deletes the button if AddClickHandler throws before the owner takes it;
    // release hands ownership to the owner.
    std::unique_ptr<MCaptionButton> held(button);
    if (handler)
        button->AddClickHandler(this, handler);
    owner->AddCaptionButton(held.release());
    if (help)
        button->SetHelp(PresetBarText(help));
    // The returned pointer is owned by the owner control and is valid only as long as the button
    // lives there.
    return button;
}

MCaptionButton* MPresetManagerBase::CreatePresetsButton(MControl* owner, int32_t width, bool showMenu)
{
    // A nonzero width shows the current preset's name, so fCurrentPreset must be set; width 0
    // shows "Presets" with its icon.
    const MContent content = PresetsButtonContent(width != 0 ? fCurrentPreset->name : MString());
    auto* presets = new MPresetManagerCaptionButton("PresetsButton", content);
    // The preset's name keeps its letter case in upper-case styles.
    presets->SetFlag(MCaptionButton::Display, false);
    presets->OnDestroy.AddHandler(this, &MPresetManagerBase::OnPresetsButtonDestroyed);
    // Width 1 gives 160 and 200 gives 200; a negative width keeps the automatic size but still
    // shows the name.
    if (width > 0) {
        presets->SetFlag(MCaptionButton::AutoDetectSize, false);
        presets->SetMinimalSize(MVector2DT<int>(width == 1 ? kPresetBarNarrowWidth : width, 0));
    }
    AddBarButton(owner, presets,
                 "<name><img icon=presets /> Presets button</name> displays a window where you can load and manage "
                 "available presets. Hold <control>Ctrl</control> to load a random preset instead.",
                 showMenu ? &MPresetManagerBase::OnPresetsMenu : &MPresetManagerBase::OnPresetsButton);
    // Kept without ownership; OnPresetsButtonDestroyed clears it when the button goes.
    fPresetsButton = presets;

    AddBarButton(owner, new MCaptionButton("PresetPrevious", PresetBarIconContent("lefttriangle"), false, MBoundBool()),
                 "<name><img icon=lefttriangle> Left arrow button</name> loads previous preset.",
                 &MPresetManagerBase::OnPreviousPreset);
    AddBarButton(owner, new MCaptionButton("PresetNext", PresetBarIconContent("righttriangle"), false, MBoundBool()),
                 "<name><img icon=righttriangle> Right arrow button</name> loads next preset.",
                 &MPresetManagerBase::OnNextPreset);
    MCaptionButton* last =
        AddBarButton(owner, new MCaptionButton("PresetRandom", PresetBarIconContent("randomize"), false, MBoundBool()),
                     "<name><img icon=randomize> Randomize button</name> loads a random preset.",
                     &MPresetManagerBase::OnRandomPreset);
    // The save and create buttons are added only when the file at GetWordListPath exists;
    // otherwise the random button closes the group.
    if (MFile::Exists(GetWordListPath())) {
        AddBarButton(owner, new MCaptionButton("PresetSave", PresetBarIconContent("save"), false, MBoundBool()),
                     "<name><img icon=save> button</name> replaces the current preset.",
                     &MPresetManagerBase::OnSavePreset);
        last = AddBarButton(owner, new MCaptionButton("PresetCreate", PresetBarIconContent("add"), false, MBoundBool()),
                            nullptr, &MPresetManagerBase::OnCreatePreset);
    }
    // The next button starts a new group.
    last->SetFlag(MCaptionButton::Bordered, true);
    return presets;
}

void MPresetManagerBase::CreateCopyPasteButtons(MControl* owner)
{
    AddBarButton(owner, new MCaptionButton("Copy", PresetBarIconContent("clipboardcopy"), false, MBoundBool()),
                 "<name><img icon=clipboardcopy> button</name> copies the settings into the system clipboard.",
                 &MPresetManagerBase::OnCopyButton);
    MCaptionButton* paste =
        AddBarButton(owner, new MCaptionButton("Paste", PresetBarIconContent("clipboardpaste"), false, MBoundBool()),
                     "<name><img icon=clipboardpaste> button</name> loads the settings from the system clipboard.",
                     &MPresetManagerBase::OnPasteButton);
    // The border after paste ends the copy and paste group.
    paste->SetFlag(MCaptionButton::Bordered, true);
}

MCaptionButton* MPresetManagerBase::CreateRandomButton(MControl* owner, bool connect)
{
    // With connect false the button gets no click handler, and clicks do nothing unless the caller
    // adds one.
    MCaptionButton* random = AddBarButton(
        owner, new MCaptionButton("Random", MContent(PresetBarText("Random"), PresetBarIcon("randomize")), false,
                                  MBoundBool()),
        "<name><img icon=randomize> Random button</name> generates random settings using existing presets.",
        connect ? &MPresetManagerBase::OnRandomSettings : nullptr);
    random->SetFlag(MCaptionButton::Bordered, true);
    return random;
}

void MPresetManagerBase::CreatePresetBar(MControl* owner, int32_t width)
{
    // Buttons are added to the owner's caption in this order: Random, the presets group, then copy
    // and paste.
    CreateRandomButton(owner, true);
    CreatePresetsButton(owner, width, false);
    CreateCopyPasteButtons(owner);
}

MCaptionButton* MPresetManagerBase::GetPresetsButton() const
{
    return fPresetsButton;
}

void MPresetManagerBase::OnPresetsButtonDestroyed(MOnNotifyParams* params)
{
    // A bar built again before the old one went keeps its new button.
    if (!params || params->sender == fPresetsButton)
        fPresetsButton = nullptr;
}

void MPresetManagerBase::UpdatePresetsButtonContent()
{
    if (!fPresetsButton)
        return;
    // fCurrentPreset must be set here, as in CreatePresetsButton.
    const MContent content = PresetsButtonContent(fCurrentPreset->name);
    fPresetsButton->SetContent(content);
    // The control the caption bar made shows the new name now, not only
    // after the bar's next layout.
    if (auto* shown = dynamic_cast<MControlContent*>(fPresetsButton->GetCaptionControl())) {
        // The content is set on both the button and its shown control; only when no
        // MControlContent exists is the owner invalidated.
        shown->SetContent(content);
        shown->Refresh();
    } else if (MControl* owner = fPresetsButton->GetOwnerControl()) {
        owner->Invalidate();
    }
}

void MPresetManagerBase::OnPresetsButton(MOnItemParams<MCaptionButton*>* params)
{
    MControl* parent = PresetBarParent(params);
    // Ctrl counts only in a window of our own (a native one).
    if (parent && (parent->GetKeyModifiers() & kPresetBarCtrl) != 0) {
        RunBarCommand("MPresetManagerT::OnPresetsButton", parent, [&] { LoadRandomPreset(parent); });
        return;
    }
    fView->ShowPresetWindow(parent);
}

void MPresetManagerBase::OnPresetsMenu(MOnItemParams<MCaptionButton*>* params)
{
    MControl* parent = PresetBarParent(params);
    // The preset window opens only when ShowCaptionMenu returns nonzero.
    if (fView->ShowCaptionMenu(parent) != 0)
        fView->ShowPresetWindow(parent);
}

void MPresetManagerBase::RunBarCommand(const char* fullName, MControl* parent, const std::function<void()>& body)
{
    // What fails is said in the error box, not dropped on the way out.
    MEntryPointShowingMessage(fullName, body,
                              [&](const MString& message) { fView->ShowErrorMessage(message, parent); });
}

void MPresetManagerBase::OnPreviousPreset(MOnItemParams<MCaptionButton*>* params)
{
    MControl* parent = PresetBarParent(params);
    // -1 steps to the previous preset and 1, in OnNextPreset, to the next.
    RunBarCommand("MPresetManagerT::OnPreviousPreset", parent, [&] { LoadNeighbourPreset(parent, -1); });
}

void MPresetManagerBase::OnNextPreset(MOnItemParams<MCaptionButton*>* params)
{
    MControl* parent = PresetBarParent(params);
    RunBarCommand("MPresetManagerT::OnNextPreset", parent, [&] { LoadNeighbourPreset(parent, 1); });
}

void MPresetManagerBase::OnRandomPreset(MOnItemParams<MCaptionButton*>* params)
{
    MControl* parent = PresetBarParent(params);
    RunBarCommand("MPresetManagerT::OnRandomPreset", parent, [&] { LoadRandomPreset(parent); });
}

void MPresetManagerBase::OnSavePreset(MOnItemParams<MCaptionButton*>* params)
{
    MControl* parent = PresetBarParent(params);
    // Without a current preset there is nothing to replace, and an owner
    // that stored nothing leaves the preset as it was: say so, as the create
    // button does with its errors, and write nothing.
    try {
        // Unlike the other commands, saving does not go through RunBarCommand: only MException is
        // caught here, and other exceptions propagate.
        if (!ReplaceCurrentPreset(parent))
            fView->ShowErrorMessage(SettingsNotStoredMessage(), parent);
    } catch (const MException& exception) {
        fView->ShowErrorMessage(exception.GetMessage(), parent);
    }
}

void MPresetManagerBase::OnCreatePreset(MOnItemParams<MCaptionButton*>* params)
{
    AddPresetWithRandomName(PresetBarParent(params));
}

void MPresetManagerBase::OnCopyButton(MOnItemParams<MCaptionButton*>*)
{
    // Copy, paste and random settings ignore the click's params and need no parent.
    ClipboardCopy();
}

void MPresetManagerBase::OnPasteButton(MOnItemParams<MCaptionButton*>*)
{
    ClipboardPaste();
}

void MPresetManagerBase::OnRandomSettings(MOnItemParams<MCaptionButton*>*)
{
    GenerateRandomSettings();
}
