#pragma once
// A button of a control's caption bar (the preset arrows, "Presets", "Copy",
// "Random", an "Enable" switch): not a control itself but the description
// from which the style's caption bar makes a button control each time it
// builds the caption. The control owns its buttons in the order they were
// added.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MGeometry.h"
#include "core/MString.h"
#include "core/MTagSet.h"
#include "values/MContent.h"

class MControl;
class MDocumentationContext;

// A bool that lives either in its holder or in a bool of an owner. A copy of
// a holder that holds its own value gets its own copy; a copy of one that
// refers elsewhere refers to the same bool.
class MBoundBool {
public:
    MBoundBool() noexcept : fValue(&fOwn) {}
    explicit MBoundBool(bool value) noexcept : fOwn(value), fValue(&fOwn) {}
    // Refers to an owner's bool (its own byte when external is null).
    static MBoundBool Referring(bool* external) noexcept
    {
        MBoundBool holder;
        if (external)
            holder.fValue = external;
        return holder;
    }
    // Refers to an owner's on/off byte: any value but 0 reads as on, and a
    // switch writes 0 or 1. Stored settings may hold other values than 1.
    static MBoundBool ReferringByte(uint8_t* external) noexcept
    {
        MBoundBool holder;
        holder.fByte = external;
        return holder;
    }
    MBoundBool(const MBoundBool& other) noexcept
        : fOwn(other.Get()), fValue(other.IsOwn() ? &fOwn : other.fValue), fByte(other.fByte), fValid(other.fValid)
    {
    }
    MBoundBool& operator=(const MBoundBool& other) noexcept
    {
        if (this != &other) {
            fOwn = other.Get();
            fValue = other.IsOwn() ? &fOwn : other.fValue;
            fByte = other.fByte;
            fValid = other.fValid;
        }
        return *this;
    }

    bool IsOwn() const noexcept { return fValue == &fOwn && !fByte; }
    bool Get() const noexcept { return fByte ? *fByte != 0 : *fValue; }
    // Writes the bool in use and marks the holder valid.
    void Set(bool value) noexcept
    {
        if (fByte)
            *fByte = value ? 1 : 0;
        else
            *fValue = value;
        fValid = true;
    }
    // The bool referred to; null while an on/off byte is.
    bool* GetPointer() const noexcept { return fByte ? nullptr : fValue; }
    uint8_t* GetBytePointer() const noexcept { return fByte; }
    bool IsValid() const noexcept { return fValid; }

private:
    bool fOwn = false;
    bool* fValue;
    uint8_t* fByte = nullptr;
    bool fValid = false;
};

class MCaptionButton : public MEventTarget {
public:
    // The flag bits, as the caption bar applies them to its button control.
    enum Flags : uint16_t {
        Shown = 1,
        Switch = 2,           // the control is "switchable"
        Unswitchable = 4,     // with Switch: the control's "unswitchable"
        SwitchedContent = 8,  // switchedContent shows while switched on
        Bordered = 16,        // the caption bar's bordered variant
        Enabled = 32,
        Documented = 64,      // documented with the owner's sub-controls
        AutoDetectSize = 128, // off: the minimal size is not taken from the content
        Display = 256,        // the display flag of the content control
    };
    static constexpr uint16_t kDefaultFlags = Shown | Unswitchable | Enabled | Documented | AutoDetectSize | Display;

    MCaptionButton(const MString& id, const MContent& content, bool switchable, const MBoundBool& state);
    // A button without id; a switch shows and sets the bool it is bound to
    // (its own one when binding is null).
    MCaptionButton(const MContent& content, bool switchable, bool* binding = nullptr);
    ~MCaptionButton() override;
    MCaptionButton(const MCaptionButton&) = delete;
    MCaptionButton& operator=(const MCaptionButton&) = delete;

    MControl* GetOwnerControl() const { return fOwner; }
    void SetOwnerControl(MControl* owner) { fOwner = owner; }
    uint16_t GetFlags() const { return fFlags; }
    void SetFlags(uint16_t flags) { fFlags = flags; }
    bool HasFlag(uint16_t flag) const { return (fFlags & flag) == flag; }
    void SetFlag(uint16_t flag, bool on) { fFlags = static_cast<uint16_t>(on ? fFlags | flag : fFlags & ~flag); }
    bool IsSwitch() const { return HasFlag(Switch); }
    const MString& GetName() const { return fId; }
    void SetName(const MString& name) { fId = name; }
    const MString& GetHelp() const { return fHelp; }
    void SetHelp(const MString& help) { fHelp = help; }
    const MContent& GetContent() const { return fContent; }
    void SetContent(const MContent& content) { fContent = content; }
    const MContent& GetSwitchedContent() const { return fSwitchedContent; }
    // Sets the content shown while switched on, and the flag that shows it.
    void SetSwitchedContent(const MContent& content);
    MVector2DT<int> GetMinimalSize() const { return fMinimalSize; }
    void SetMinimalSize(MVector2DT<int> size) { fMinimalSize = size; }
    MTagSet<8>& GetTags() { return fTags; }
    MControl* GetCaptionControl() const { return fCaptionControl; }
    void SetCaptionControl(MControl* control) { fCaptionControl = control; }

    const MBoundBool& GetState() const { return fState; }
    bool* GetBinding() const { return fState.GetPointer(); }
    // Valid once the state was set (from a saved state or the caption bar).
    bool IsChanged() const { return fState.IsValid(); }
    // Sets the bool in use and marks it valid.
    void SetSwitchValue(bool on) { fState.Set(on); }

    // Appends a handler to OnClick; it goes when the target dies.
    template <class T, class C, class R>
    void AddClickHandler(T* target, R (C::*method)(MOnItemParams<MCaptionButton*>*))
    {
        OnClick.AddHandler(target, method);
    }
    // What the caption bar's button control does on a click: takes its
    // switched state into the state bool, then fires OnClick with the window.
    void Click(MControl* window, bool switchedOn);

    // Called at once with {0, window, button} when the button is clicked.
    MOnItemEvent<MCaptionButton*> OnClick;
    // Called at once with {0, control, context} while the documentation of
    // the control is written: it documents what the button opens.
    MOnItemEvent<MDocumentationContext*> OnDocumentation;

private:
    uint16_t fFlags;
    MContent fContent;
    MContent fSwitchedContent;
    MBoundBool fState;
    MString fId;
    MString fHelp;
    MVector2DT<int> fMinimalSize;
    MTagSet<8> fTags;
    MControl* fOwner = nullptr;
    MControl* fCaptionControl = nullptr;
};

// The "Enable" caption button: switches a panel on and off. Mode 0 enables
// and disables the panel itself; mode 1 keeps the panel enabled and opens or
// closes it, so that its child controls count as disabled.
class MCaptionButtonEnable : public MCaptionButton {
public:
    MCaptionButtonEnable(const MBoundBool& state, MControl* panel, uint8_t mode, const MContent& content);

    // Applies the state to the panel.
    void Update();
    MControl* GetPanel() const { return fPanel; }
    uint8_t GetMode() const { return fMode; }

private:
    void OnEnableClicked(MOnItemParams<MCaptionButton*>* params);

    MControl* fPanel;
    uint8_t fMode;
};
