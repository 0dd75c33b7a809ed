/*
 * Wraps the text dialog, the question box and the error box, giving each one content laid out as a
 * single vertically centred line. It also checks a typed entry name component by component, before
 * any file-system call.
 */
#include "gui/lists/MBrowserPrompts.h"

#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "gui/MControl.h"
#include "gui/dialogs/MEditTextDialog.h"
#include "gui/MMessageBoxes.h"
#include "values/MGUIEnumerations.h"

namespace {

MContent BrowserPromptContent(const MString& text)
{
    MContent content(text);
    content.SetTextLayoutFlags(MContentData::LayoutVerticallyCentred | MContentData::LayoutSingleLine);
    return content;
}

} // namespace

bool MAskEntryName(const MString& prompt, MString& text, MControl* parent)
{
    return MEditTextDialog::EditText(BrowserPromptContent(prompt), text, true, parent, MString());
}

bool MAskBrowserQuestion(const MString& question, MControl* parent)
{
    return AskQuestion(BrowserPromptContent(question), parent, false);
}

void MShowBrowserError(const MString& message, MControl* parent)
{
    ShowErrorMessage(BrowserPromptContent(message), parent);
}

MString MTrimEntryName(const MString& name)
{
    MString trimmed = name;
    trimmed.Trim();
    return trimmed;
}

bool MAcceptEntryName(const MString& name, MEntryNameUse use, MControl* parent)
{
    bool accepted = true;
    // A rename must be a single component that is not empty. An empty name passes for Create,
    // since it splits into one empty component.
    if (use == MEntryNameUse::Rename && (name.IsEmpty() || name.FindChar(u'/') >= 0 || name.FindChar(u'\\') >= 0))
        accepted = false;
    // Every component, between "/" or "\" (which paths read as "/").
    int32_t start = 0;
    // Running up to i equal to the length also checks the final component. For example, "a/../b"
    // splits into "a", "..", "b" and is refused at "..". An empty component, as in "a//b", passes.
    for (int32_t i = 0; accepted && i <= name.GetLength(); ++i) {
        if (i < name.GetLength() && name[i] != u'/' && name[i] != u'\\')
            continue;
        const MString component = name.Mid(start, i - start);
        if (component == MString(".") || component == MString(".."))
            accepted = false;
        start = i + 1;
    }
    // The message names the whole typed name, not only the component that failed.
    if (!accepted)
        MShowBrowserError(MStringFormatter::Format(MTranslateMessage("The name \"{0}\" cannot be used."), name),
                          parent);
    return accepted;
}
