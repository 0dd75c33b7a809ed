/*
 * Implements the clipboard and file manager for one object. Setup records the object, its domain
 * and the file dialog's texts, and CreateButtons puts up to four caption buttons on the owner
 * whose clicks call Copy, Paste, Load or Save. Copy and SaveFile serialise the object into an
 * element named after the domain, under the owner's read lock. Paste and LoadFile read an element
 * under the write lock and hand it to TakeFrom, which deserialises into a copy and assigns it back
 * only when the whole read succeeded. Setup must run before any operation, since every operation
 * uses the object pointer it stores.
 */
#include "gui/graphs/equaliser/MClipboardManager.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "dsp/MEqualizerBandPoint.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MMessageBoxes.h"
#include "gui/dialogs/MFileDialog.h"
#include "io/MClipboard.h"
#include "io/MFileType.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

#include <memory>

namespace {

// Formats the translated message with the path as its {0} argument and shows it in an error box
// with no parent window.
void ShowFileError(const char* message, const MString& path)
{
    ShowErrorMessage(MContent((MStringFormatter(MTranslateMessage(message)) << path).GetText()), nullptr);
}

} // namespace

template <class T>
MClipboardManagerT<T>::MClipboardManagerT() = default;

template <class T>
MClipboardManagerT<T>::~MClipboardManagerT() = default;

template <class T>
void MClipboardManagerT<T>::Setup(T* object, const MString& domain, const MString& description,
                                  const char* extensions, const MString& loadTitle, const MString& saveTitle,
                                  bool refreshAfterPaste)
{
    fObject = object;
    fDomain = domain;
    fDescription = description;
    // A null extension list is kept as an empty string, so AskPath can always build an MString
    // from it; the pointer is stored, not the text, so the caller's string must outlive the
    // manager.
    fExtensions = extensions ? extensions : "";
    fLoadTitle = loadTitle;
    fSaveTitle = saveTitle;
    fRefreshAfterPaste = refreshAfterPaste;
}

template <class T>
void MClipboardManagerT<T>::CreateButtons(MControl* owner, bool copyAndPaste, bool loadAndSave)
{
    fOwner = owner;
    struct ButtonSpec {
        const char* id;
        const char* icon;
        void (MClipboardManagerT::*handler)(MOnItemParams<MCaptionButton*>*);
        bool made;
    };
    // A spec's index is also its slot in fButtons, so GetButton(0..3) always means copy, paste,
    // load, save; the slots of buttons not made stay null.
    const ButtonSpec specs[] = {
        {"copy", "clipboardcopy", &MClipboardManagerT::OnCopyClicked, copyAndPaste},
        {"paste", "clipboardpaste", &MClipboardManagerT::OnPasteClicked, copyAndPaste},
        {"load", "load", &MClipboardManagerT::OnLoadClicked, loadAndSave},
        {"save", "save", &MClipboardManagerT::OnSaveClicked, loadAndSave},
    };
    MCaptionButton* last = nullptr;
    for (int32_t i = 0; i < 4; ++i) {
        if (!specs[i].made)
            continue;
        MContent content;
        content.Edit().SetIcon(MStdIcon::EnumFromName(specs[i].icon));
        // The unique_ptr releases the button only after AddCaptionButton returns, so a throw there
        // still frees it; the manager then keeps only a plain pointer.
        auto button = std::make_unique<MCaptionButton>(specs[i].id, content, false, MBoundBool());
        button->OnClick.AddHandler(this, specs[i].handler);
        owner->AddCaptionButton(button.get());
        last = fButtons[i] = button.release();
    }
    // Only the last button made gets the border, e.g. "paste" when loadAndSave is false.
    if (last)
        last->SetFlag(MCaptionButton::Bordered, true);
}

template <class T>
void MClipboardManagerT<T>::EnsureClipboardName()
{
    // The name starts as "0" and becomes the domain on the first copy or paste, e.g. "EqBand" for
    // the band window.
    if (MString::CompareNoCase(fClipboardName, MString("0")) == 0)
        fClipboardName = fDomain;
}

template <class T>
void MClipboardManagerT<T>::Copy()
{
    // Without an owner a null lock is passed to the guard.
    MSynchronizationGuard guard(fOwner ? fOwner->GetLock() : nullptr, MERWLock::kRead);
    EnsureClipboardName();
    MXMLItem element;
    element.name = fDomain;
    // The 1 selects storing, as in SaveFile; TakeFrom passes 0 to read.
    XMLStoreContext context{1, &element};
    fObject->Serialize(context);
    MClipboard::SetXML(fClipboardName, element);
}

template <class T>
void MClipboardManagerT<T>::TakeFrom(MXMLItem& element)
{
    // A read that fails halfway (the older harmonic form without "value")
    // must not leave a half-read object behind.
    T read = *fObject;
    // The read runs on the copy: if Serialize throws, *fObject is untouched and the exception
    // passes to the caller.
    XMLStoreContext context{0, &element};
    read.Serialize(context);
    *fObject = read;
    // The owner is refreshed only when Setup asked for it and an owner exists.
    if (fRefreshAfterPaste && fOwner)
        fOwner->Refresh();
    // Posted after the assignment, so handlers see the new values.
    OnNotify.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, fObject));
}

template <class T>
void MClipboardManagerT<T>::Paste()
{
    // Write lock, since TakeFrom replaces the object.
    MSynchronizationGuard guard(fOwner ? fOwner->GetLock() : nullptr, MERWLock::kWrite);
    EnsureClipboardName();
    MXMLItem element;
    MClipboard::GetXML(fClipboardName, element);
    TakeFrom(element);
}

template <class T>
MString MClipboardManagerT<T>::AskPath(bool saveMode)
{
    MFileTypeList types;
    types.Add(new MFileType(fDescription, MString(fExtensions)));
    const MString& title = saveMode ? fSaveTitle : fLoadTitle;
    // An empty title falls back to the translated "Save" or "Load".
    const MString caption = !title.IsEmpty() ? title : MTranslateMessage(saveMode ? "Save" : "Load");
    MString path;
    try {
        // The dialog's id is the domain plus "io", e.g. "EqBandio".
        MFileDialog dialog(fDomain + "io", saveMode, caption, &types, "/", 118);
        if (dialog.ShowModal(fOwner) == MModalValue::Ok)
            path = dialog.GetFullPath();
    } catch (...) {
        // The file types are cleared on both paths: here before rethrowing a dialog error, below
        // after a normal return.
        types.ClearPointerArray(false, true);
        throw;
    }
    types.ClearPointerArray(false, true);
    return path;
}

template <class T>
void MClipboardManagerT<T>::Load()
{
    const MString path = AskPath(false);
    if (!path.IsEmpty())
        LoadFile(path);
}

template <class T>
void MClipboardManagerT<T>::Save()
{
    const MString path = AskPath(true);
    if (!path.IsEmpty())
        SaveFile(path);
}

template <class T>
void MClipboardManagerT<T>::LoadFile(const MString& path)
{
    // Only MException is caught below; any other exception leaves the guard's scope and passes to
    // the caller.
    bool failed = false;
    {
        MSynchronizationGuard guard(fOwner ? fOwner->GetLock() : nullptr, MERWLock::kWrite);
        try {
            MXMLItem element;
            element.LoadFromFile(path);
            TakeFrom(element);
        } catch (const MException&) {
            failed = true;
        }
    }
    // The box runs its own modal loop: the window's lock is free by then.
    if (failed)
        ShowFileError("Error loading file \"{0}\".", path);
}

template <class T>
void MClipboardManagerT<T>::SaveFile(const MString& path)
{
    bool failed = false;
    {
        MSynchronizationGuard guard(fOwner ? fOwner->GetLock() : nullptr, MERWLock::kRead);
        try {
            MXMLItem element;
            element.name = fDomain;
            XMLStoreContext context{1, &element};
            fObject->Serialize(context);
            SaveDocument(context, path);
        } catch (const MException&) {
            failed = true;
        }
    }
    // As in LoadFile, the box is shown only after the guard's scope has released the lock.
    if (failed)
        ShowFileError("Error saving file \"{0}\".", path);
}

template <class T>
void MClipboardManagerT<T>::SaveDocument(XMLStoreContext& context, const MString& path)
{
    context.item->SaveToFile(path, false, "utf-8");
}

// The only instantiation; the header's extern declaration makes other files use this one.
template class MClipboardManagerT<MEqualizerBandPoint>;
