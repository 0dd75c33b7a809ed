#pragma once
// The preset database of one settings object: its presets document, kept
// in step with the presets file shared by every manager of the same name
// (in this process and in others), and the operations that move settings
// between the owner and a preset. One non-template class serves every
// owner; the owner is reached through MPresetOwnerPort, the windows through
// MPresetViewPort, and MPresetManagerT<T> only binds an owner class.
//
// Every operation that reads the presets first brings the document up to
// date with the file; every change takes the file's lock, reloads, changes
// and saves before it lets go, so that two managers never lose each
// other's presets.

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MString.h"
#include "presets/MPresetCaptionMenu.h"
#include "presets/MPresetPorts.h"
#include "presets/MPresetStandardView.h"
#include "presets/MPresetTree.h"
#include "io/MFileLock.h"
#include "presets/MPresetsFile.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

class MCaptionButton;
class MContent;
class MException;
class MStream;

class MPresetManagerBase : public MEventTarget {
public:
    using NotifyEvent = MEvent<MOnNotifyParams, MHandlerNoAdditionals>;

    MPresetManagerBase();
    ~MPresetManagerBase() override;
    MPresetManagerBase(const MPresetManagerBase&) = delete;
    MPresetManagerBase& operator=(const MPresetManagerBase&) = delete;

    // Binds the owner (sender of the change event: ownerObject) and the
    // control refreshed after a preset was applied. A name that differs
    // (case-insensitively) drops the current preset, the document and the
    // file stamp, so nothing of the old file is taken for the new one.
    void Initialize(MPresetOwnerPort& owner, void* ownerObject, const MString& name, MControl* refreshControl);
    // Null: the process's standard view again (MPresetStandardView). A
    // damaged presets file found while no view could tell the user is told
    // through the next view set here.
    void SetViewPort(MPresetViewPort* view);
    // Damaged presets files not told yet are told once the event queue runs,
    // when the view can show them, all in one notice; else they stay for the
    // next view, or for the window manager the process has none of yet.
    void TellDamagedFilesLater();
    MPresetViewPort& GetViewPort() const { return *fView; }

    const MString& GetName() const { return fName; }
    MXMLItem& GetPresets() { return *fPresets; }
    const MString& GetPresetsFilePathCached() const { return fPresetsFilePath; }
    MString GetPresetsFilePath() const;

    // The record in use: the manager's own, or one its owner keeps.
    CurrentPresetRecord& GetCurrentPreset() { return *fCurrentPreset; }
    void SetCurrentPresetRecord(CurrentPresetRecord* record) { fCurrentPreset = record ? record : &fOwnCurrentPreset; }

    const MString& GetExchangeAddress() const { return fExchangeAddress; }
    void SetExchangeAddress(const MString& address) { fExchangeAddress = address; }
    int32_t GetExchangeInterval() const { return fExchangeInterval; }
    void SetExchangeInterval(int32_t days) { fExchangeInterval = days; }
    // The exchange's limit for each request's reply, in milliseconds.
    int32_t GetExchangeTimeout() const { return fExchangeTimeout; }
    void SetExchangeTimeout(int32_t milliseconds) { fExchangeTimeout = milliseconds; }
    // Suffix of the randomizer's weight attribute ("Probability" + suffix).
    const MString& GetProbabilitySuffix() const { return fProbabilitySuffix; }
    void SetProbabilitySuffix(const MString& suffix) { fProbabilitySuffix = suffix; }

    NotifyEvent& GetChangeEvent() { return fChangeEvent; }
    NotifyEvent& GetRandomSettingsEvent() { return fRandomSettingsEvent; }
    NotifyEvent& GetRandomPresetEvent() { return fRandomPresetEvent; }

    // --- The presets file --------------------------------------------------

    // Brings the document up to date with the file (and runs the exchange
    // when allowed and due).
    void LoadPresets(bool allowExchange, MControl* parent);
    // Compresses and writes the document, then takes the stamp. Throws when
    // the file could not be read (it is never replaced then).
    void SavePresets();
    // Throws what SavePresets would when the file could not be read at the
    // last look: a change is refused before it touches the document, which
    // stays as last read.
    void RefuseChangeOfUnreadableFile() const;
    void UpdatePresetsFileTime();
    // A change of the document under the file's lock: reload, change, save.
    // change returns false when there is nothing to save.
    template <typename Change>
    auto ChangePresets(Change&& change)
    {
        MFileLock lock(ResolvePresetsFilePath());
        LoadPresets(false, nullptr);
        RefuseChangeOfUnreadableFile();
        auto result = KeepCurrentPreset(change);
        if (result)
            SavePresets();
        return result;
    }
    // Runs a change of the document (a delete, a move, an import, an add):
    // the current preset goes on naming the element it named, wherever the
    // change put it, and is forgotten when the change took it away. A place
    // recorded for a nameless preset would otherwise name its neighbour.
    template <typename Change>
    auto KeepCurrentPreset(Change&& change)
    {
        CurrentPresetPin pin(*this);
        return change();
    }

    // --- Presets -------------------------------------------------------------

    // Appends a preset with the owner's settings under the name and saves;
    // false (nothing added) when the owner declined.
    bool AddPreset(const MString& name);
    // Gives one preset's settings to the owner; true when it took them. An
    // owner that throws gets back the settings it held (MException: false).
    // A preset that does not decode throws.
    bool ApplyPreset(MXMLItem& preset, MControl* parent);
    // The settings of a preset as a free element (decompressed or copied),
    // without shared attributes.
    void DecodePresetSettings(const MXMLItem& preset, MXMLItem& settings) const;
    static void CopySharedAttributes(const MXMLItem& preset, MXMLItem& target);
    void FireChanged();
    // The preset window: the owner's store into an element and the text
    // its list shows for a preset (MPresetOwnerPort).
    bool SaveOwnerPreset(MXMLItem& preset, int32_t index, MControl* parent, bool silent)
    {
        return Owner().SavePreset(preset, index, parent, silent);
    }
    bool GetPresetContentText(const MXMLItem& preset, MString& text) { return Owner().GetPresetContent(preset, text); }
    // --- Caption menu (MPresetCaptionMenu.cpp) ----------------------------------

    // The caption menu's rows: the owner's picture of each top-level preset
    // in document order, appended until contents holds maximum entries (the
    // menu asks for 100); a preset without a picture still takes its row.
    // The document is used as it is: the caller brings it up to date.
    void CollectCaptionMenuContents(MControl* button, MArray<MContent>& contents, int32_t maximum);
    // The index-th preset directly under the root; throws "Preset hasn't
    // been found." when there is none.
    MXMLItem& GetCaptionMenuPreset(int32_t index);
    // "Add": the owner fills a new preset (asking for its name when it
    // names its presets), which goes last at the top level. False when the
    // owner declined: nothing is written then.
    bool AddPresetFromMenu();
    // The menu at the button: 1 when the preset window is wanted, -1 when
    // the owner's editor is ("Edit", shown only when asked), else 0. A
    // preset chosen is applied; one the file no longer holds at its row
    // throws "Preset hasn't been found.".
    int32_t ShowCaptionMenu(MControl* button, bool showEdit);
    int32_t ShowCaptionMenu(MControl* button, bool showEdit, const MPresetMenuChooser& choose);
    // The owner's picture of decoded settings (MPresetOwnerPort).
    bool GetPresetPreview(MXMLItem& settings, MControl* window, MContent& content)
    {
        return Owner().GetPresetPreview(settings, window, content);
    }
    bool HasPresetPreview() const { return Owner().HasPresetPreview(); }
    // The preset window of this manager's view, modal or owned by parent's
    // window (MPresetViewPort::ShowPresetWindow).
    void ShowPresetWindow(MControl* parent, bool modal = false) { fView->ShowPresetWindow(parent, modal); }

    // --- Selection and navigation -------------------------------------------

    bool LoadRandomPreset(MControl* parent);
    // The preset step places from the current one (the arrows: -1, 1). A
    // preset that does not decode is skipped and named in one error box;
    // false when the owner refused or no preset could be read.
    bool LoadNeighbourPreset(MControl* parent, int32_t step);
    // Stores the owner's settings into the current preset. Throws "No preset
    // is selected." when the id names none (an empty list included), and
    // refuses an id that names several presets. With capitalise the stored
    // preset's name gets a capital first letter (the "PresetSave" button
    // leaves it as it is).
    bool ReplaceCurrentPreset(MControl* parent, bool capitalise = false);
    // Stores the owner's settings (silently) into the preset, which changes
    // only when the owner stored them: false, the preset as it was, when the
    // owner answered false; an owner that throws leaves it as it was too.
    // The "compressed" attribute goes, the other attributes stay.
    bool ReplacePresetSettings(MXMLItem& preset, int32_t index, MControl* parent, bool capitalise = false);
    // What the user is told when the owner answered false to a silent store
    // (a replace, an add with a random name).
    static MString SettingsNotStoredMessage();
    // Records the preset as the current one (RecordCurrentPreset) and shows
    // it on the caption button.
    void SetCurrentPreset(const MXMLItem& preset);
    void UpdateCaptionButton();
    // The proposed name and the dialog for a new preset.
    bool AskNewPresetName(MXMLItem& preset, int32_t index, MControl* parent, bool silent);
    static bool GetPresetNameContent(const MXMLItem& preset, MString& text);

    // --- Clipboard and random names ------------------------------------------

    // The owner's settings on the clipboard as one element named after the
    // manager ("MPresetManager" data); false on any failure.
    bool ClipboardCopy();
    // The owner takes the clipboard's element, whatever its name; false
    // (the owner as it was) when there is none, it does not parse or the
    // owner fails.
    bool ClipboardPaste();
    static MString ClipboardDomainName() { return "MPresetManager"; }
    MString GetWordListPath() const;
    static MString PickRandomWord(MStream& stream);
    MString GenerateRandomPresetName() const;
    // The "PresetCreate" command: errors go to the view's error box.
    void AddPresetWithRandomName(MControl* parent);

    // --- Smart randomizer ---------------------------------------------------

    // The mixture is applied whole or not at all: 0, with nothing changed
    // (no event, no post-processing, the current preset kept), when the
    // owner refused or failed.
    int32_t GenerateRandomSettings();
    // How many presets are mixed into the base when the source folder does
    // not say: remaining is the pool size without the base.
    static int32_t RandomizerIterations(int32_t remaining, bool multi);

    // --- Preset bar (MPresetBar.cpp) ------------------------------------------
    // Buttons in the caption bar of owner, which owns and deletes them.

    class MPresetManagerCaptionButton;

    // Width 0: natural size, always "Presets"; 1: fixed width 160; above 1:
    // that fixed width; negative: the preset name at natural size. Adds the
    // arrows and random button, and the save and create buttons when the
    // word list exists. Returns the presets button.
    MCaptionButton* CreatePresetsButton(MControl* owner, int32_t width, bool showMenu);
    void CreateCopyPasteButtons(MControl* owner);
    // Without connect the caller attaches its own click handler.
    MCaptionButton* CreateRandomButton(MControl* owner, bool connect);
    // "Random", the presets button (no menu) and "Copy" and "Paste".
    void CreatePresetBar(MControl* owner, int32_t width);
    // Null when there is none, or once its control deleted it.
    MCaptionButton* GetPresetsButton() const;
    // Whether the parameter panel asks for "Copy" and "Paste".
    bool fWantsCopyPasteButtons = false;

    // The click handlers of the bar.
    void OnPresetsButton(MOnItemParams<MCaptionButton*>* params);
    void OnPresetsMenu(MOnItemParams<MCaptionButton*>* params);
    void OnPreviousPreset(MOnItemParams<MCaptionButton*>* params);
    void OnNextPreset(MOnItemParams<MCaptionButton*>* params);
    void OnRandomPreset(MOnItemParams<MCaptionButton*>* params);
    // "PresetSave": replaces the current preset; without a current preset
    // in the list the error box says "No preset is selected.".
    void OnSavePreset(MOnItemParams<MCaptionButton*>* params);
    void OnCreatePreset(MOnItemParams<MCaptionButton*>* params);
    void OnCopyButton(MOnItemParams<MCaptionButton*>* params);
    void OnPasteButton(MOnItemParams<MCaptionButton*>* params);
    void OnRandomSettings(MOnItemParams<MCaptionButton*>* params);

protected:
    // The owner as the change event's sender.
    void* GetOwnerObject() const { return fOwnerObject; }
    // An owner that reads into a scratch object first and takes over only a
    // read that succeeded in full needs no backup before a load.
    void SetLoadsAllOrNothing(bool allOrNothing) { fLoadsAllOrNothing = allOrNothing; }
    MPresetOwnerPort& Owner() const;
    MPresetViewPort& View() const { return *fView; }

private:
    // Marks the current preset's element for the length of a change and
    // records the element's place afresh when the change is over. The mark
    // is an attribute, so that it goes wherever the change copies the
    // element (an import rebuilds the folder it imports into); it is taken
    // off again before anything is saved.
    class CurrentPresetPin {
    public:
        explicit CurrentPresetPin(MPresetManagerBase& manager);
        ~CurrentPresetPin();
        CurrentPresetPin(const CurrentPresetPin&) = delete;
        CurrentPresetPin& operator=(const CurrentPresetPin&) = delete;

    private:
        MPresetManagerBase& fManager;
        const MXMLItem* fDocument = nullptr; // null: nothing was marked
    };

    // The path resolved anew and kept for the next looks at the file.
    const MString& ResolvePresetsFilePath();
    void ReloadFromFile();
    // The owner's load of the settings; an owner that throws gets back what
    // it held before (stored quietly first, unless it loads all or nothing)
    // and the answer is false.
    bool OfferSettings(MXMLItem& settings, MControl* parent);
    // Adds a line naming a preset that could not be read to the report.
    static void AppendSkippedPreset(MString& report, const MXMLItem& preset, const MException& exception);

    MString fName;
    MPresetOwnerPort* fOwner = nullptr;
    void* fOwnerObject = nullptr;
    bool fLoadsAllOrNothing = false;
    MPresetViewPort* fView;
    MControl* fRefreshControl = nullptr;
    MString fExchangeAddress;
    int32_t fExchangeInterval = 7;
    int32_t fExchangeTimeout = 10000;
    MString fProbabilitySuffix;
    NotifyEvent fChangeEvent;
    NotifyEvent fRandomSettingsEvent;
    NotifyEvent fRandomPresetEvent;
    CurrentPresetRecord fOwnCurrentPreset;
    CurrentPresetRecord* fCurrentPreset;
    std::unique_ptr<MXMLItem> fPresets;
    MString fPresetsFilePath;
    MPresetsFileStamp fStamp;
    // The file exists but could not be read: it is never written over.
    bool fFileUnreadable = false;
    // Why, in the reader's words; and the state of the file the user was
    // last told of (never taken: none told).
    MString fUnreadableReason;
    MPresetsFileStamp fToldUnreadable;
    // A save failed: the document differs from the file until reloaded.
    bool fUnsavedChange = false;
    // Presets files moved aside that the user has not been told of yet; each
    // is told once, through the view, after the operation that found it (a
    // message box must not stand while the file's lock is held). A manager
    // may read its file on a host's thread (a state load) and go on another.
    struct DamagedFileNotices {
        std::mutex lock;
        MArray<MDamagedPresetsFile> pending; // guarded by lock
    };
    DamagedFileNotices fDamagedFiles;
    NotifyEvent fDamagedFileEvent;
    void OnTellDamagedFiles(MOnNotifyParams* params);
    // Queues notices to be told and asks for the telling.
    void AddDamagedFiles(MArray<MDamagedPresetsFile>&& notices);
    // A manager that goes before it could tell what it found leaves it to
    // one that stays for the process's life.
    void HandOverDamagedFiles() noexcept;
    // The managers whose notices wait for a window manager, in the order
    // they came: the next in that list, under its lock.
    MPresetManagerBase* fNextUntold = nullptr;
    // Under the list's lock: the link that points at `manager`, or the
    // list's null end when it is not listed.
    static MPresetManagerBase** FindUntoldLink(MPresetManagerBase* manager) noexcept;
    // The window manager's arrival hook: asks each listed manager again.
    static void TellUntoldManagers() noexcept;
    MPresetManagerCaptionButton* fPresetsButton = nullptr;
    // Last: its window goes before anything the window points into.
    MPresetStandardView fStandardView{*this};
    void OnPresetsButtonDestroyed(MOnNotifyParams* params);
    // The presets button shows the current preset's name, or "Presets".
    void UpdatePresetsButtonContent();
    // A click of the bar: an error of the body goes to the view's error box.
    void RunBarCommand(const char* fullName, MControl* parent, const std::function<void()>& body);
    MCaptionButton* AddBarButton(MControl* owner, MCaptionButton* button, const char* help,
                                 void (MPresetManagerBase::*handler)(MOnItemParams<MCaptionButton*>*));
};
