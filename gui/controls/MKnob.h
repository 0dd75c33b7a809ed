#pragma once
// The knob-like value controls, edited by vertical drags, the wheel, keys
// and typing: the knob (the style paints the dial; the knob paints its label
// and value text beside it), the rotator (a larger endless knob) and the
// value button (the value's text over a translucent bar of its position).

#include "gui/controls/MControlValue.h"

class MKnob : public MControlValueVerticalDragging {
public:
    MKnob(MControl* parent, const MString& id, MValue* value = nullptr, uint8_t flags = 0);

    void SetLabel(const MContent& label);
    MContent GetLabel() override;
    // Right of the dial (a square as high as the control) and inside the
    // client rectangle: the label and the value text.
    bool IsEditPoint(MVector2DT<int> point) override;

    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 1; }
    void Paint(MDrawer* drawer) override;
    void GenerateDoc(MXMLItem* item) override;

private:
    MContent fLabel;
};

class MRotator : public MKnob {
public:
    MRotator(MControl* parent, const MString& id, MValue* value = nullptr, uint8_t flags = 0);
};

class MValueButton : public MControlValueVerticalDragging {
public:
    MValueButton(MControl* parent, const MString& id, MValue* value = nullptr, uint8_t flags = 0,
                 bool looksLikeButton = false);

    int32_t GetResizeMode() override { return 1; }
    void GenerateDoc(MXMLItem* item) override;
};
