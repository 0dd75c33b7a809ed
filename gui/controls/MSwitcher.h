#pragma once
// A value shown as its text and changed one step at a time: two arrow
// buttons at the right edge (which repeat while held), the up and down
// keys, the wheel, or the menu of all steps on a click. None of these
// raises the change counter.

#include "gui/controls/MControlValue.h"

class MRepeaterButton;

class MSwitcher : public MControlValue {
public:
    MSwitcher(MControl* parent, const MString& id, MValue* value = nullptr, uint8_t flags = 0, bool arrows = true);

    MRepeaterButton* GetRightArrow() const { return fRightArrow; }
    MRepeaterButton* GetLeftArrow() const { return fLeftArrow; }

    void OnRightArrow(MOnClickParams*) { Increment(+1); }
    void OnLeftArrow(MOnClickParams*) { Increment(-1); }

    int32_t GetResizeMode() override { return 1; }
    bool HasOwnHelp() override { return true; }
    void GenerateDoc(MXMLItem* item) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

private:
    // The value's own steps, with Actualise and OnChange when it moved.
    void Increment(int32_t direction);
    void StepWithoutCounter(int32_t count);
    void AfterChange(bool changed);

    MRepeaterButton* fRightArrow = nullptr;
    MRepeaterButton* fLeftArrow = nullptr;
};
