#pragma once
// A button of a control's caption bar (close, maximize, help, collapse or a
// switch bound to a boolean). The control owns its buttons in the order they
// were added. This is the part the GUI core touches; the caption bar that
// shows and clicks the buttons comes with the lists-and-menus code.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"
#include "values/MContent.h"

class MControl;
class MDocumentationContext;

class MCaptionButton : public MEventTarget {
public:
    enum Flags : uint8_t {
        Shown = 1,
        Switch = 2,
        Documented = 4,
    };

    // A switch button shows and sets the boolean it is bound to.
    MCaptionButton(const MContent& content, bool isSwitch, bool* binding = nullptr);
    ~MCaptionButton() override;
    MCaptionButton(const MCaptionButton&) = delete;
    MCaptionButton& operator=(const MCaptionButton&) = delete;

    MControl* GetOwnerControl() const { return fOwner; }
    void SetOwnerControl(MControl* owner) { fOwner = owner; }
    uint8_t GetFlags() const { return fFlags; }
    void SetFlags(uint8_t flags) { fFlags = flags; }
    bool IsSwitch() const { return (fFlags & Switch) != 0; }
    const MString& GetName() const { return fName; }
    void SetName(const MString& name) { fName = name; }
    const MString& GetHelp() const { return fHelp; }
    void SetHelp(const MString& help) { fHelp = help; }
    const MContent& GetContent() const { return fContent; }
    void SetContent(const MContent& content) { fContent = content; }
    bool* GetBinding() const { return fBinding; }
    bool IsChanged() const { return fChanged; }
    // Sets the bound boolean (from a saved state or the caption bar) and
    // marks the change.
    void SetSwitchValue(bool on);

    // Called at once with {0, control, button} when the button is clicked.
    MOnItemEvent<MCaptionButton*> OnClick;
    // Called at once with {0, control, context} while the documentation of
    // the control is written: it documents what the button opens.
    MOnItemEvent<MDocumentationContext*> OnDocumentation;

private:
    MControl* fOwner = nullptr;
    uint8_t fFlags;
    MString fName;
    MString fHelp;
    MContent fContent;
    bool* fBinding;
    bool fChanged = false;
};
