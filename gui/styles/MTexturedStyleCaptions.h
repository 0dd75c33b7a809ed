#pragma once
// The textured style's caption bar: a panel child of a captioned control
// that holds one button control per visible caption button (Close,
// Maximize, Minimize, Collapse, Help and the owner's own buttons), laid out
// from the right. Made by SetUpControl, gone with ReleaseControl.

#include <cstdint>

#include "core/MEvent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/styles/MTexturedStyle.h"

class MCaptionButton;

class MTexturedStyle::ControlCaptionInstance : public MEventTarget {
public:
    // The standard buttons' slots, in the order they are laid out from the right.
    enum Slot : int32_t { kClose, kMaximize, kMinimize, kCollapse, kHelp, kSlotCount };

    class MCaptionPanel : public MPanel {
    public:
        MCaptionPanel(MControl* control, const MTexturedStyleDefinition::CaptionElement* element);
        const MTexturedStyleDefinition::CaptionElement* GetElement() const { return fElement; }
        void SetElement(const MTexturedStyleDefinition::CaptionElement* element) { fElement = element; }
        // The caption text's width plus the content borders and 8.
        void GetMinimalContentSize(int32_t& width, int32_t& height) override;

    private:
        const MTexturedStyleDefinition::CaptionElement* fElement;
    };

    class MCaptionButtonControl : public MButton {
    public:
        MCaptionButtonControl(MCaptionPanel* panel, const MString& name, const MContent& content);
        MCaptionPanel* GetPanel() const { return fPanel; }

    private:
        MCaptionPanel* fPanel;
    };

    // What an owner caption button keeps under "CSBC": the control that shows it.
    class SpecialCaptionButtonTag : public MObject {
    public:
        MCaptionButtonControl* control = nullptr;
        // What the control was last given: the bar is refreshed before every
        // paint and must not ask for another one when nothing changed.
        MContent content;
        MContent switchedContent;
        bool hasSwitchedContent = false;
    };

    explicit ControlCaptionInstance(MControl* control, const MTexturedStyleDefinition::CaptionElement* element);

    MControl* GetControl() const { return fControl; }
    MCaptionPanel* GetPanel() const { return fPanel; }
    MCaptionButtonControl* GetButton(int32_t slot) const { return fButtons[slot]; }
    int32_t GetShownCount() const { return fShownCount; }

    void UpdateCaptionButtons(MTexturedStyle& style);
    // Shows (making it the first time) or hides the button control of a slot
    // and lays it out; true when a new control was made. slot -1: an owner
    // button, whose control lives in its tag.
    // An existing control takes the content only when it changed.
    bool EnsureCaptionButton(MCaptionButtonControl*& button, bool visible, const MString& name,
                             const MContent& content, bool separator, MCaptionButton* owner,
                             bool contentChanged = false);

    // Handlers.
    void OnCaptionDoubleClick(MOnClickParams*);
    void OnCloseClicked(MOnClickParams*);
    void OnMaximizeClicked(MOnClickParams*);
    void OnMinimizeClicked(MOnClickParams*);
    void OnCollapseClicked(MOnClickParams*);
    void OnHelpClicked(MOnClickParams*);
    void OnOwnerButtonClicked(MOnClickParams* params);

private:
    MControl* fControl;
    MCaptionPanel* fPanel; // a child of the control: the control's tree deletes it
    MCaptionButtonControl* fButtons[kSlotCount] = {};
    int32_t fShownCount = 0;
};

namespace MTexturedStyleCaptionTags {
constexpr uint32_t kInstance = 0x43434445u;      // "CCDE" on the control
constexpr uint32_t kButtonOfOwner = 0x43534243u; // "CSBC" on an owner caption button
constexpr uint32_t kOwnerOfButton = 0x43434249u; // "CCBI" on a button control
}  // namespace MTexturedStyleCaptionTags
