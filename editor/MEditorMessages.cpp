/*
 * Routes what the editor shows the user through one set of calls over fMessageParent. Information,
 * error and yes/no boxes wrap the text as plain content, and an address the browser cannot open
 * becomes an error box. RunCommand catches an MException from a command, shows its message, and
 * passes that message on, so the kept-configuration notice leaves out the file the refusal already
 * named.
 */
#include "editor/MEditorMessages.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"
#include "gui/MMessageBoxes.h"
#include "io/MConfigurationFile.h"
#include "io/MFile.h"
#include "values/MContent.h"

#include <vector>

void MEditorMessages::ShowInformation(const MString& text)
{
    ::ShowInformationMessage(MContent::FromText(text), fMessageParent);
}

void MEditorMessages::ShowError(const MString& text)
{
    ::ShowErrorMessageAsWritten(MContent::FromText(text), fMessageParent);
}

bool MEditorMessages::Ask(const MString& question, bool yesIsDefault)
{
    return ::AskQuestion(MContent::FromText(question), fMessageParent, yesIsDefault);
}

void MEditorMessages::Open(const MString& address)
{
    if (!MFile::OpenURL(address))
        ShowError(MStringFormatter::Format(MTranslateMessage(MString("Could not open \"{0}\".")), address));
}

MString MEditorMessages::TakeKeptConfigurationNotice()
{
    const std::vector<MKeptConfigurationFile> kept = TakeKeptConfigurationFiles();
    // An empty list gives an empty string, which TellKeptConfigurationFiles takes as "show
    // nothing".
    return kept.empty() ? MString() : DescribeKeptConfigurationFiles(kept);
}

void MEditorMessages::TellKeptConfigurationFiles(const MString& shownRefusal)
{
    // Empty when the command threw nothing, so no file counts as already told.
    if (!shownRefusal.IsEmpty())
        ForgetKeptConfigurationFilesToldBy(shownRefusal);
    const MString notice = TakeKeptConfigurationNotice();
    if (!notice.IsEmpty())
        ShowError(notice);
}

void MEditorMessages::RunCommand(const std::function<void()>& command)
{
    MString refusal;
    try {
        command();
    } catch (const MException& exception) {
        refusal = exception.GetMessage();
        ShowError(refusal);
    }
    // This runs after a successful command too, because its reads may still have kept damaged
    // files aside.
    TellKeptConfigurationFiles(refusal);
}
