#pragma once
// The value controls: a content control bound to an MValue (optionally with
// a second one as the upper end of a range) that shows the value's display
// content and changes it by steps, to its default, to a normalised
// position, from a menu of its steps or from typed text. Every change the
// control makes is bracketed by its owner's change counter, so the owner
// tells user changes from others (automation) by it. MControlValueVertical-
// Dragging adds the knob-like editing: vertical drags, wheel, keys, Escape.

#include <vector>

#include "gui/controls/MControlContent.h"

class MValue;
struct MOnStringParams;
struct MValueStep;

class MControlValue : public MControlContent {
public:
    // Mode bits.
    enum : uint8_t {
        kOwnsValue = 1,
        kOwnsMaximum = 2,
        kMenuOfSteps = 4,
        kEditAsText = 8,
        kDragging = 16,
        kClickShowsMenu = 32,
        kClickStepsCyclic = 64,
        kSubclassBit = 128,
    };

    MControlValue(MControl* parent, const MString& id, MValue* value, uint8_t flags, MValue* maximum = nullptr,
                  bool ownsMaximum = false);
    ~MControlValue() override;

    virtual void SetValue(MValue* value, bool owned);
    virtual MContent GetLabel();

    MValue* GetValue() const { return fValue; }
    MValue* GetMaximum() const { return fMaximum; }
    uint8_t GetMode() const { return fMode; }
    void SetMode(uint8_t bits, bool on) { fMode = static_cast<uint8_t>(on ? fMode | bits : fMode & ~bits); }
    // Not owned; raised for the duration of every change the control makes.
    void SetChangeCounter(int32_t* counter) { fChangeCounter = counter; }
    int32_t* GetChangeCounter() const { return fChangeCounter; }
    void SetValueBarOpacity(uint8_t opacity) { fBarOpacity = opacity; }
    uint8_t GetValueBarOpacity() const { return fBarOpacity; }

    void StepValue(int32_t count, bool maximum = false);
    void SetValueToDefault();
    void SetNormalizedValue(bool maximum, double position);
    bool IsStepped();
    void StepCyclic(int32_t delta);

    // The popup menu of the steps, or for long grouped lists a window of
    // button rows; the text entry for the value or the maximum.
    void ShowValueMenu();
    void EditValueAsText(bool maximum);
    // A non-blocking text entry whose entered text goes to the handler (of
    // this control).
    MControl* OpenTextEditor(const MContent& title, const MString& text, bool withCancel, MControl* owner,
                             const MString& caption, MValue* valueType,
                             void (MControlValue::*handler)(MOnStringParams*));
    // The handlers bound to the pickers: the menu's choice (closed without
    // one: nothing), the typed value and the typed maximum.
    void OnValueMenuItem(MOnNotifyParams*);
    void OnValueTextEntered(MOnStringParams* params);
    void OnMaxValueTextEntered(MOnStringParams* params);

    void LoadFromXml(const MXMLItem& element) override;
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;
    void SetToDefault() override;

    // The menu and text-entry windows last opened (owned), or null.
    MControl* GetValueMenuWindow() const { return fValueMenu; }
    MControl* GetTextEditor() const { return fTextEditor; }

protected:
    // Runs a change to the value: counter + 1, the change, ExecuteOnChange,
    // counter - 1. The change answers whether the value changed.
    template <class Change>
    bool ChangeValue(Change&& change);
    void RaiseCounter();
    void LowerCounter();
    MValue* Target(bool maximum) const { return maximum ? fMaximum : fValue; }
    // Puts the target back at a position (Escape during a drag); the drag goes on.
    void RestorePosition(bool maximum, double position);
    // The keys of the dragging controls on the target: Home, End, the arrows
    // (10 steps, 1 with command), and Escape or Backspace, which restore the
    // position while a drag (dragBits) runs; key ups of those keys. False
    // when the key is left to the base.
    bool OnValueKey(const MGUIMessage& message, bool maximum, uint8_t dragBits, uint8_t keyUpDragBits,
                    double pressPosition);

    MValue* fValue;
    MValue* fMaximum;
    uint8_t fMode;

private:
    void DeleteValues();
    void ShowGroupedValueWindow(std::vector<MValueStep>& steps);
    // The chosen step (below 0: none) and the typed text, with the change
    // protocol.
    void SetStepFromMenu(int32_t step);
    void SetFromText(bool maximum, const MString& text);

    MControl* fValueMenu = nullptr;
    uint8_t fBarOpacity = 0;
    int32_t* fChangeCounter = nullptr;
    MControl* fTextEditor = nullptr;
};

template <class Change>
bool MControlValue::ChangeValue(Change&& change)
{
    struct CounterRaised {
        MControlValue* control;
        ~CounterRaised() { control->LowerCounter(); }
    };
    RaiseCounter();
    CounterRaised raised{this};
    const bool changed = change();
    ExecuteOnChange();
    return changed;
}

// Whether a rectangle holds a point, edges included.
inline bool MRectHoldsPoint(const MRectT<int>& rect, MVector2DT<int> point)
{
    return point.x >= rect.x1 && point.x <= rect.x2 && point.y >= rect.y1 && point.y <= rect.y2;
}

// The step index of a value: round((n - 1) x normalised), 0 below 2 steps.
int32_t MGetValueStepIndex(MValue& value);

class MControlValueVerticalDragging : public MControlValue {
public:
    MControlValueVerticalDragging(MControl* parent, const MString& id, MValue* value, uint8_t flags);

    // True when a press there edits the value instead of dragging.
    virtual bool IsEditPoint(MVector2DT<int>) { return false; }

    bool HasOwnHelp() override { return true; }
    void GenerateDoc(MXMLItem* item) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

    int32_t GetPixelsPerStep() const { return fPixelsPerStep; }
    int32_t GetDragRemainder() const { return fDragRemainder; }
    bool IsDragging() const { return (fMode & kDragging) != 0; }

    // The steps of a wheel amount (120 a notch): the whole notches, or the
    // sign of an amount below one notch.
    static int32_t WheelSteps(int32_t amount);

private:
    // The menu or the text entry, as a click with shift or a double-click asks.
    void EditOnClick();

    MVector2DT<int> fAnchor;
    int32_t fPixelsPerStep;
    int32_t fDragRemainder = 0;
    double fDragStartValue = 0;
};
