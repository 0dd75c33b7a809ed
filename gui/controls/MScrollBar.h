#pragma once
// The scroll bar: which page of an integer range is visible. It keeps and
// clamps minimum, maximum (included), page size and position, turns mouse,
// wheel and keys into position changes and posts OnChange for every change
// the user makes. A press on an arrow or on the track steps once; holding
// it repeats on a timer. The look (arrow length, minimal thumb, pictures)
// is the style's.

#include <cstdint>

#include "core/MTimer.h"
#include "gui/MControl.h"

class MScrollBar : public MControl {
public:
    static constexpr int32_t kHorizontal = 1;
    static constexpr int32_t kVertical = 2;
    // A held arrow or track repeats after the first delay, then each period.
    static constexpr int32_t kRepeatFirstDelay = 300;
    static constexpr int32_t kRepeatPeriod = 50;

    MScrollBar(MControl* parent, const MString& id, int32_t orientation = kVertical, int32_t minimum = 0,
               int32_t maximum = 100, int32_t position = 0, int32_t pageSize = 10, int32_t lineStep = 1);

    // A reset of the owner's state leaves the bar as its owner set it (a
    // bar with nothing to scroll stays disabled).
    void ResetState() override {}

    // 1 horizontal, anything else vertical.
    void SetOrientation(int32_t orientation);
    bool IsHorizontal() const { return GetControlType() == kHorizontalType; }
    void SetPosition(int32_t position, bool notify);
    void SetRange(int32_t minimum, int32_t maximum, int32_t position, int32_t pageSize, bool notify);
    // Nothing to scroll: the whole range in one page, disabled.
    void Clear(bool notify);
    void LineUp(bool notify) { SetPosition(fPosition - fLineStep, notify); }
    void LineDown(bool notify) { SetPosition(fPosition + fLineStep, notify); }
    void PageUp(bool notify) { SetPosition(fPosition - fPageSize, notify); }
    void PageDown(bool notify) { SetPosition(fPosition + fPageSize, notify); }
    void Home(bool notify) { SetPosition(fMinimum, notify); }
    void End(bool notify) { SetPosition(fMaximum, notify); }

    int32_t GetPosition() const { return fPosition; }
    int32_t GetPageSize() const { return fPageSize; }
    int32_t GetMinimum() const { return fMinimum; }
    int32_t GetMaximum() const { return fMaximum; }
    int32_t GetLineStep() const { return fLineStep; }
    void SetLineStep(int32_t step) { fLineStep = step; }
    int32_t GetThumbStart() const { return fThumbStart; }
    int32_t GetThumbEnd() const { return fThumbEnd; }
    bool IsDragging() const { return fDragging != 0; }
    bool IsRepeating() const { return fRepeat.IsRunning(); }

    // The thumb's pixel extent along the bar (both ends included).
    void ComputeThumb(int32_t arrowSize, int32_t minimalThumb);
    // The bar's mouse behaviour, reached through the style.
    void HandleMouse(int32_t arrowSize, const MGUIMessage& message);
    // The standard cursor for a point in control coordinates.
    int32_t GetCursorAt(int32_t arrowSize, MVector2DT<int> point);

    void LoadFromXml(const MXMLItem& element) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;
    // The thumb follows the range before the style paints it.
    bool PaintBackground(MDrawer* drawer) override;

private:
    static constexpr int32_t kHorizontalType = 12; // "hscrollbar"
    static constexpr int32_t kVerticalType = 13;   // "vscrollbar"
    // Where a point lies along the bar.
    enum Area { kThumb, kFirstArrow, kLastArrow, kTrackBefore, kTrackAfter };

    int32_t GetLength() const;
    int32_t Along(MVector2DT<int> point) const { return IsHorizontal() ? point.x : point.y; }
    Area AreaAt(int32_t arrowSize, int32_t p) const;
    void StepFor(Area area);
    void OnRepeat(MOnNotifyParams*);

    int32_t fPosition = 0;
    int32_t fPageSize;
    int32_t fMinimum;
    int32_t fMaximum;
    int32_t fLineStep;
    int32_t fThumbStart = 0;
    int32_t fThumbEnd = 0;
    int32_t fDragOffset = -1;
    int32_t fDragging = 0;
    Area fRepeatArea = kThumb;
    int32_t fRepeatArrowSize = 0;
    MTimer fRepeat;
};
