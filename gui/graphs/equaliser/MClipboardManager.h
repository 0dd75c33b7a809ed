#pragma once
// Caption buttons that copy one object to the system clipboard, paste it
// back, and load it from or save it to a file of its own. The object keeps
// its two-way XML store (Serialize); the clipboard carries its element
// under the domain's name, a file is a utf-8 XML document whose root is the
// element. Every operation holds the owner window's lock (read to copy and
// save, write to paste and load); the notification after a paste or load
// goes through the deferred event queue, so its handlers run outside it.
//
// Instantiated in MClipboardManager.cpp for the equaliser band only.

#include "core/MEvent.h"
#include "core/MString.h"

class MCaptionButton;
class MControl;
class MXMLItem;
struct XMLStoreContext;

template <class T>
class MClipboardManagerT : public MEventTarget {
public:
    MClipboardManagerT();
    ~MClipboardManagerT() override;
    MClipboardManagerT(const MClipboardManagerT&) = delete;
    MClipboardManagerT& operator=(const MClipboardManagerT&) = delete;

    void Setup(T* object, const MString& domain, const MString& description, const char* extensions,
               const MString& loadTitle, const MString& saveTitle, bool refreshAfterPaste);
    // Adds "copy" and "paste", then "load" and "save", as asked, to the
    // owner's caption; the last one made gets the bordered flag.
    void CreateButtons(MControl* owner, bool copyAndPaste, bool loadAndSave);

    // The clipboard service's errors pass on (the caption button swallows
    // them). A paste or load reads into a copy of the object and takes it
    // only when the whole read succeeded.
    void Copy();
    void Paste();
    // The file dialog, then LoadFile or SaveFile with its path; a cancelled
    // dialog changes nothing.
    void Load();
    void Save();
    // The file part of Load and Save: any MException shows the error box
    // "Error loading file ..." or "Error saving file ..." with the path.
    void LoadFile(const MString& path);
    void SaveFile(const MString& path);
    void EnsureClipboardName();
    static void SaveDocument(XMLStoreContext& context, const MString& path);

    const MString& GetClipboardName() const { return fClipboardName; }
    MCaptionButton* GetButton(int32_t index) const { return fButtons[index]; }

    // Posted after a paste or load with the object as sender.
    MOnNotifyEvent OnNotify;

private:
    void OnCopyClicked(MOnItemParams<MCaptionButton*>*) { Copy(); }
    void OnPasteClicked(MOnItemParams<MCaptionButton*>*) { Paste(); }
    void OnLoadClicked(MOnItemParams<MCaptionButton*>*) { Load(); }
    void OnSaveClicked(MOnItemParams<MCaptionButton*>*) { Save(); }
    // Reads the object from the element through a copy; refreshes and posts.
    void TakeFrom(MXMLItem& element);
    // The chosen path of a file dialog in the mode; empty when cancelled.
    MString AskPath(bool saveMode);

    MString fClipboardName{"0"};
    T* fObject = nullptr;
    MControl* fOwner = nullptr;
    MString fDomain;
    MString fDescription;
    const char* fExtensions = "";
    MString fLoadTitle;
    MString fSaveTitle;
    bool fRefreshAfterPaste = true;
    MCaptionButton* fButtons[4] = {};
};

struct MEqualizerBandPoint;
extern template class MClipboardManagerT<MEqualizerBandPoint>;
