// Stands in for the Pasteboard Manager (the general clipboard: create, clear, synchronize, put and copy item flavors, item count and identifiers), the few Core Foundation data, string and array calls it needs and UTTypeConformsTo; an in-process clipboard with failure injection and a simulated other application. Leaves out promises, named pasteboards, flavor flags and the type tree beyond the plain-text family.
#pragma once

#include "platform/system/System.h"

#include <cstdint>
#include <string>
#include <vector>

// ---- Core Foundation: immutable data, strings and arrays of strings ------------

typedef int32_t CFIndex;
typedef uint32_t CFStringEncoding;
typedef const void* CFAllocatorRef;  // only the default (null) allocator exists
typedef const struct OpaqueCFData* CFDataRef;
typedef const struct OpaqueCFString* CFStringRef;
typedef const struct OpaqueCFArray* CFArrayRef;

constexpr CFAllocatorRef kCFAllocatorDefault = nullptr;
constexpr CFStringEncoding kCFStringEncodingUTF8 = 0x08000100;

// A copy of length bytes; null when bytes is null with a length, for a
// negative length, or when a data failure is injected.
CFDataRef CFDataCreate(CFAllocatorRef allocator, const uint8_t* bytes, CFIndex length);
CFIndex CFDataGetLength(CFDataRef data);
const uint8_t* CFDataGetBytePtr(CFDataRef data);

// A string from a zero-terminated text in the encoding (UTF-8 only); null for
// other encodings, a null text or bytes that are no valid UTF-8.
CFStringRef CFStringCreateWithCString(CFAllocatorRef allocator, const char* text, CFStringEncoding encoding);

CFIndex CFArrayGetCount(CFArrayRef array);
// The element (a CFStringRef in every array made here); null outside the array.
const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index);

// Drops one reference; the object goes with the last. Null is ignored.
void CFRelease(CFDataRef data);
void CFRelease(CFStringRef string);
void CFRelease(CFArrayRef array);

// True when the type is the wanted one (compared ignoring ASCII letter case)
// or one of its descendants in the plain-text family: "public.utf16-plain-text"
// and "public.utf8-plain-text" conform to "public.plain-text", which conforms
// to "public.text", which conforms to "public.data".
bool UTTypeConformsTo(CFStringRef type, CFStringRef wantedType);

// ---- Pasteboard Manager -----------------------------------------------------------

typedef struct OpaquePasteboardRef* PasteboardRef;
typedef void* PasteboardItemID;
typedef uint32_t PasteboardSyncFlags;
typedef uint32_t PasteboardFlavorFlags;
typedef uint32_t ItemCount;

constexpr PasteboardSyncFlags kPasteboardModified = 1u << 0;
constexpr PasteboardSyncFlags kPasteboardClientIsOwner = 1u << 1;
constexpr PasteboardFlavorFlags kPasteboardFlavorNoFlags = 0;

constexpr OSStatus badPasteboardSyncErr = -25130;
constexpr OSStatus badPasteboardIndexErr = -25131;
constexpr OSStatus badPasteboardItemErr = -25132;
constexpr OSStatus badPasteboardFlavorErr = -25133;
constexpr OSStatus duplicatePasteboardFlavorErr = -25134;
constexpr OSStatus notPasteboardOwnerErr = -25135;

// The name of the general clipboard; the only pasteboard there is.
extern const CFStringRef kPasteboardClipboard;

// A reference to the named pasteboard; paramErr for another name or a null
// out pointer. Each reference remembers which change of the pasteboard it
// saw last.
OSStatus PasteboardCreate(CFStringRef name, PasteboardRef* pasteboard);
void CFRelease(PasteboardRef pasteboard);

// Empties the pasteboard and makes this process its owner.
OSStatus PasteboardClear(PasteboardRef pasteboard);
// kPasteboardModified when the pasteboard changed since this reference last
// looked, kPasteboardClientIsOwner when this process owns it.
PasteboardSyncFlags PasteboardSynchronize(PasteboardRef pasteboard);

// Adds a flavor to the item (the item is made on its first flavor). Only the
// owner may add (notPasteboardOwnerErr); a type the item holds already gives
// duplicatePasteboardFlavorErr; null arguments give paramErr.
OSStatus PasteboardPutItemFlavor(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                 CFDataRef data, PasteboardFlavorFlags flags);

OSStatus PasteboardGetItemCount(PasteboardRef pasteboard, ItemCount* count);
// Items are counted from 1; badPasteboardIndexErr outside.
OSStatus PasteboardGetItemIdentifier(PasteboardRef pasteboard, CFIndex index, PasteboardItemID* item);
// The item's flavor types in the order they were put (the caller releases the
// array); badPasteboardItemErr for an unknown item.
OSStatus PasteboardCopyItemFlavors(PasteboardRef pasteboard, PasteboardItemID item, CFArrayRef* flavorTypes);
// A copy of the flavor's data (the caller releases it); badPasteboardFlavorErr
// when the item has no flavor of that type.
OSStatus PasteboardCopyItemFlavorData(PasteboardRef pasteboard, PasteboardItemID item, CFStringRef flavorType,
                                      CFDataRef* data);

// ---- Test controls (not part of the system's API) ------------------------------------

namespace PasteboardStandIn {

// The calls a failure can be injected into.
enum class Call {
    Create,
    Clear,
    PutItemFlavor,
    GetItemCount,
    GetItemIdentifier,
    CopyItemFlavors,
    CopyItemFlavorData,
    DataCreate,
};

// Every later call of that kind fails with the status (DataCreate: returns
// null) until the failures are cleared.
void InjectFailure(Call call, OSStatus status);
void ClearFailures();
// Right after the next call of that kind, another application clears the
// pasteboard and becomes its owner (once).
void TakeOverAfter(Call call);

struct Flavor {
    std::string type;
    std::vector<uint8_t> data;
};

// The pasteboard as another application leaves it: emptied, owned by that
// application, holding one item with the flavors.
void PutForeignItem(const std::vector<Flavor>& flavors);
// The flavors of the item at the (1-based) index; empty when there is none.
std::vector<Flavor> GetItem(int32_t index);
ItemCount GetItemCount();
// References created and not yet released (pasteboards, data, strings and
// arrays together), so tests can see that every path releases what it made.
int32_t GetLiveObjectCount();
// Empties the pasteboard, forgets the owner and clears every failure.
void Reset();

}  // namespace PasteboardStandIn
