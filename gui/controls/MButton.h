#pragma once
// The push button, which is also the toggle and the radio button: it shows
// a content (another one while switched on), posts its own click event,
// switches by itself or as one of a group sharing one selected value, and
// closes its window with its modal value. The repeater button clicks again
// and again while held.

#include <cstdint>

#include "core/MTimer.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MStateBinding.h"

class MButton : public MControlContent {
public:
    // Mode bits.
    enum : uint8_t {
        kSwitchable = 1,
        kUnswitchable = 2, // a click on the selected button of a group switches it off
        kHasSwitchedContent = 4,
        kMousePressed = 16,
        kKeyPressed = 32,
        kFaintBackground = 64,
        kNoPressHighlight = 128,
    };
    // The standard buttons of the kind constructor.
    enum StandardKind : int32_t { kOk, kCancel, kClose, kYes, kNo, kProcess };

    // Handlers of the click go to OnButtonClick.
    MButton(MControl* parent, const MString& id, const MContent& content = MContent());
    MButton(MControl* parent, const MString& id, StandardKind kind);
    ~MButton() override;

    // The click itself: switches a switchable button, posts the click event,
    // closes the window with the modal value.
    virtual void Click(int32_t x, int32_t y);
    virtual void OnPressed(int32_t, int32_t) {}
    virtual void OnReleased(int32_t x, int32_t y);
    virtual void OnKeyPressed(int32_t, int32_t) {}
    virtual void OnKeyReleased(int32_t x, int32_t y) { Click(x, y); }

    void SetSwitched(bool on);
    bool IsSwitched();
    void SetSwitchedValue(int32_t value);
    void SetUnswitchedValue(int32_t value);
    int32_t GetSwitchedValue() const { return fSwitchedValue; }
    // Joins the group of every button of this tree that shares the value
    // (null: leaves the group).
    void SetRadioGroup(int32_t* groupValue);
    int32_t* GetRadioGroup() const { return fGroupValue; }
    MButton* GetNextInGroup() const { return fNextInGroup; }
    void SetSwitchedRef(const MSwitchBinding& binding);
    // Refers to an owner's on/off byte: any value but 0 reads as on, and a
    // switch writes 0 or 1 (stored settings may hold other values than 1).
    void SetSwitchedByteRef(uint8_t* byte);
    void SetSwitchedContent(const MContent& content);
    void ClearSwitchedContent();
    void SetShowBackground(bool show);
    void SetModalValue(int32_t value) { fModalValue = value; }
    int32_t GetModalValue() const { return fModalValue; }
    void SetBackgroundColorIndex(int32_t index) { fBackgroundColor = index; }
    uint8_t GetMode() const { return fMode; }
    void SetMode(uint8_t bits, bool on);
    bool HasStateChanged() const { return fStateChanged; }
    void ClearStateChanged() { fStateChanged = false; }

    void OnContentChanged(MContent& content) override;
    void LoadFromXml(const MXMLItem& element) override;
    uint8_t GetPaintState() const override;
    bool PaintBackground(MDrawer* drawer) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t ProcessWindowMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // The owner documents the button: fired with {no processor, the button,
    // the context}.
    void GenerateDocCallback(MDocumentationContext* context) override;
    // Fired after the state was reset.
    void ResetState() override;

    // Posted with {no processor, the button, the click point}.
    MOnClickEvent OnButtonClick;
    MEvent<MOnItemParams<MDocumentationContext*>, MHandlerNoAdditionals> OnGenerateDoc;
    MOnNotifyEvent OnReset;

protected:
    // While switched on, the switched content (when set) is what shows.
    const MContent& GetPaintedContent() override;
    // The switched content while switched on (when set), else the content.
    const MContent& GetShownContent() override;

    uint8_t fMode = 0;

private:
    bool IsSwitchedUnlocked() const;
    bool SwitchedState() const { return fSwitchedByte ? *fSwitchedByte != 0 : *fSwitched; }
    void StoreSwitched(bool on);
    void ChangePress(uint8_t bit, bool down, int32_t x, int32_t y);
    void LeaveGroup();

    MContent fSwitchedContent;
    int32_t fModalValue = 0;
    bool fOwnSwitched = false;
    bool* fSwitched = &fOwnSwitched;
    uint8_t* fSwitchedByte = nullptr; // an owner's on/off byte, in place of fSwitched
    bool fStateChanged = true;
    int32_t* fGroupValue = nullptr;
    int32_t fSwitchedValue = 0;
    int32_t fUnswitchedValue = -1;
    MButton* fNextInGroup = nullptr;
    int32_t fBackgroundColor = 1; // "shape"
};

// The markup of a button with info: a table row of the icon's cell (empty
// for -1) and the bold title over the description, both as given.
MString ButtonWithInfoMarkup(int32_t icon, const MString& title, const MString& description);

// A button whose caption is an icon beside a bold title over a description.
class MButtonWithInfo : public MButton {
public:
    // An icon of -1 shows none.
    MButtonWithInfo(MControl* parent, const MString& id, int32_t icon, const MString& title,
                    const MString& description);
};

// Clicks at the press, then after 200 ms, and again and again, each period
// a tenth shorter than the last, down to 40 ms, until the release.
class MRepeaterButton : public MButton, public MTimer {
public:
    static constexpr int32_t kFirstDelay = 200;
    static constexpr int32_t kMinimalPeriod = 40;

    using MButton::MButton;
    void OnPressed(int32_t x, int32_t y) override;
    void OnKeyPressed(int32_t x, int32_t y) override { OnPressed(x, y); }
    void OnReleased(int32_t x, int32_t y) override;
    void OnKeyReleased(int32_t x, int32_t y) override { OnReleased(x, y); }
    void OnTimer() override;
    // The "repeaterbutton" element: an empty single-line text.
    static MControl* CreateForXml(MControl* parent);
    int32_t GetPeriod() const { return fPeriod; }

private:
    int32_t fPeriod = kFirstDelay;
};
