#pragma once
// Small text and container operations of the editors: joining a string list
// with a separator through a buffered text builder, and an array of (text
// key, pointer) pairs kept in case-insensitive order with binary search.
// Removing from a string list, power-of-two growth and deleting an item
// tree are MArray::RemoveAt, MArray::ReservePow2 and
// MList::ClearPointerArray.

#include "core/MArray.h"
#include "core/MString.h"

#include <cstdint>

class MStringList;

// Collects characters and appends them to the target 255 at a time, so
// that building a text character by character does not grow the target at
// every character.
class MTextBuilder {
public:
    static constexpr int32_t kBufferLength = 255;

    explicit MTextBuilder(MString& target) noexcept : fTarget(target) {}
    MTextBuilder(const MTextBuilder&) = delete;
    MTextBuilder& operator=(const MTextBuilder&) = delete;

    void Append(char16_t character);
    void Append(const MString& text);
    // Appends what is buffered and empties the buffer.
    void Flush();
    int32_t GetBufferedCount() const noexcept { return fCount; }

private:
    MString& fTarget;
    char16_t fBuffer[kBufferLength + 1] = {};
    int32_t fCount = 0;
};

// The items in order with the separator between each pair; empty for an
// empty list.
MString JoinStringList(const MStringList& list, const MString& separator);

struct MStringPointerPair {
    MString key;
    void* value = nullptr;
};
using MStringPointerPairs = MArray<MStringPointerPair>;

// Before the first item whose key is not less than key (ignoring case and
// accents), so before equal keys; the position.
int32_t InsertSortedStringPair(MStringPointerPairs& pairs, const MString& key, void* value);
// At index clamped to 0 .. count; the position.
int32_t InsertStringPairAt(MStringPointerPairs& pairs, int32_t index, const MStringPointerPair& pair);
void AppendStringPair(MStringPointerPairs& pairs, const MStringPointerPair& pair);
// Binary search of first .. last (inclusive, clamped to the array): the index
// of a key equal to key ignoring case, or -1.
int32_t BinarySearchStringPointerPairs(int32_t first, int32_t last, const MStringPointerPairs& pairs,
                                       const MString& key);
