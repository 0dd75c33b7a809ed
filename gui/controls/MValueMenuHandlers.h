#pragma once
// The handlers a value control binds to the notifications of its pickers
// (the menu's close, the text entry's entered text), with the control as
// context.

#include "core/MEvent.h"
#include "gui/MEditTextDialog.h"
#include "gui/controls/MControlValue.h"

class MValueMenuHandlers : public MEventTarget {
public:
    explicit MValueMenuHandlers(MControlValue& control) : fControl(control) {}

    void OnValueMenuClosed(MOnNotifyParams*);
    void OnValueTextEntered(MOnStringParams* params);
    void OnMaxValueTextEntered(MOnStringParams* params);

private:
    MControlValue& fControl;
};
