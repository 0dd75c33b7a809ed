/*
 * Implements the buffered text builder, list joining and the helpers for sorted (key, pointer)
 * pairs. JoinStringList sizes its result in advance and appends through an MTextBuilder, which
 * must be flushed at the end. The pair helpers all compare with MString::CompareNoCase, so
 * insertion and search agree on one order.
 */
#include "modulation/editors/MStringListUtilities.h"

#include "core/MStringList.h"

#include <algorithm>

void MTextBuilder::Append(char16_t character)
{
    // The buffer is flushed as soon as it holds kBufferLength characters, so fCount stays below
    // kBufferLength between calls.
    fBuffer[fCount++] = character;
    if (fCount == kBufferLength)
        Flush();
}

void MTextBuilder::Append(const MString& text)
{
    const int32_t length = text.GetLength();
    for (int32_t i = 0; i < length; ++i)
        Append(text[i]);
}

void MTextBuilder::Flush()
{
    if (fCount == 0)
        return;
    // Characters still in the buffer are not in the target until Flush runs, so a builder dropped
    // without Flush loses them.
    fTarget += MString(fBuffer, fCount);
    fCount = 0;
}

MString JoinStringList(const MStringList& list, const MString& separator)
{
    MString joined;
    if (list.IsEmpty())
        return joined;
    // One item is itself: its text is shared, not copied.
    if (list.GetCount() == 1)
        return list[0];
    // For example, three items of lengths 2, 3 and 4 with separator "#" total 2 + 9 = 11
    // characters, and 12 are reserved. The sum is kept in 64 bits while counting.
    int64_t total = int64_t(separator.GetLength()) * (list.GetCount() - 1);
    for (const MString& item : list)
        total += item.GetLength();
    // Totals at or above 0x10000000 skip the reserve and let the string grow as it is built.
    if (total < 0x10000000)
        joined.Reserve(static_cast<int32_t>(total) + 1);
    MTextBuilder builder(joined);
    builder.Append(list[0]);
    for (int32_t i = 1; i < list.GetCount(); ++i) {
        builder.Append(separator);
        builder.Append(list[i]);
    }
    // Moves the last, partly filled buffer into joined before it is returned.
    builder.Flush();
    return joined;
}

namespace {

int StringListUtilitiesPairCompare(const MStringPointerPair& a, const MStringPointerPair& b)
{
    const int64_t order = MString::CompareNoCase(a.key, b.key);
    // The 64-bit result is reduced to -1, 0 or 1 for the array's comparison.
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

int StringListUtilitiesKeyCompare(const MStringPointerPair& a, const MString& key)
{
    const int64_t order = MString::CompareNoCase(a.key, key);
    return order < 0 ? -1 : order > 0 ? 1 : 0;
}

} // namespace

int32_t InsertSortedStringPair(MStringPointerPairs& pairs, const MString& key, void* value)
{
    return pairs.InsertSorted(MStringPointerPair{key, value}, StringListUtilitiesPairCompare);
}

int32_t InsertStringPairAt(MStringPointerPairs& pairs, int32_t index, const MStringPointerPair& pair)
{
    // For example, index -3 inserts at 0, and any index past the end appends.
    return pairs.InsertAt(std::clamp(index, int32_t(0), pairs.GetCount()), pair);
}

void AppendStringPair(MStringPointerPairs& pairs, const MStringPointerPair& pair)
{
    pairs.Add(pair);
}

int32_t BinarySearchStringPointerPairs(int32_t first, int32_t last, const MStringPointerPairs& pairs,
                                       const MString& key)
{
    // An empty range or an empty array returns -1 without calling FindSorted.
    if (last < first || pairs.IsEmpty())
        return -1;
    return pairs.FindSorted(first, last, key, StringListUtilitiesKeyCompare);
}
