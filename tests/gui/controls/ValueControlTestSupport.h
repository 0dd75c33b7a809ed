#pragma once
// What the value-control tests share: a shown window on the offscreen
// system with one control placed in it, scripted input in screen
// coordinates, and values that record how they are stepped.

#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "core/MEvent.h"
#include "core/MStringList.h"
#include "gui/MControl.h"
#include "tests/gui/controls/TextTestSupport.h"
#include "gui/MGUIMessage.h"
#include "tests/support/gui/PaintedControls.h"
#include "tests/support/gui/TestWindows.h"
#include "values/MValueList.h"
#include "values/MValueNumber.h"

namespace values_test {

using gui_test::Utf8;

// An integer value of 0..1000 that claims a chosen step count (which sets
// the knob's pixels per step) and records every StepBy count.
class RecordingValue : public MValueInt {
public:
    explicit RecordingValue(int32_t stepCount, int32_t start = 500, int32_t maximum = 1000, int32_t defaultValue = -1)
        : MValueInt(MValueBinding<int>::Own(start), 0, maximum), fStepCount(stepCount)
    {
        SetDefault(defaultValue < 0 ? start : defaultValue);
    }
    int32_t GetStepCount() override { return fStepCount; }
    bool StepBy(int32_t count) override
    {
        steps.push_back(count);
        return MValueInt::StepBy(count);
    }
    std::vector<int32_t> steps;

private:
    int32_t fStepCount;
};

// A list value over the given step names, at the given index; it keeps
// its own names (the list value only refers to them).
struct ValueStepNames {
    // Filled in place: a copied list would not keep its texts.
    explicit ValueStepNames(const std::vector<std::string>& texts)
    {
        for (const std::string& text : texts)
            names.Add(MString::From8Bit(text.c_str(), int32_t(text.size()))); // a copy: the text is a temporary
    }
    MStringList names;
};
class ListValue : private ValueStepNames, public MValueList<MString, const MStringList&, int> {
public:
    ListValue(const std::vector<std::string>& texts, int32_t index)
        : ValueStepNames(texts),
          MValueList<MString, const MStringList&, int>(MValueBinding<int32_t>::Own(index), names,
                                                       int32_t(texts.size()))
    {
    }

};

inline MValue* MakeListValue(const std::vector<std::string>& names, int32_t index = 0)
{
    return new ListValue(names, index);
}

// A shown, active window holding one control at (10, 10).
struct ValueWindow {
    gui_test::TestWindows test;
    MControl window{nullptr, "w"};
    std::vector<OffscreenInput> script;
    MVector2DT<int> pointer{0, 0}; // the last pointer position queued, screen coordinates

    void Show(MControl* control, MVector2DT<int> size)
    {
        window.InitAsWindow(nullptr, "", 0, {100, 100}, {300, 200}, false);
        window.SetFlag(MControlFlag::MoveToScreenCenter, false);
        gui_test::PlaceFixed(control, {10, 10}, size);
        window.PrepareWindowForDisplay();
        test.system.Show(&window);
        Queue(Make(OffscreenInput::Activate, 0, 0));
        Run();
    }
    static OffscreenInput Make(OffscreenInput::Kind kind, int32_t x, int32_t y)
    {
        OffscreenInput input;
        input.kind = kind;
        input.x = x;
        input.y = y;
        return input;
    }
    // The screen point of a point in the control.
    MVector2DT<int> At(MControl* control, MVector2DT<int> point)
    {
        const MRectT<int> frame = test.system.GetFrame(&window);
        return {frame.x1 + control->GetOrigin().x + point.x, frame.y1 + control->GetOrigin().y + point.y};
    }
    void Queue(OffscreenInput input)
    {
        input.window = test.system.GetWindowNumber(&window);
        if (input.kind == OffscreenInput::Move)
            pointer = {input.x, input.y};
        script.push_back(input);
    }
    void Move(MControl* control, MVector2DT<int> point, uint8_t modifiers = 0)
    {
        const MVector2DT<int> at = At(control, point);
        OffscreenInput input = Make(OffscreenInput::Move, at.x, at.y);
        input.modifiers = modifiers;
        Queue(input);
    }
    void Press(MControl* control, MVector2DT<int> point, int32_t button = 0, uint8_t modifiers = 0,
               int32_t clicks = 1)
    {
        Move(control, point, modifiers);
        OffscreenInput input = Make(OffscreenInput::Press, pointer.x, pointer.y);
        input.button = button;
        input.modifiers = modifiers;
        input.clicks = clicks;
        Queue(input);
    }
    void Release(int32_t button = 0, uint8_t modifiers = 0)
    {
        OffscreenInput input = Make(OffscreenInput::Release, pointer.x, pointer.y);
        input.button = button;
        input.modifiers = modifiers;
        Queue(input);
    }
    void Key(uint32_t key, uint8_t modifiers = 0)
    {
        OffscreenInput input = Make(OffscreenInput::Key, pointer.x, pointer.y);
        input.key = key;
        input.modifiers = modifiers;
        Queue(input);
        input.kind = OffscreenInput::KeyRelease;
        Queue(input);
    }
    void Run()
    {
        test.Deliver(script, &window);
    }
    // A message straight to the control, its point in control coordinates.
    static int32_t Send(MControl* control, uint32_t kind, MVector2DT<int> point = {0, 0}, uint8_t modifiers = 0,
                        uint32_t key = 0, int32_t wheel = 0)
    {
        MGUIMessage message;
        message.kind = kind;
        message.x = control->GetOrigin().x + point.x;
        message.y = control->GetOrigin().y + point.y;
        message.modifiers = modifiers;
        message.key = key;
        message.wheel = wheel;
        return control->OnMessage(message);
    }
};

// Counts OnChange and records the change counter seen inside each handler.
class ChangeWatch : public MEventTarget {
public:
    ChangeWatch(MControl& control, const int32_t* counter) : fCounter(counter)
    {
        control.OnChange.AddHandler(this, &ChangeWatch::Changed);
    }
    int32_t count = 0;
    std::vector<int32_t> countersSeen;

private:
    void Changed(MOnNotifyParams*)
    {
        ++count;
        countersSeen.push_back(fCounter ? *fCounter : 0);
    }
    const int32_t* fCounter;
};

} // namespace values_test
