#include "presets/MPresetManagerBase.h"

#include "core/MDateTime.h"
#include "core/MException.h"
#include "core/MRandom.h"
#include "core/MStringFormatter.h"
#include "core/MSynchronizer.h"
#include "core/MTranslate.h"
#include "io/MClipboard.h"
#include "io/MFileStream.h"
#include "io/MModule.h"
#include "io/MWindowsModule.h"
#include "io/MXMLItem.h"
#include "presets/MPresetExchange.h"

#include <array>
#include <mutex>
#include <utility>

namespace {

bool IsEmptyDocument(const MXMLItem& document)
{
    return document.GetAttributeCount() == 0 && document.GetSubItemCount() == 0;
}

MString RootName(const MString& managerName)
{
    MString name = managerName;
    name += "presets";
    return name;
}

// The managers whose notices found no view to show them, linked through
// their fNextUntold: each is asked again once the process has a window
// manager. Constant and holding nothing on the heap, so nothing is left when
// the library is unloaded and nothing needs destroying in order: a manager
// may go while the process winds down.
constinit MLock gUntoldLock;
constinit MPresetManagerBase* gUntoldManagers = nullptr; // guarded by gUntoldLock

}  // namespace

// --- The ports' defaults -------------------------------------------------------

bool MPresetOwnerPort::GetPresetContent(const MXMLItem& preset, MString& text)
{
    return MPresetManagerBase::GetPresetNameContent(preset, text);
}

MString MPresetOwnerPort::GetDataFilePath(const MString& fileName)
{
    return MModule::GetDataPath_File_User(MGetModule(), fileName, false);
}

bool MPresetViewPort::AskPresetName(MString&, MString&, MControl*)
{
    return true;
}

void MPresetViewPort::ShowErrorMessage(const MString&, MControl*) {}

void MPresetViewPort::ReportDamagedFiles(const MArray<MDamagedPresetsFile>&) {}

MPresetViewPort& MPresetViewPort::Headless()
{
    static MPresetViewPort headless;
    return headless;
}

// --- Construction ---------------------------------------------------------------

MPresetManagerBase::MPresetManagerBase()
    : fView(&fStandardView), fCurrentPreset(&fOwnCurrentPreset), fPresets(std::make_unique<MXMLItem>())
{
    fDamagedFileEvent.AddHandler(this, &MPresetManagerBase::OnTellDamagedFiles);
}

void MPresetManagerBase::SetViewPort(MPresetViewPort* view)
{
    fView = view ? view : &fStandardView;
    TellDamagedFilesLater();
}

void MPresetManagerBase::TellDamagedFilesLater()
{
    bool any = false;
    {
        std::lock_guard<std::mutex> guard(fDamagedFiles.lock);
        any = !fDamagedFiles.pending.IsEmpty();
    }
    if (any)
        fDamagedFileEvent.PostIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

void MPresetManagerBase::AddDamagedFiles(MArray<MDamagedPresetsFile>&& notices)
{
    {
        std::lock_guard<std::mutex> guard(fDamagedFiles.lock);
        for (MDamagedPresetsFile& notice : notices)
            fDamagedFiles.pending.Add(std::move(notice));
    }
    fDamagedFileEvent.PostIfIdle(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this));
}

MPresetManagerBase** MPresetManagerBase::FindUntoldLink(MPresetManagerBase* manager) noexcept
{
    MPresetManagerBase** link = &gUntoldManagers;
    while (*link && *link != manager)
        link = &(*link)->fNextUntold;
    return link;
}

void MPresetManagerBase::TellUntoldManagers() noexcept
{
    MLockGuard guard(gUntoldLock);
    // Each that still cannot tell comes back.
    MPresetManagerBase* manager = std::exchange(gUntoldManagers, nullptr);
    while (manager) {
        MPresetManagerBase* const next = std::exchange(manager->fNextUntold, nullptr);
        MEntryPoint("MPresetManagerBase::TellUntoldManagers", [manager] { manager->TellDamagedFilesLater(); });
        manager = next;
    }
}

void MPresetManagerBase::OnTellDamagedFiles(MOnNotifyParams*)
{
    // Nobody could read it: kept for the next view, or for the window
    // manager the process has none of yet.
    if (!fView->ShowsUser()) {
        {
            MLockGuard guard(gUntoldLock);
            MPresetManagerBase** link = FindUntoldLink(this);
            if (!*link)
                *link = this;
        }
        MSetWindowManagerArrivalHook(&TellUntoldManagers);
        return;
    }
    MArray<MDamagedPresetsFile> notices;
    {
        std::lock_guard<std::mutex> guard(fDamagedFiles.lock);
        std::swap(notices, fDamagedFiles.pending);
    }
    if (notices.IsEmpty())
        return;
    // What waited is told at once, in one notice: a box per file would
    // stand a user before dozens of boxes to click away unread.
    MEntryPoint("MPresetManagerT::OnTellDamagedFiles", [&] { fView->ReportDamagedFiles(notices); });
}

void MPresetManagerBase::HandOverDamagedFiles() noexcept
{
    MArray<MDamagedPresetsFile> pending;
    {
        std::lock_guard<std::mutex> guard(fDamagedFiles.lock);
        std::swap(pending, fDamagedFiles.pending);
    }
    try {
        // A file left where it is is told again by the next manager that
        // looks at it: only the files moved aside need a keeper.
        MArray<MDamagedPresetsFile> notices;
        for (MDamagedPresetsFile& notice : pending)
            if (!notice.movedTo.IsEmpty())
                notices.Add(std::move(notice));
        if (notices.IsEmpty())
            return;
        // Made on first need and never destroyed: it may still tell while
        // the process winds down.
        static MPresetManagerBase* const keeper = new MPresetManagerBase();
        if (keeper != this)
            keeper->AddDamagedFiles(std::move(notices));
    } catch (...) {
        // Out of memory as a manager goes: the kept file stays beside the
        // new one all the same.
    }
}

MPresetManagerBase::~MPresetManagerBase()
{
    {
        MLockGuard guard(gUntoldLock);
        MPresetManagerBase** link = FindUntoldLink(this);
        if (*link)
            *link = fNextUntold;
    }
    HandOverDamagedFiles();
}

void MPresetManagerBase::Initialize(MPresetOwnerPort& owner, void* ownerObject, const MString& name,
    MControl* refreshControl)
{
    // Another owner may keep its files elsewhere.
    if (fOwner != &owner || fOwnerObject != ownerObject)
        fPresetsFilePath.Clear();
    fOwner = &owner;
    fOwnerObject = ownerObject;
    fRefreshControl = refreshControl;
    if (MString::CompareNoCase(name, fName) == 0)
        return;
    fName = name;
    fCurrentPreset->name.Clear();
    fCurrentPreset->id.Clear();
    // The old document and stamp belong to another file.
    auto fresh = std::make_unique<MXMLItem>();
    std::swap(fresh, fPresets);
    fView->DocumentReplaced();
    fStamp = MPresetsFileStamp();
    fPresetsFilePath.Clear();
    fFileUnreadable = false;
    fToldUnreadable = MPresetsFileStamp();
}

MPresetOwnerPort& MPresetManagerBase::Owner() const
{
    if (!fOwner)
        MThrow("The preset manager has no owner.");
    return *fOwner;
}

MString MPresetManagerBase::GetPresetsFilePath() const
{
    return Owner().GetDataFilePath(RootName(fName) + ".xml");
}

// --- The presets file ---------------------------------------------------------------

const MString& MPresetManagerBase::ResolvePresetsFilePath()
{
    fPresetsFilePath = GetPresetsFilePath();
    return fPresetsFilePath;
}

void MPresetManagerBase::LoadPresets(bool allowExchange, MControl* parent)
{
    // Every look reads the file's stamp; the path is resolved again only
    // when no file is where it was, as resolving may bring the factory
    // library back into the user's folder.
    MPresetsFileStamp stamp;
    if (!fPresetsFilePath.IsEmpty())
        stamp = MPresetsFileStamp::Take(fPresetsFilePath);
    if (!stamp.exists)
        stamp = MPresetsFileStamp::Take(ResolvePresetsFilePath());
    if (!(stamp == fStamp) || IsEmptyDocument(*fPresets))
        ReloadFromFile();
    if (!allowExchange || fExchangeAddress.IsEmpty())
        return;
    if (fPresets->FindAttribute("LastOnlineExchange")) {
        const MDateTime last = MDateTime::Parse(fPresets->GetAttribute("LastOnlineExchange", MString()));
        if (MDateTime::GetCurrent().ToSeconds() - last.ToSeconds() <= int64_t(fExchangeInterval) * 86400)
            return;
    }
    try {
        if (PerformOnlinePresetExchange(*this, fExchangeAddress, parent) > 0) {
            fStamp = MPresetsFileStamp();
            ReloadFromFile();
        }
    } catch (const MException&) {
    }
}

void MPresetManagerBase::ReloadFromFile()
{
    const MString& path = fPresetsFilePath;
    if (IsEmptyDocument(*fPresets) && fPresets->name.IsEmpty())
        fPresets->name = RootName(fName);
    const MPresetsFileStamp before = MPresetsFileStamp::Take(path);
    std::unique_ptr<MXMLItem> fresh;
    MString movedTo;
    MString message;
    const MPresetsFileRead read = ReadPresetsFile(path, fresh, movedTo, message);
    switch (read) {
    case MPresetsFileRead::kLoaded: {
        fFileUnreadable = false;
        fUnsavedChange = false;
        if (fresh->name.IsEmpty())
            fresh->name = RootName(fName);
        // An empty library read again is the same: the windows keep what
        // they point at.
        if (IsEmptyDocument(*fresh) && IsEmptyDocument(*fPresets)) {
            fPresets->name = fresh->name;
            break;
        }
        const MXMLItem* former = RecordsPresetPlace(*fCurrentPreset) ? FindCurrentPreset(*fPresets, *fCurrentPreset)
                                                                     : nullptr;
        // The old tree lives until the windows have let go of it.
        std::swap(fresh, fPresets);
        fView->DocumentReplaced();
        if (CompressPresets(*fPresets) > 0) {
            // Written back only when nobody changed the file meanwhile.
            try {
                MFileLock lock(path, 0);
                if (MPresetsFileStamp::Take(path) == before)
                    WritePresetsFile(*fPresets, path);
            } catch (const MException&) {
            }
        }
        // A place names the same preset in the file read only while the
        // same preset stands there; else the preset is looked for by what it
        // holds (both documents compressed alike), and forgotten when that
        // does not tell.
        if (former) {
            if (const MXMLItem* same = FindSamePreset(*fPresets, *fCurrentPreset, *former))
                RecordCurrentPreset(*fCurrentPreset, *fPresets, *same);
            else
                *fCurrentPreset = CurrentPresetRecord();
        }
        fresh.reset();
        break;
    }
    case MPresetsFileRead::kMissing:
        fFileUnreadable = false;
        if (fUnsavedChange) {
            // No file yet: what the failed save did not write goes too.
            std::unique_ptr<MXMLItem> empty = std::make_unique<MXMLItem>();
            empty->name = RootName(fName);
            std::swap(empty, fPresets);
            fView->DocumentReplaced();
            fUnsavedChange = false;
        }
        break;
    case MPresetsFileRead::kUnreadable:
    case MPresetsFileRead::kChanged: {
        fFileUnreadable = true;
        fUnreadableReason = message;
        // Told once for each state of the file, not at every look: every
        // look reads an unreadable file again.
        const MPresetsFileStamp now = MPresetsFileStamp::Take(path);
        if (!(now == fToldUnreadable)) {
            fToldUnreadable = now;
            MArray<MDamagedPresetsFile> found;
            found.Add(MDamagedPresetsFile{path, MString(), message});
            AddDamagedFiles(std::move(found));
        }
        break;
    }
    case MPresetsFileRead::kDamaged: {
        fFileUnreadable = false;
        MArray<MDamagedPresetsFile> found;
        found.Add(MDamagedPresetsFile{path, movedTo, message});
        AddDamagedFiles(std::move(found));
        break;
    }
    case MPresetsFileRead::kDamagedAsBefore:
        // Told when it was kept first.
        fFileUnreadable = false;
        break;
    }
    if (!fFileUnreadable)
        fToldUnreadable = MPresetsFileStamp();
    UpdatePresetsFileTime();
    // No state of the file was read: the next look reads it again, however
    // it stands then.
    if (read == MPresetsFileRead::kChanged)
        fStamp = MPresetsFileStamp();
}

void MPresetManagerBase::UpdatePresetsFileTime()
{
    fStamp = MPresetsFileStamp::Take(fPresetsFilePath);
}

void MPresetManagerBase::RefuseChangeOfUnreadableFile() const
{
    if (fFileUnreadable)
        MThrowUntranslated(UnreadablePresetsFileMessage(fPresetsFilePath, fUnreadableReason));
}

void MPresetManagerBase::SavePresets()
{
    if (fPresetsFilePath.IsEmpty())
        ResolvePresetsFilePath();
    RefuseChangeOfUnreadableFile();
    if (fPresets->name.IsEmpty())
        fPresets->name = RootName(fName);
    CompressPresets(*fPresets);
    try {
        WritePresetsFile(*fPresets, fPresetsFilePath);
    } catch (...) {
        // The document now holds a change the file does not: the next look
        // takes the file again, so that no later save writes what this one
        // reported as not saved.
        fStamp = MPresetsFileStamp();
        fUnsavedChange = true;
        throw;
    }
    fUnsavedChange = false;
    UpdatePresetsFileTime();
}

// --- Presets ------------------------------------------------------------------------

bool MPresetManagerBase::AddPreset(const MString& name)
{
    return ChangePresets([&] {
        MXMLItem* preset = fPresets->AddSubItem("preset");
        bool stored = false;
        try {
            stored = Owner().SavePreset(*preset, 0, nullptr, true);
        } catch (...) {
            MXMLItem::Delete(preset);
            throw;
        }
        // A declined add leaves no element behind.
        if (!stored) {
            MXMLItem::Delete(preset);
            return false;
        }
        preset->SetAttribute("name", WithoutNonXMLCharacters(name));
        return true;
    });
}

void MPresetManagerBase::DecodePresetSettings(const MXMLItem& preset, MXMLItem& settings) const
{
    LoadCompressedSubtree(preset, settings);
}

bool MPresetManagerBase::ApplyPreset(MXMLItem& preset, MControl* parent)
{
    // A damaged preset throws to the caller, which reports it; only the
    // owner's own failure becomes false.
    bool ok = false;
    if (preset.FindAttribute("compressed")) {
        MXMLItem settings;
        DecodePresetSettings(preset, settings);
        CopySharedAttributes(preset, settings);
        ok = OfferSettings(settings, parent);
    } else {
        ok = OfferSettings(preset, parent);
    }
    if (ok)
        FireChanged();
    return ok;
}

bool MPresetManagerBase::OfferSettings(MXMLItem& settings, MControl* parent)
{
    if (fLoadsAllOrNothing) {
        // A failed read left the owner as it was: nothing to read back.
        try {
            return Owner().LoadPreset(settings, parent);
        } catch (const MException&) {
            return false;
        }
    }
    // An owner that fails after taking part of the settings would be left
    // half changed: what it held is stored quietly first and read back.
    MXMLItem before;
    bool kept = false;
    try {
        kept = Owner().SavePreset(before, 0, nullptr, true);
    } catch (const MException&) {
        kept = false;
    }
    try {
        return Owner().LoadPreset(settings, parent);
    } catch (...) {
        if (kept) {
            try {
                Owner().LoadPreset(before, parent);
            } catch (const MException&) {
                // Nothing better is left to do: the failure is answered below.
            }
        }
        try {
            throw;
        } catch (const MException&) {
            return false;
        }
    }
}

void MPresetManagerBase::CopySharedAttributes(const MXMLItem& preset, MXMLItem& target)
{
    // Every applied preset asks for the first name at least: made once.
    static const std::array<MString, 100> kNames = [] {
        std::array<MString, 100> names;
        for (size_t n = 0; n < names.size(); ++n)
            names[n] = MString::Format("SharedAttribute%d", int32_t(n));
        return names;
    }();
    const MXMLItem* folder = preset.GetParent();
    for (const MString& name : kNames) {
        if (const MAttribute* own = preset.FindAttribute(name))
            target.SetAttribute(name, own->value);
        else if (const MAttribute* shared = folder ? folder->FindAttribute(name) : nullptr)
            target.SetAttribute(name, shared->value);
        else
            return;
    }
}

void MPresetManagerBase::FireChanged()
{
    fChangeEvent.Fire(MOnNotifyParams(nullptr, fOwnerObject));
    fView->RefreshOwnerControl(fRefreshControl);
}

// --- The current preset through a change ---------------------------------------------

namespace {

// Never written: every change takes it off before the document is saved.
const char* const kCurrentPresetMark = "KestruneCurrentPresetMark";

}  // namespace

MPresetManagerBase::CurrentPresetPin::CurrentPresetPin(MPresetManagerBase& manager) : fManager(manager)
{
    MXMLItem* current = FindCurrentPreset(*manager.fPresets, *manager.fCurrentPreset);
    if (!current)
        return;
    current->SetAttribute(kCurrentPresetMark, "1");
    fDocument = manager.fPresets.get();
}

MPresetManagerBase::CurrentPresetPin::~CurrentPresetPin()
{
    // A document read again meanwhile took the mark with it; the reload
    // followed the preset itself.
    if (!fDocument || fDocument != fManager.fPresets.get())
        return;
    CurrentPresetRecord& record = fManager.GetCurrentPreset();
    try {
        // Every copy loses the mark; more than one marked element leaves
        // the preset undecided, and it is forgotten.
        MXMLItem* marked = nullptr;
        int32_t count = 0;
        WalkPresetTree(*fManager.fPresets, [&](MXMLItem& item) {
            if (!item.FindAttribute(kCurrentPresetMark))
                return PresetWalk::kContinue;
            item.RemoveAttribute(kCurrentPresetMark);
            marked = &item;
            ++count;
            return PresetWalk::kContinue;
        });
        const CurrentPresetRecord before = record;
        if (count == 1)
            RecordCurrentPreset(record, *fManager.fPresets, *marked);
        else
            record = CurrentPresetRecord();
        if (record.id != before.id || record.name != before.name)
            fManager.UpdateCaptionButton();
    } catch (...) {
        // Out of memory while walking: the place is not trusted any more.
        record = CurrentPresetRecord();
    }
}

// --- Selection and navigation ---------------------------------------------------------

void MPresetManagerBase::SetCurrentPreset(const MXMLItem& preset)
{
    RecordCurrentPreset(*fCurrentPreset, *fPresets, preset);
    UpdateCaptionButton();
}

bool MPresetManagerBase::LoadRandomPreset(MControl* parent)
{
    LoadPresets(false, nullptr);
    MPresetList list;
    CollectPresetList(*fPresets, list, true);
    if (list.IsEmpty())
        return false;
    const uint32_t index = (MRandom::Next() >> 16) % uint32_t(list.GetCount());
    MXMLItem& preset = *list[int32_t(index)];
    // A preset becomes current only once the owner took it.
    const bool ok = ApplyPreset(preset, parent);
    if (ok) {
        SetCurrentPreset(preset);
        fRandomPresetEvent.Fire(MOnNotifyParams(nullptr, this));
    }
    return ok;
}

bool MPresetManagerBase::LoadNeighbourPreset(MControl* parent, int32_t step)
{
    LoadPresets(false, nullptr);
    // The steps skip the randomizer folders; the current preset may lie in
    // them all the same (then the step starts from -1).
    MPresetList list;
    CollectPresetList(*fPresets, list, true);
    if (list.IsEmpty())
        return false;
    const MXMLItem* found = FindCurrentPreset(*fPresets, *fCurrentPreset);
    int32_t current = -1;
    for (int32_t i = 0; i < list.GetCount() && found; ++i)
        if (list[i] == found)
            current = i;
    // A preset that does not decode is passed over, so that the arrows never
    // stick before it, and the user is told which one was skipped.
    const int64_t count = list.GetCount();
    MString skipped;
    bool ok = false;
    for (int64_t tried = 1; tried <= count; ++tried) {
        int64_t i = int64_t(current) + step * tried;
        if (i < 0)
            i = std::max<int64_t>(i + 100 * count, 0);
        MXMLItem& preset = *list[int32_t(i % count)];
        try {
            ok = ApplyPreset(preset, parent);
        } catch (const MException& exception) {
            AppendSkippedPreset(skipped, preset, exception);
            continue;
        }
        if (ok)
            SetCurrentPreset(preset);
        break;
    }
    if (!skipped.IsEmpty())
        fView->ShowErrorMessage(skipped, parent);
    return ok;
}

void MPresetManagerBase::AppendSkippedPreset(MString& report, const MXMLItem& preset, const MException& exception)
{
    MString name;
    GetPresetNameContent(preset, name);
    if (report.IsEmpty())
        report = MTranslateMessage(MString("A damaged preset was skipped:"));
    report += "\n";
    report += MStringFormatter::Format(MTranslateMessage(MString("\"{0}\": {1}")), name, exception.GetMessage());
}

bool MPresetManagerBase::ReplaceCurrentPreset(MControl* parent, bool capitalise)
{
    return ChangePresets([&] {
        // An empty list has no current preset either: the user is told, not
        // left with a click that silently did nothing.
        MXMLItem* preset = FindCurrentPreset(*fPresets, *fCurrentPreset);
        if (!preset)
            MThrow("No preset is selected.");
        if (CountPresetsByPath(*fPresets, fCurrentPreset->id) > 1)
            MThrow("Several presets have the name of the current preset.");
        MPresetList list;
        CollectPresetList(*fPresets, list, false);
        if (!ReplacePresetSettings(*preset, list.GetCount(), parent, capitalise))
            return false;
        // A name trimmed by capitalising would leave the id naming nothing.
        if (capitalise)
            SetCurrentPreset(*preset);
        return true;
    });
}

bool MPresetManagerBase::ReplacePresetSettings(MXMLItem& preset, int32_t index, MControl* parent, bool capitalise)
{
    // The owner writes into a fresh element; the stored preset changes only
    // when the owner stored all of it.
    MXMLItem fresh;
    fresh.name = preset.name;
    for (const MAttribute* attribute : preset.GetAttributes())
        if (MString::CompareNoCase(attribute->name, "compressed") != 0)
            fresh.SetAttribute(attribute->name, attribute->value);
    if (!Owner().SavePreset(fresh, index, parent, true))
        return false;
    if (capitalise && fresh.FindAttribute("name"))
        fresh.SetAttribute("name", fresh.GetAttribute("name", MString()).Capitalize());
    XMLNodeCopy(preset, fresh);
    return true;
}

MString MPresetManagerBase::SettingsNotStoredMessage()
{
    return MTranslateMessage(MString("The current settings could not be stored; the presets were left as they were."));
}

void MPresetManagerBase::UpdateCaptionButton()
{
    UpdatePresetsButtonContent();
    fView->UpdateCaption(fCurrentPreset->name);
}

bool MPresetManagerBase::AskNewPresetName(MXMLItem& preset, int32_t index, MControl* parent, bool silent)
{
    if (silent)
        return true;
    MString name = MTranslate(MGetTranslationDictionary(), "Preset ", MString());
    name += MString::Format("%d", index + 1);
    MString info = preset.GetAttribute("info", MString());
    do {
        if (!fView->AskPresetName(name, info, parent))
            return false;
    } while (name.IsEmpty());
    preset.SetAttribute("name", WithoutNonXMLCharacters(name));
    preset.SetAttribute("info", WithoutNonXMLCharacters(info));
    return true;
}

bool MPresetManagerBase::GetPresetNameContent(const MXMLItem& preset, MString& text)
{
    const MAttribute* name = preset.FindAttribute("name");
    if (!name)
        return false;
    text = name->value.IsEmpty() ? MString("Unnamed preset") : name->value;
    return true;
}

// --- Clipboard and random names --------------------------------------------------------

bool MPresetManagerBase::ClipboardCopy()
{
    return MEntryPoint<bool>(
        "MPresetManagerT::ClipboardCopy",
        [&] {
            MXMLItem element;
            element.name = fName;
            Owner().SavePreset(element, 0, nullptr, true);
            MClipboard::SetXML(ClipboardDomainName(), element);
            return true;
        },
        false);
}

bool MPresetManagerBase::ClipboardPaste()
{
    return MEntryPoint<bool>(
        "MPresetManagerT::ClipboardPaste",
        [&] {
            MXMLItem element;
            MClipboard::GetXML(ClipboardDomainName(), element);
            const bool ok = OfferSettings(element, nullptr);
            if (ok)
                FireChanged();
            return ok;
        },
        false);
}

MString MPresetManagerBase::GetWordListPath() const
{
    return Owner().GetDataFilePath("!wordlist.txt");
}

MString MPresetManagerBase::PickRandomWord(MStream& stream)
{
    const int64_t size = stream.GetSize();
    if (size <= 0)
        MThrow("The word list is empty.");
    const uint64_t offset = MRandom::Next64() % uint64_t(size);
    stream.Seek(int64_t(offset), MStream::kFromStart);
    MStream::ReadLineText(stream);
    // A draw in the last line takes the first: the list is read as a ring,
    // so every draw gives a word and each line keeps the chance of the
    // length of the line before it.
    if (stream.GetPosition() >= size)
        stream.Seek(0, MStream::kFromStart);
    MString word = MStream::ReadLineText(stream);
    const int32_t slash = word.FindChar(u'/');
    if (slash >= 0)
        word.Delete(slash, word.GetLength() - slash);
    return word;
}

MString MPresetManagerBase::GenerateRandomPresetName() const
{
    MFileStream stream(GetWordListPath(), MFileStream::kRead);
    const MString first = PickRandomWord(stream);
    const MString second = PickRandomWord(stream);
    MString name = first;
    name += " ";
    name += second;
    name = name.ToLower();
    if (name.GetLength() > 0 && name[0] >= u'a' && name[0] <= u'z') {
        const MString rest = name.Mid(1, MString::kWholeText);
        name = MString(char16_t(name[0] - 32));
        name += rest;
    }
    MString trimmed = name;
    trimmed.TrimLeft();
    trimmed.TrimRight();
    if (trimmed.IsEmpty())
        MThrow("The word list is empty.");
    return name;
}

void MPresetManagerBase::AddPresetWithRandomName(MControl* parent)
{
    try {
        // Stored silently: an owner that stored nothing did not answer a
        // question of the user, and is told like a failure.
        if (!AddPreset(GenerateRandomPresetName()))
            fView->ShowErrorMessage(SettingsNotStoredMessage(), parent);
    } catch (const MException& exception) {
        fView->ShowErrorMessage(exception.GetMessage(), parent);
    }
}
