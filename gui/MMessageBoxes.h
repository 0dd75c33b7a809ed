#pragma once
// The error box and the yes-or-no question: built on the caller's stack,
// run modally above the owner and gone before the call returns. While a box
// is up the normal cursor shows, even during a long operation that set the
// wait cursor; the override comes back afterwards.

#include "core/MString.h"
#include "values/MContent.h"

class MControl;

// One "Close" button; Escape closes the box. An empty title shows "Error".
void ShowErrorMessage(const MContent& text, MControl* owner, const MString& title = MString());

// "Yes" and "No"; true only for Yes. Escape does nothing; closing the box
// any other way answers No. An empty title shows "Question".
bool AskQuestion(const MContent& text, MControl* owner, bool yesIsDefault, const MString& title = MString());
