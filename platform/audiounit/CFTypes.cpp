/*
 * Implements the reference-counted objects declared beside it: every create function returns an
 * object whose count starts at 1, CFRetain adds one and CFRelease deletes the object when the
 * count reaches 0. Arrays and dictionaries retain each value they take and release it in their
 * destructors, so releasing a container also releases its contents, and nested objects go in turn.
 * Dictionary keys are compared as text, in insertion order, by a linear search.
 */
#include "platform/audiounit/CFTypes.h"

#include <cstring>
#include <memory>

// Deleting through the virtual destructor of CFObject lands here, so each retained element is
// released once.
CFArray::~CFArray()
{
    for (CFTypeRef value : fValues)
        CFRelease(value);
}

CFDictionary::~CFDictionary()
{
    for (auto& entry : fEntries)
        CFRelease(entry.second);
}

CFTypeRef CFRetain(CFTypeRef object)
{
    if (object != nullptr)
        ++object->fReferences;
    return object;
}

void CFRelease(CFTypeRef object)
{
    // The delete goes through the virtual destructor, so a container releases what it holds.
    if (object != nullptr && --object->fReferences == 0)
        delete object;
}

CFStringRef CFStringCreateWithCString(const char* utf8)
{
    auto string = std::make_unique<CFString>();
    // A null C string gives an empty string rather than failing.
    string->fText = utf8 != nullptr ? utf8 : "";
    // The caller takes over the single reference the new object starts with.
    return string.release();
}

std::string CFStringGetUTF8(CFStringRef string)
{
    return string != nullptr ? string->fText : std::string();
}

CFNumberRef CFNumberCreateSInt32(int32_t value)
{
    auto* number = new CFNumber;
    number->fValue = value;
    return number;
}

bool CFNumberGetSInt32(CFNumberRef number, int32_t* value)
{
    // On false the output is left untouched.
    if (number == nullptr)
        return false;
    *value = number->fValue;
    return true;
}

CFDataRef CFDataCreate(const uint8_t* bytes, int64_t length)
{
    auto* data = new CFData;
    // Null bytes or a length of 0 or less give an empty data object.
    if (bytes != nullptr && length > 0)
        data->fBytes.assign(bytes, bytes + length);
    return data;
}

int64_t CFDataGetLength(CFDataRef data)
{
    return data != nullptr ? static_cast<int64_t>(data->fBytes.size()) : 0;
}

const uint8_t* CFDataGetBytePtr(CFDataRef data)
{
    return data != nullptr ? data->fBytes.data() : nullptr;
}

CFArrayRef CFArrayCreate(const CFTypeRef* values, int64_t count)
{
    auto* array = new CFArray;
    // Each value is retained, so the caller still owns its own references; a count of 0 or less
    // gives an empty array.
    for (int64_t i = 0; i < count; ++i)
        array->fValues.push_back(CFRetain(values[i]));
    return array;
}

CFMutableDictionaryRef CFDictionaryCreateMutable()
{
    return new CFDictionary;
}

void CFDictionarySetValue(CFMutableDictionaryRef dictionary, const char* key, CFTypeRef value)
{
    // Retaining before the search keeps the value alive when it replaces itself: releasing the old
    // entry would otherwise drop the last reference to the value being stored.
    CFRetain(value);
    for (auto& entry : dictionary->fEntries) {
        if (entry.first == key) {
            CFRelease(entry.second);
            entry.second = value;
            return;
        }
    }
    // A new key goes at the end, so entries keep the order they were first set in.
    dictionary->fEntries.emplace_back(key, value);
}

CFTypeRef CFDictionaryGetValue(CFDictionaryRef dictionary, const char* key)
{
    if (dictionary == nullptr)
        return nullptr;
    // The value is returned without a retain; it stays valid only while the dictionary holds it.
    for (const auto& entry : dictionary->fEntries)
        if (entry.first == key)
            return entry.second;
    return nullptr;
}
