#pragma once
// What the editor's menus and windows tell the user, over the editor window:
// information, error and yes/no boxes and the browser. One seam, so that
// tests see what a user would see.

#include <functional>

#include "core/MString.h"

class MControl;

class MEditorMessages {
public:
    virtual ~MEditorMessages() = default;

    void SetMessageParent(MControl* parent) noexcept { fMessageParent = parent; }
    MControl* GetMessageParent() const noexcept { return fMessageParent; }

protected:
    virtual void ShowInformation(const MString& text);
    // Drawn as written, never in the style's capitals: an error names files,
    // folders and addresses as they are.
    virtual void ShowError(const MString& text);
    // Yes/no; yesIsDefault chooses the default button.
    virtual bool Ask(const MString& question, bool yesIsDefault = true);
    // Gives the address to the browser; an error box when nothing took it.
    virtual void Open(const MString& address);
    // One error box naming the configuration files kept aside as damaged
    // that nobody has told yet; nothing when there are none. A refusal just
    // shown (a change's message) has told of the file it names.
    void TellKeptConfigurationFiles(const MString& shownRefusal = MString());
    // Runs a user's command that may change configuration files (a switch,
    // a default, a menu's choice): an MException it throws is told in one
    // error box (a refused change names the file and why), then what its
    // reads kept aside that this box has not told.
    void RunCommand(const std::function<void()>& command);
    // The text of that box, taken (told once); empty when there are none.
    static MString TakeKeptConfigurationNotice();

private:
    MControl* fMessageParent = nullptr;
};
