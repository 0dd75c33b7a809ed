#pragma once
// The modal window in which the user types a text: an optional information
// content, the edit (mode 0 single line, 1 multi-line, 2 a single-line name
// above a multi-line description), the edit's on-screen keyboard, an empty
// "Container" for the caller's controls and "Ok" with an optional "Cancel".
// The runners build it on their stack, run it and copy the text back only
// on "Ok"; the non-blocking runner delivers the text through
// OnTextAccepted, called at once when the window closes with "Ok".

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MString.h"
#include "gui/MControl.h"
#include "gui/MWindow.h"
#include "values/MContent.h"
#include "values/MStorable.h"

class MButton;
class MContainer;
class MEdit;
class MStatic;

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

class MEditTextDialog : public MControl {
public:
    enum Mode : int32_t { kSingleLine = 0, kMultiLine = 1, kNameAndDescription = 2 };

    // The filter (may be null: every character) is the edits' character
    // filter; with the password flag each character shows as U+25CF.
    MEditTextDialog(MControl* parent, const MContent& info, const MString& text, bool withCancel,
                    const MString& caption, const MCharFilter::Interface* filter, bool password, int32_t mode);
    ~MEditTextDialog() override;

    // Mode 0 in a blocking run owned by the parent; true on "Ok", and only
    // then is the text replaced by the edited one.
    static bool EditText(const MContent& info, MString& text, bool withCancel, MControl* parent,
                         const MString& caption, const MCharFilter::Interface* filter = nullptr,
                         bool password = false);
    // Mode 1, run with the owner kept.
    static bool EditMultiLineText(const MContent& info, MString& text, bool withCancel, MControl* parent,
                                  const MString& caption, const MCharFilter::Interface* filter = nullptr,
                                  bool password = false);
    // Mode 2: the name in the first edit, the description (under its own
    // small caption) in the second; both come back on "Ok".
    static bool EditTextInWindow(const MContent& info, MString& name, const MString& descriptionCaption,
                                 MString& description, bool withCancel, MControl* parent, const MString& caption,
                                 const MCharFilter::Interface* filter = nullptr, bool password = false);
    // Mode 1 without waiting: the handler gets the text when the window
    // closes with "Ok". The caller owns the returned window.
    template <class Target>
    static MEditTextDialog* EditMultiLineTextNonBlocking(const MContent& info, const MString& text, bool withCancel,
                                                         MControl* parent, const MString& caption,
                                                         const MCharFilter::Interface* filter, Target* target,
                                                         void (Target::*handler)(MOnStringParams*),
                                                         bool password = false);

    // The main edit's text, and the second edit's (empty outside mode 2).
    MString GetText() const;
    MString GetSecondText() const;
    // Replaces the main edit's text (a scripted user types it).
    void SetText(const MString& text);
    int32_t GetMode() const { return fMode; }
    MStatic* GetInfo() const { return fInfo; }
    MButton* GetOkButton() const { return fOkButton; }
    MButton* GetCancelButton() const { return fCancelButton; }
    MContainer* GetContainer() const { return fContainer; }
    MEdit* GetEditor() const { return fEditor; }
    MEdit* GetSecondEditor() const { return fSecondEditor; }

    // After the window closed: the close notification, then, for "Ok", the
    // text to every handler of OnTextAccepted.
    void PostOnClose() override;

    MOnStringEvent OnTextAccepted;

    // Validation of the entered text: handlers are called at once, in order,
    // and the target's death removes its handler.
    template <class Target>
    void AddValidationHandler(Target* target, void (Target::*handler)(MOnStringParams*))
    {
        OnValidation.AddHandler(target, handler);
    }
    // Calls every validation handler with the text; true when any ran.
    bool FireValidation(const MString& text) { return OnValidation.Fire(MOnStringParams(nullptr, this, text)); }

    MOnStringEvent OnValidation;

private:
    MStatic* fInfo = nullptr;
    MButton* fOkButton = nullptr;
    MButton* fCancelButton = nullptr;
    MContainer* fContainer = nullptr;
    MEdit* fEditor = nullptr;
    MEdit* fSecondEditor = nullptr;
    int32_t fMode;
};

template <class Target>
MEditTextDialog* MEditTextDialog::EditMultiLineTextNonBlocking(const MContent& info, const MString& text,
                                                               bool withCancel, MControl* parent,
                                                               const MString& caption,
                                                               const MCharFilter::Interface* filter, Target* target,
                                                               void (Target::*handler)(MOnStringParams*),
                                                               bool password)
{
    MCursorOverrideSuspension cursor;
    std::unique_ptr<MEditTextDialog> dialog(
        new MEditTextDialog(parent, info, text, withCancel, caption, filter, password, kMultiLine));
    dialog->OnTextAccepted.AddHandler(target, handler);
    dialog->ShowModalNonBlocking(parent);
    return dialog.release();
}
