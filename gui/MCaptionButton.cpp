/*
 * Describes caption buttons and handles their clicks. Click copies the switched state into the
 * bound bool before firing OnClick, so every handler reads the new state. MCaptionButtonEnable
 * registers its own click handler, which applies that state to its panel and then refreshes the
 * panel.
 */
#include "gui/MCaptionButton.h"

#include "gui/MControl.h"

MCaptionButton::MCaptionButton(const MString& id, const MContent& content, bool switchable, const MBoundBool& state)
    : fFlags(static_cast<uint16_t>(kDefaultFlags | (switchable ? Switch : 0))), fContent(content), fState(state),
      fId(id)
{
}

MCaptionButton::MCaptionButton(const MContent& content, bool switchable, bool* binding)
    : MCaptionButton(MString(), content, switchable, MBoundBool::Referring(binding))
{
}

MCaptionButton::~MCaptionButton() = default;

void MCaptionButton::SetSwitchedContent(const MContent& content)
{
    fSwitchedContent = content;
    SetFlag(SwitchedContent, true);
}

void MCaptionButton::Click(MControl* window, bool switchedOn)
{
    // A button that is not a switch leaves its state untouched.
    if (IsSwitch())
        fState.Set(switchedOn);
    OnClick.Fire(MOnItemParams<MCaptionButton*>(nullptr, window, this));
}

// --- MCaptionButtonEnable ---------------------------------------------------------

MCaptionButtonEnable::MCaptionButtonEnable(const MBoundBool& state, MControl* panel, uint8_t mode,
                                           const MContent& content)
    : MCaptionButton("Enable", content, true, state), fPanel(panel), fMode(mode)
{
    // Makes the panel match the initial state before any click.
    Update();
    AddClickHandler(this, &MCaptionButtonEnable::OnEnableClicked);
}

void MCaptionButtonEnable::Update()
{
    if (!fPanel)
        return;
    const bool on = GetState().Get();
    // Mode 0 enables or disables the panel; any other mode sets its Open flag instead.
    if (fMode == 0)
        fPanel->SetEnabled(on);
    else
        fPanel->SetFlag(MControlFlag::Open, on);
}

void MCaptionButtonEnable::OnEnableClicked(MOnItemParams<MCaptionButton*>*)
{
    Update();
    // Only a click refreshes the panel; Update on its own does not.
    if (fPanel)
        fPanel->Refresh();
}
