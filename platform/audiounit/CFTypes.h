// Stands in for the Core Foundation objects an Audio Unit exchanges with its host (strings, 32-bit numbers, data, arrays, dictionaries with text keys, retain and release); leaves out allocators, encodings other than UTF-8, type ids and every other CF type.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CFObject {
public:
    CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;
    virtual ~CFObject() = default;
    mutable int32_t fReferences = 1;
};

using CFTypeRef = const CFObject*;

struct CFString : CFObject {
    std::string fText;  // UTF-8
};
struct CFNumber : CFObject {
    int32_t fValue = 0;
};
struct CFData : CFObject {
    std::vector<uint8_t> fBytes;
};
struct CFArray : CFObject {
    ~CFArray() override;
    std::vector<CFTypeRef> fValues;  // retained
};
struct CFDictionary : CFObject {
    ~CFDictionary() override;
    std::vector<std::pair<std::string, CFTypeRef>> fEntries;  // values retained
};

using CFStringRef = const CFString*;
using CFNumberRef = const CFNumber*;
using CFDataRef = const CFData*;
using CFArrayRef = const CFArray*;
using CFDictionaryRef = const CFDictionary*;
using CFMutableDictionaryRef = CFDictionary*;
using CFPropertyListRef = CFTypeRef;
using CFURLRef = CFStringRef;  // a file path

CFTypeRef CFRetain(CFTypeRef object);
void CFRelease(CFTypeRef object);

CFStringRef CFStringCreateWithCString(const char* utf8);
// The UTF-8 text; empty for null.
std::string CFStringGetUTF8(CFStringRef string);
CFNumberRef CFNumberCreateSInt32(int32_t value);
bool CFNumberGetSInt32(CFNumberRef number, int32_t* value);
CFDataRef CFDataCreate(const uint8_t* bytes, int64_t length);
int64_t CFDataGetLength(CFDataRef data);
const uint8_t* CFDataGetBytePtr(CFDataRef data);
CFArrayRef CFArrayCreate(const CFTypeRef* values, int64_t count);
CFMutableDictionaryRef CFDictionaryCreateMutable();
// Retains the value and releases one it replaces.
void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value);
CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, const char* key);

// The object as the given CF class, or null when it is another one.
template <class T>
const T* CFCast(CFTypeRef object)
{
    return dynamic_cast<const T*>(object);
}
