#pragma once
// The text-entry window: a title above the text, OK and (optionally)
// Cancel. When the user confirms, OnTextEntered fires with the entered
// text: posted when the window ran without blocking (value controls show it
// that way and change their value in the handler), at once after a
// blocking run.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/MWindow.h"
#include "values/MContent.h"

class MValue;

// A notification carrying a text.
struct MOnStringParams : MEventParams {
    MOnStringParams() = default;
    MOnStringParams(MEventProcessor* deliveredBy, void* from, const MString& what) : sender(from), text(what)
    {
        processor = deliveredBy;
    }
    void* sender = nullptr;
    MString text;
};

using MOnStringEvent = MEvent<MOnStringParams, MHandlerNoAdditionals>;

class MEditTextDialog : public MWindow {
public:
    // The value (may be null, not owned) is the one whose text is edited:
    // its characters are the ones the edit field accepts.
    MEditTextDialog(MControl* owner, const MContent& title, const MString& text, bool withCancel,
                    const MString& caption, MValue* valueType, bool hiddenText, bool multiLine);

    // The text as entered so far.
    MString GetText();
    void SetText(const MString& text);
    const MContent& GetTitle() const { return fTitle; }
    MValue* GetValueType() const { return fValueType; }
    bool IsTextHidden() const { return fHiddenText; }
    bool IsMultiLine() const { return fMultiLine; }
    // The edit field (an MEdit).
    MControl* GetEditField() const { return fEditField; }
    // The title's static, the OK and the Cancel button (null without cancel).
    MControl* GetTitleControl() const { return fTitleControl; }
    MControl* GetOkButton() const { return fOkButton; }
    MControl* GetCancelButton() const { return fCancelButton; }

    // The user's confirmation from code: closes with ok.
    void Confirm() { Close(1); }

    int32_t ShowModal(MControl* owner) override;
    void PostOnClose() override;

    MOnStringEvent OnTextEntered;

private:
    // The edit field takes the window's client area, with the value's
    // characters as its filter, and the on-screen keyboard below it.
    void CreateEditField(const MString& text);

    MContent fTitle;
    MValue* fValueType;
    bool fHiddenText;
    bool fMultiLine;
    MControl* fEditField = nullptr;
    MControl* fTitleControl = nullptr;
    MControl* fOkButton = nullptr;
    MControl* fCancelButton = nullptr;
};
