/*
 * Emulates the Core Foundation objects and Pasteboard Manager calls the program uses, over one
 * in-process clipboard record guarded by a mutex. Every object allocated here is counted in
 * liveObjects through CountCreated and Destroy, so tests can check that each one was released.
 * Pasteboard calls other than PasteboardSynchronize take the lock and read an injected status for
 * their Call slot. They do their work only on noErr, then let TakeOverIfAsked act as another
 * application taking the clipboard. A change counter, compared with each reference's seenChange,
 * drives the flags PasteboardSynchronize reports. The PasteboardStandIn functions at the end set
 * failures, take-overs and foreign contents, and read back what was put.
 */
#include "platform/pasteboard/Pasteboard.h"

#include <algorithm>
#include <cstring>
#include <mutex>

// A private copy of the bytes given to CFDataCreate or copied out of a flavor.
struct OpaqueCFData {
    std::vector<uint8_t> bytes;
};

struct OpaqueCFString {
    std::string text;  // UTF-8
};

struct OpaqueCFArray {
    // The entries are released one by one by CFRelease(CFArrayRef). An entry is null where a
    // stored type was not valid UTF-8.
    std::vector<CFStringRef> strings;  // owned
};

struct OpaquePasteboardRef {
    // The clipboard change count this reference last saw or caused.
    uint64_t seenChange = 0;
};

namespace {

// The arrays below have one slot per Call up to DataCreate, so DataCreate must stay the last
// enumerator.
constexpr int kCallCount = int(PasteboardStandIn::Call::DataCreate) + 1;

// The id is the caller's opaque value, matched by equality only.
struct Item {
    PasteboardItemID id;
    std::vector<PasteboardStandIn::Flavor> flavors;
};

struct Clipboard {
    std::mutex lock;
    std::vector<Item> items;
    // Grows by one on every change of contents or owner and is never reset.
    uint64_t change = 0;
    bool ownedByProcess = false;
    // A failing slot stays set until ClearFailures or Reset, and failure holds the status it
    // returns.
    bool failing[kCallCount] = {};
    OSStatus failure[kCallCount] = {};
    // One-shot flags: each is cleared the first time it fires.
    bool takeOver[kCallCount] = {};
    int32_t liveObjects = 0;
};

Clipboard& TheClipboard()
{
    static Clipboard clipboard;
    return clipboard;
}

// A static object, never counted and never deleted; CFRelease skips it.
const OpaqueCFString kClipboardName{"com.apple.pasteboard.clipboard"};

// Called with the lock held: the injected status of the call, or noErr.
OSStatus InjectedStatus(Clipboard& clipboard, PasteboardStandIn::Call call)
{
    const int index = int(call);
    return clipboard.failing[index] ? clipboard.failure[index] : noErr;
}

// Called with the lock held, after a call: another application takes the
// pasteboard when that was asked for.
void TakeOverIfAsked(Clipboard& clipboard, PasteboardStandIn::Call call)
{
    // Fires after the next call of the kind, whether that call succeeded or failed. Clearing the
    // items, dropping ownership and bumping the count makes every reference see Modified at its
    // next sync, and makes PutItemFlavor fail with notPasteboardOwnerErr until the next Clear.
    bool& asked = clipboard.takeOver[int(call)];
    if (!asked)
        return;
    asked = false;
    clipboard.items.clear();
    clipboard.ownedByProcess = false;
    ++clipboard.change;
}

bool EqualIgnoringCase(const std::string& a, const std::string& b)
{
    // Folds only ASCII A to Z. Every other byte, including each byte of a multi-byte UTF-8
    // sequence, must match exactly.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
               return lower(x) == lower(y);
           });
}

// The parent of a type in the plain-text family, or null.
const char* ParentType(const std::string& type)
{
    static const struct {
        const char* type;
        const char* parent;
    } kFamily[] = {
        {"public.utf16-plain-text", "public.plain-text"},
        {"public.utf8-plain-text", "public.plain-text"},
        {"public.plain-text", "public.text"},
        {"public.text", "public.data"},
    };
    for (const auto& entry : kFamily) {
        if (EqualIgnoringCase(type, entry.type))
            return entry.parent;
    }
    return nullptr;
}

// Well-formed UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUTF8(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes) {
        const unsigned lead = *bytes++;
        int continuation;
        uint32_t value;
        uint32_t minimum;
        if (lead < 0x80)
            continue;
        if (lead >= 0xC2 && lead <= 0xDF) {
            continuation = 1, value = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            continuation = 2, value = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            continuation = 3, value = lead & 0x07, minimum = 0x10000;
        } else {
            return false;
        }
        for (int i = 0; i < continuation; ++i, ++bytes) {
            // A terminating NUL fails this test, so a truncated sequence never reads past the end
            // of the string.
            if ((*bytes & 0xC0) != 0x80)
                return false;
            value = (value << 6) | (*bytes & 0x3F);
        }
        if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
            return false;
    }
    return true;
}

// Takes the lock itself, so it must never be called while the lock is held; callers create their
// objects after leaving the locked scope.
void CountCreated()
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    ++clipboard.liveObjects;
}

void CountReleased()
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    --clipboard.liveObjects;
}

// Deletes an object made here (null is ignored).
template <typename Object>
void Destroy(const Object* object)
{
    if (!object)
        return;
    delete object;
    CountReleased();
}

// Called with the lock held.
Item* FindItem(Clipboard& clipboard, PasteboardItemID id)
{
    for (Item& item : clipboard.items) {
        if (item.id == id)
            return &item;
    }
    return nullptr;
}

}  // namespace

const CFStringRef kPasteboardClipboard = &kClipboardName;

// ---- Core Foundation ------------------------------------------------------------

CFDataRef CFDataCreate(CFAllocatorRef, const uint8_t* bytes, CFIndex length)
{
    if (length < 0 || (!bytes && length > 0))
        return nullptr;
    {
        Clipboard& clipboard = TheClipboard();
        std::lock_guard<std::mutex> guard(clipboard.lock);
        if (InjectedStatus(clipboard, PasteboardStandIn::Call::DataCreate) != noErr)
            return nullptr;
    }
    auto* data = new OpaqueCFData;
    if (length > 0)
        data->bytes.assign(bytes, bytes + length);
    CountCreated();
    return data;
}

CFIndex CFDataGetLength(CFDataRef data)
{
    return data ? CFIndex(data->bytes.size()) : 0;
}

const uint8_t* CFDataGetBytePtr(CFDataRef data)
{
    // Empty data gives a null pointer, never a pointer to zero bytes.
    return data && !data->bytes.empty() ? data->bytes.data() : nullptr;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding)
{
    // Only UTF-8 is accepted. A refused string is neither allocated nor counted.
    if (!text || encoding != kCFStringEncodingUTF8 || !IsValidUTF8(text))
        return nullptr;
    auto* string = new OpaqueCFString{text};
    CountCreated();
    return string;
}

CFIndex CFArrayGetCount(CFArrayRef array)
{
    return array ? CFIndex(array->strings.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index)
{
    if (!array || index < 0 || index >= CFIndex(array->strings.size()))
        return nullptr;
    return array->strings[size_t(index)];
}

void CFRelease(CFDataRef data)
{
    Destroy(data);
}

void CFRelease(CFStringRef string)
{
    // Releasing the static clipboard name is a no-op; every other string is deleted and uncounted.
    if (string != kPasteboardClipboard)
        Destroy(string);
}

void CFRelease(CFArrayRef array)
{
    // The strings are released before the array, each lowering the live count.
    if (array) {
        for (CFStringRef string : array->strings)
            CFRelease(string);
    }
    Destroy(array);
}

// Matches ignore ASCII case, and a type conforms to itself. For example, public.UTF8-plain-text
// conforms to public.text by way of public.plain-text, while a type outside the table conforms
// only to itself.
bool UTTypeConformsTo(CFStringRef type, CFStringRef wantedType)
{
    if (!type || !wantedType)
        return false;
    std::string current = type->text;
    for (;;) {
        if (EqualIgnoringCase(current, wantedType->text))
            return true;
        const char* parent = ParentType(current);
        if (!parent)
            return false;
        current = parent;
    }
}

// ---- Pasteboard Manager -----------------------------------------------------------

OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* pasteboard)
{
    if (!pasteboard || !name)
        return paramErr;
    *pasteboard = nullptr;
    // The name is accepted either by pointer or by equal text.
    if (name != kPasteboardClipboard && name->text != kClipboardName.text)
        return paramErr;
    {
        Clipboard& clipboard = TheClipboard();
        std::lock_guard<std::mutex> guard(clipboard.lock);
        const OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::Create);
        // The take-over runs even when an injected failure is about to be returned.
        TakeOverIfAsked(clipboard, PasteboardStandIn::Call::Create);
        if (status != noErr)
            return status;
    }
    // A new reference has seen nothing yet: its first synchronisation
    // reports the pasteboard as modified, as the system does.
    *pasteboard = new OpaquePasteboardRef{~uint64_t(0)};
    CountCreated();
    return noErr;
}

void CFRelease(PasteboardRef pasteboard)
{
    Destroy(pasteboard);
}

OSStatus PasteboardClear(PasteboardRef pasteboard)
{
    if (!pasteboard)
        return paramErr;
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    const OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::Clear);
    if (status == noErr) {
        clipboard.items.clear();
        clipboard.ownedByProcess = true;
        // The new count is recorded on this reference, so its own next sync reports ownership
        // without Modified, while every other reference sees Modified.
        pasteboard->seenChange = ++clipboard.change;
    }
    // Running after the work, a take-over here undoes the ownership Clear just gained.
    TakeOverIfAsked(clipboard, PasteboardStandIn::Call::Clear);
    return status;
}

PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard)
{
    if (!pasteboard)
        return 0;
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    PasteboardSyncFlags flags = 0;
    // Not injectable. The reference takes the current count, so a second sync with no change in
    // between reports no modification.
    if (pasteboard->seenChange != clipboard.change)
        flags |= kPasteboardModified;
    if (clipboard.ownedByProcess)
        flags |= kPasteboardClientIsOwner;
    pasteboard->seenChange = clipboard.change;
    return flags;
}

OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                 CFDataRef data, PasteboardFlavorFlags)
{
    // The flavor flags are ignored. Ownership from a successful Clear is required, and the bytes
    // are copied, so the caller still releases its data.
    if (!pasteboard || !item || !flavorType || !data)
        return paramErr;
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::PutItemFlavor);
    if (status == noErr && !clipboard.ownedByProcess)
        status = notPasteboardOwnerErr;
    if (status == noErr) {
        Item* target = FindItem(clipboard, item);
        if (!target) {
            // An unknown id starts a new item on its first flavor. target is taken from the vector
            // after the push, since the push can move the items.
            clipboard.items.push_back(Item{item, {}});
            target = &clipboard.items.back();
        }
        for (const PasteboardStandIn::Flavor& flavor : target->flavors) {
            // A type already on the item, compared ignoring ASCII case, gives
            // duplicatePasteboardFlavorErr and adds nothing.
            if (EqualIgnoringCase(flavor.type, flavorType->text))
                status = duplicatePasteboardFlavorErr;
        }
        if (status == noErr) {
            target->flavors.push_back(PasteboardStandIn::Flavor{flavorType->text, data->bytes});
            ++clipboard.change;
            pasteboard->seenChange = clipboard.change;
        }
    }
    TakeOverIfAsked(clipboard, PasteboardStandIn::Call::PutItemFlavor);
    return status;
}

OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* count)
{
    if (!pasteboard || !count)
        return paramErr;
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    const OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::GetItemCount);
    *count = status == noErr ? ItemCount(clipboard.items.size()) : 0;
    TakeOverIfAsked(clipboard, PasteboardStandIn::Call::GetItemCount);
    return status;
}

OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index, PasteboardItemID* item)
{
    if (!pasteboard || !item)
        return paramErr;
    *item = nullptr;
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::GetItemIdentifier);
    // Indices are 1-based: index 1 is the first item, and 0 or anything past the count gives
    // badPasteboardIndexErr.
    if (status == noErr && (index < 1 || size_t(index) > clipboard.items.size()))
        status = badPasteboardIndexErr;
    if (status == noErr)
        *item = clipboard.items[size_t(index) - 1].id;
    TakeOverIfAsked(clipboard, PasteboardStandIn::Call::GetItemIdentifier);
    return status;
}

OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item, CFArrayRef* flavorTypes)
{
    if (!pasteboard || !flavorTypes)
        return paramErr;
    *flavorTypes = nullptr;
    // The types are copied under the lock, and the array is built after leaving it, because
    // CountCreated takes the lock.
    std::vector<std::string> types;
    {
        Clipboard& clipboard = TheClipboard();
        std::lock_guard<std::mutex> guard(clipboard.lock);
        OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::CopyItemFlavors);
        const Item* found = status == noErr ? FindItem(clipboard, item) : nullptr;
        if (status == noErr && !found)
            status = badPasteboardItemErr;
        if (found) {
            for (const PasteboardStandIn::Flavor& flavor : found->flavors)
                types.push_back(flavor.type);
        }
        TakeOverIfAsked(clipboard, PasteboardStandIn::Call::CopyItemFlavors);
        if (status != noErr)
            return status;
    }
    // The array and each of its strings count separately, and CFRelease of the array releases all
    // of them.
    auto* array = new OpaqueCFArray;
    CountCreated();
    for (const std::string& type : types)
        array->strings.push_back(CFStringCreateWithCString(kCFAllocatorDefault, type.c_str(), kCFStringEncodingUTF8));
    *flavorTypes = array;
    return noErr;
}

OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                      CFDataRef* data)
{
    if (!pasteboard || !flavorType || !data)
        return paramErr;
    *data = nullptr;
    // The bytes are copied under the lock, and the object is made after leaving it, because
    // CountCreated takes the lock.
    std::vector<uint8_t> bytes;
    {
        Clipboard& clipboard = TheClipboard();
        std::lock_guard<std::mutex> guard(clipboard.lock);
        OSStatus status = InjectedStatus(clipboard, PasteboardStandIn::Call::CopyItemFlavorData);
        const Item* found = status == noErr ? FindItem(clipboard, item) : nullptr;
        if (status == noErr && !found)
            status = badPasteboardItemErr;
        if (found) {
            // Stays badPasteboardFlavorErr unless a flavor's type matches, ignoring ASCII case.
            status = badPasteboardFlavorErr;
            for (const PasteboardStandIn::Flavor& flavor : found->flavors) {
                if (EqualIgnoringCase(flavor.type, flavorType->text)) {
                    bytes = flavor.data;
                    status = noErr;
                    break;
                }
            }
        }
        TakeOverIfAsked(clipboard, PasteboardStandIn::Call::CopyItemFlavorData);
        if (status != noErr)
            return status;
    }
    auto* copy = new OpaqueCFData{std::move(bytes)};
    CountCreated();
    *data = copy;
    return noErr;
}

// ---- Test controls -------------------------------------------------------------------

namespace PasteboardStandIn {

// Persists until ClearFailures or Reset. Passing noErr sets the slot but leaves the call's results
// unchanged.
void InjectFailure(Call call, OSStatus status)
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    clipboard.failing[int(call)] = true;
    clipboard.failure[int(call)] = status;
}

void ClearFailures()
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    // Clears the failing and take-over flags; the stored failure codes stay but go unread.
    std::fill(std::begin(clipboard.failing), std::end(clipboard.failing), false);
    std::fill(std::begin(clipboard.takeOver), std::end(clipboard.takeOver), false);
}

// One-shot: fires after the next call of that kind only.
void TakeOverAfter(Call call)
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    clipboard.takeOver[int(call)] = true;
}

// Replaces the contents with one item of a fixed id, not owned by the process. The count bump
// makes every reference see Modified.
void PutForeignItem(const std::vector<Flavor>& flavors)
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    clipboard.items.clear();
    clipboard.items.push_back(Item{reinterpret_cast<PasteboardItemID>(uintptr_t(0x4F54)), flavors});
    clipboard.ownedByProcess = false;
    ++clipboard.change;
}

std::vector<Flavor> GetItem(int32_t index)
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    // 1-based like PasteboardGetItemIdentifier; an index out of range gives an empty list.
    if (index < 1 || size_t(index) > clipboard.items.size())
        return {};
    return clipboard.items[size_t(index) - 1].flavors;
}

ItemCount GetItemCount()
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    return ItemCount(clipboard.items.size());
}

int32_t GetLiveObjectCount()
{
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    return clipboard.liveObjects;
}

// ClearFailures takes and releases the lock itself before the lock is taken here. The live count
// and each reference's seenChange are left alone, and the bumped count makes every existing
// reference see Modified.
void Reset()
{
    ClearFailures();
    Clipboard& clipboard = TheClipboard();
    std::lock_guard<std::mutex> guard(clipboard.lock);
    clipboard.items.clear();
    clipboard.ownedByProcess = false;
    ++clipboard.change;
}

}  // namespace PasteboardStandIn
