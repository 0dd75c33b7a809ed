#pragma once
// The message boxes: built on the caller's stack, run modally above the
// owner's window and gone before the call returns. While a box is up the
// normal cursor shows, even during a long operation that set the wait
// cursor; the override comes back afterwards, also when an exception passes.

#include <cstdint>

#include "core/MString.h"
#include "values/MContent.h"

class MControl;

// One "Close" button; Escape closes the box. An empty title shows "Error".
void ShowErrorMessage(const MContent& text, MControl* owner, const MString& title = MString());
// The same for a text that names files: drawn as written, never in the
// style's capitals, so that a path reads as it is on disk.
void ShowErrorMessageAsWritten(const MContent& text, MControl* owner, const MString& title = MString());

// "Yes" and "No"; true only for Yes. Escape does nothing; closing the box
// any other way answers No. An empty title shows "Question".
bool AskQuestion(const MContent& text, MControl* owner, bool yesIsDefault, const MString& title = MString());

// One button showing only the "ok" icon. An empty title shows "Information".
void ShowInformationMessage(const MContent& text, MControl* owner, const MString& title = MString());

// "Yes", "No" and "Cancel"; the modal result (3, 4 or 2; cancel when the box
// is closed otherwise). The default answer picks the bold, focused button:
// 0 "No", 1 "Yes", 2 "Cancel"; any other value is taken as a button index
// and marks none. An empty title shows "Question".
int32_t AskQuestionWithCancel(const MContent& text, MControl* owner, int32_t defaultAnswer,
                              const MString& title = MString());
