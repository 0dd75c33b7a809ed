#pragma once
// The two narrow faces of a preset manager: the port to its owner (the
// settings object whose presets it keeps) and the port to the windows that
// show it. The core calls only these; later owners and the window code fill
// them in.

#include "core/MArray.h"
#include "core/MString.h"

#include <cstdint>

class MContent;
class MControl;
class MXMLItem;

// A presets file that did not parse, moved aside: where it was, where it is
// kept, and the reader's message. Without movedTo, a file that could not be
// read at all (too large, not to be opened) and is left where it is.
struct MDamagedPresetsFile {
    MString path;
    MString movedTo;
    MString message;
};

// What a manager needs of its owner.
class MPresetOwnerPort {
public:
    virtual ~MPresetOwnerPort() = default;
    // Store: writes the owner's current settings into the element. Unless
    // silent, the owner first lets the user name the preset (index + 1
    // numbers the proposed name); false when the user cancels.
    virtual bool SavePreset(MXMLItem& preset, int32_t index, MControl* parent, bool silent) = 0;
    // Apply: takes settings from the element; false when the owner refuses.
    virtual bool LoadPreset(MXMLItem& settings, MControl* parent) = 0;
    // Content: the text a list shows for the preset; false when it has none.
    virtual bool GetPresetContent(const MXMLItem& preset, MString& text);
    // The caption menu's picture of a preset (the stored element): by
    // default its name with the "list" icon; false when it has none.
    virtual bool GetPresetMenuContent(const MXMLItem& preset, MContent& content, MControl* control);
    // The caption menu's "Add": fills the new preset; false when the user
    // cancelled. By default the store with its naming dialog.
    virtual bool AddPresetFromMenu(MXMLItem& preset);
    // Preview: the picture a list shows for a preset, drawn from its decoded
    // settings for the window's style; false when the owner draws none.
    virtual bool GetPresetPreview(MXMLItem&, MControl*, MContent&) { return false; }
    // Whether the owner draws previews at all: without, a list never needs
    // to decode a preset.
    virtual bool HasPresetPreview() const { return false; }
    // Post-process: the owner's own step after smart random settings.
    virtual void PostProcessRandomSettings() {}
    // The full path of a data file of the user (the presets file, the word
    // list); by default the module's user data folder.
    virtual MString GetDataFilePath(const MString& fileName);
};

// What a manager needs of the windows that show it. The defaults are the
// headless answers: no dialog, nothing to refresh.
class MPresetViewPort {
public:
    virtual ~MPresetViewPort() = default;
    // The naming dialog of a new preset: true with the name and info the
    // user entered, false when cancelled. Headless: the proposed name.
    virtual bool AskPresetName(MString& name, MString& info, MControl* parent);
    // An error box with the message.
    virtual void ShowErrorMessage(const MString& message, MControl* parent);
    // Presets files that did not parse were moved aside, or could not be
    // read and are left as they are: all in one notice.
    virtual void ReportDamagedFiles(const MArray<MDamagedPresetsFile>& files);
    // The document was rebuilt from the file: an open window must drop every
    // pointer into the old document before it goes.
    virtual void DocumentReplaced() {}
    // The caption button shows this text (empty: the "Presets" caption).
    virtual void UpdateCaption(const MString&) {}
    // After settings were accepted: refresh the owner's control.
    virtual void RefreshOwnerControl(MControl*) {}
    // The preset window for the presets button of parent (headless: none).
    // Modal, or opened from a window that runs modally, it runs modally
    // without blocking above parent; otherwise parent's window owns it.
    virtual void ShowPresetWindow(MControl*, bool /*modal*/ = false) {}
    // The presets button's menu ("Add", "Presets", "Edit" when asked,
    // "Close"): 1 when the preset window is wanted, -1 when the owner's
    // editor is, else 0. Headless: 0.
    virtual int32_t ShowCaptionMenu(MControl*, bool /*showEdit*/ = false) { return 0; }
    // Progress of the exchange, stage 0 to 5 with its text; throws the
    // cancel exception when the user cancelled. Headless: nothing.
    virtual void ExchangeProgress(int32_t, const MString&) {}

    // Whether what this view shows reaches a user (not the headless view).
    virtual bool ShowsUser() const { return this != &Headless(); }

    // The shared headless instance.
    static MPresetViewPort& Headless();
};
