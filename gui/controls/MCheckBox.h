#pragma once
// The check box: off, on or (three-state) grayed, followed by its content.
// Its state lives in the box or in a byte of its owner bound to it; boxes
// joined in a group behave as radio buttons. A state outside 0 to 2 is
// brought into range wherever one enters (a binding, XML, a state file).

#include <cstdint>

#include "core/MList.h"
#include "gui/controls/MControlContent.h"
#include "gui/controls/MStateBinding.h"

class MCheckBoxGroup;

class MCheckBox : public MControlContent {
public:
    enum : uint8_t {
        kThreeState = 1, // a click steps off, on, grayed
        kRadioLook = 2,
    };

    MCheckBox(MControl* parent, const MString& id, const MContent& content = MContent(),
              const MCheckBoxBinding& binding = MCheckBoxBinding::Own());
    // The "checkbox" element: an empty single-line text, own state.
    static MControl* CreateForXml(MControl* parent);

    // Binds to an outside state, sets a value, or returns to the own state;
    // any change repaints and, in a group, selects this box.
    void SetCheckedRef(const MCheckBoxBinding& binding);
    void SetChecked(int32_t state) { SetCheckedRef(MCheckBoxBinding::Set(state)); }
    // The user's change: the next state, then OnChange at once.
    void Toggle();
    // 0 off, 1 on, 2 grayed (an outside byte changed out of range reads as
    // the nearest state).
    int32_t GetState();
    int32_t GetDefaultState() const { return fDefaultState; }
    // The picture of a state when one is set, else null (the style's own);
    // a state outside 0 to 2 throws.
    MContent* GetStateImage(int32_t state);
    void SetStateImage(int32_t state, const MContent& image);
    uint8_t GetMode() const { return fMode; }
    void SetMode(uint8_t bits, bool on) { fMode = static_cast<uint8_t>(on ? fMode | bits : fMode & ~bits); }
    // The radio look: in a group or with the radio-look bit.
    bool IsRadioLook() const { return fGroup || (fMode & kRadioLook); }
    MCheckBoxGroup* GetGroup() const { return fGroup; }
    bool HasStateChanged() const { return fStateChanged; }
    void ClearStateChanged() { fStateChanged = false; }

    // The nearest of the three states.
    static uint8_t ClampState(int32_t state) { return static_cast<uint8_t>(state < 0 ? 0 : state > 2 ? 2 : state); }

    void LoadFromXml(const MXMLItem& element) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;
    void SetToDefault() override;

private:
    friend class MCheckBoxGroup;

    int32_t fDefaultState = 0;
    uint8_t fOwnState = 0;
    uint8_t* fState = &fOwnState;
    bool fStateChanged = true;
    MCheckBoxGroup* fGroup = nullptr;
    MContent fImages[3];
    bool fImageSet[3] = {false, false, false};
    uint8_t fMode = 0;
};

// A check box whose content is a bold title over a description, in their
// own letter case.
class MCheckBoxWithInfo : public MCheckBox {
public:
    MCheckBoxWithInfo(MControl* parent, const MString& id, const MString& title, const MString& description,
                      const MCheckBoxBinding& binding = MCheckBoxBinding::Own());
};

// Boxes of which exactly the last chosen is on. The group does not own its
// members; its owner keeps them alive as long as the group.
class MCheckBoxGroup {
public:
    void Init();
    void Add(MCheckBox* box);
    // Every member takes its wanted state (on for the box, off for the
    // others) and repaints when it changes; the caller holds the window lock.
    void Select(MCheckBox* box);
    MCheckBox* GetSelection() const { return fSelection; }
    int32_t GetCount() const { return fMembers.GetCount(); }

private:
    MPointerList<MCheckBox> fMembers;
    MCheckBox* fSelection = nullptr;
};
