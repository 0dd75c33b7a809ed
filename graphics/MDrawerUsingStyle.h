#pragma once

// A drawer that answers the style queries from one control and its style.
// The GUI's control and style classes implement the two small interfaces
// below; the drawer sees nothing else of them.

#include <cstdint>

#include "graphics/MDrawer.h"

// What a drawer made for a control reads of it.
class MDrawerControl {
public:
    virtual ~MDrawerControl() = default;
    virtual uint8_t GetPaintState() const = 0;
    // The control's own font index (font index -1 of the drawer).
    virtual int32_t GetFontIndex() const = 0;
    // Whether text drawn for the control gets a shadow.
    virtual bool HasTextShadow() const = 0;
};

// What a drawer asks of a style; control may be null.
class MDrawerStyle {
public:
    virtual ~MDrawerStyle() = default;
    virtual MCursor* GetCursor(int32_t id, MDrawerControl* control, uint8_t paintState) = 0;
    virtual MBitmap* GetBitmap(int32_t id, MDrawerControl* control, uint8_t paintState) = 0;
    // The standard icon; none unless the style has icons.
    virtual MAlphaMask* GetIcon(int32_t, MDrawerControl*, uint8_t) { return nullptr; }
    virtual MFont* GetFont(int32_t index, MDrawerControl* control, uint8_t paintState) = 0;
    virtual MColor GetColor(int32_t id, MDrawerControl* control, uint8_t paintState) = 0;
    virtual MColor AdjustColor(const MColor& color, MDrawerControl* control, uint8_t paintState) = 0;
    virtual int32_t GetMetric(int32_t id) = 0;
    virtual int32_t ScaleX(int32_t value) = 0;
    virtual int32_t ScaleY(int32_t value) = 0;
    // The text-shadow strength for the control.
    virtual uint8_t GetTextShadow(MDrawerControl* control) = 0;
};

// T is MDrawer or MDrawerToMBitmap. The drawer part starts empty; the caller
// then sets the inner drawer, origin and size, or the target bitmap.
template <typename T>
class MDrawerUsingStyle : public T {
public:
    MDrawerUsingStyle(MDrawerControl* control, MDrawerStyle* style)
        : fControl(control), fPaintState(control ? control->GetPaintState() : 0), fStyle(style)
    {
        if (control && style && control->HasTextShadow())
            this->SetTextShadow(style->GetTextShadow(control));
    }

    MDrawerControl* GetControl() const noexcept { return fControl; }
    MDrawerStyle* GetStyle() const noexcept { return fStyle; }

    MCursor* GetCursor(int32_t id) override { return fStyle->GetCursor(id, fControl, fPaintState); }
    MBitmap* GetBitmap(int32_t id) override { return fStyle->GetBitmap(id, fControl, fPaintState); }
    MAlphaMask* GetIcon(int32_t id) override { return fStyle->GetIcon(id, fControl, fPaintState); }
    // Index -1 is the control's own font; without a control, font 0 of the
    // style with no control.
    MFont* GetFont(int32_t index) override
    {
        if (index == -1) {
            if (!fControl)
                return fStyle->GetFont(0, nullptr, fPaintState);
            index = fControl->GetFontIndex();
        }
        return fStyle->GetFont(index, fControl, fPaintState);
    }
    MColor GetColor(int32_t id) override { return fStyle->GetColor(id, fControl, fPaintState); }
    MColor AdjustColor(const MColor& color) override { return fStyle->AdjustColor(color, fControl, fPaintState); }
    int32_t GetMetric(int32_t id) override { return fStyle->GetMetric(id); }
    int32_t ScaleX(int32_t value) override { return fStyle->ScaleX(value); }
    int32_t ScaleY(int32_t value) override { return fStyle->ScaleY(value); }
    uint8_t GetState() override { return fPaintState; }
    void SetState(uint8_t state) override { fPaintState = state; }
    bool KnowsPaintState() override { return fControl != nullptr; }

private:
    MDrawerControl* fControl;
    uint8_t fPaintState;
    MDrawerStyle* fStyle;
};
