// Text from files and hosts reaches the number readers and the editing
// operations; none may read outside a text or break the ordering rules.

#include "core/MException.h"
#include "core/MString.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

int Sign(int64_t value)
{
    return value < 0 ? -1 : value > 0 ? 1 : 0;
}

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Values run 0..19, so some radixes fall outside 2..16 and reach the error paths.
    const int32_t radix = data[0] % 20;
    // Signed, so -128..127: negative positions and lengths reach Mid, Insert, Delete and
    // ReverseFindChar.
    const int32_t index = static_cast<int8_t>(data[1]);
    data += 2;
    size -= 2;
    // The first half becomes 8-bit text and the rest UTF-16 units; e.g. 9 bytes give 4 bytes and 2
    // units, with the odd byte dropped.
    const size_t half = size / 2;
    const MString bytes = MString::From8Bit(reinterpret_cast<const char*>(data), static_cast<int32_t>(half));
    // Zeroed so that units[0] is 0 when no unit was copied.
    char16_t units[2048] = {};
    const int32_t unitCount = static_cast<int32_t>(std::min<size_t>((size - half) / 2, 2048));
    std::memcpy(units, data + half, sizeof(char16_t) * static_cast<size_t>(unitCount));
    const MString wide(units, unitCount);

    for (const MString* text : {&bytes, &wide}) {
        int32_t consumed = -1;
        text->ToInteger(radix, &consumed);
        Check(consumed >= 0 && consumed <= text->GetLength());
        text->ToDouble();
        text->Hash();
        Check(MString::Compare(*text, *text) == 0);
        Check(MString::CompareNoCase(*text, text->ToUpper()) == 0);
        const MString part = text->Mid(index, index * 3);
        Check(part.GetLength() <= text->GetLength());
        // An empty part is skipped; otherwise its first exact match must start at or before index.
        if (!part.IsEmpty())
            Check(text->FindExact(part) >= 0 && text->FindExact(part) <= index);
        MString edited(*text);
        edited.Replace(part, "{0}");
        edited.Insert(index, wide);
        edited.Delete(index, index);
        edited.Capitalize();
        edited.StripDiacritics();
        edited.TrimRightDigits();
        edited.RemoveControlCharacters();
        // After every edit the text must still read 0 one past its end.
        Check(edited.GetChar(edited.GetLength()) == 0);
        const int32_t last = text->ReverseFindChar(units[0], index);
        Check(last == -1 || (last <= index && text->GetChar(last) == units[0]));
    }
    // Swapping the operands must flip the sign of the order, for both comparisons.
    Check(Sign(MString::CompareNoCase(bytes, wide)) == -Sign(MString::CompareNoCase(wide, bytes)));
    Check(Sign(MString::Compare(bytes, 0, wide, index)) == -Sign(MString::Compare(wide, index, bytes, 0)));
    try {
        MString::FromInteger(static_cast<int64_t>(bytes.Hash()) * wide.Hash(), radix, static_cast<int8_t>(index),
                             u'0');
    } catch (const MException&) {
        // Only a radix outside 2..16 may make FromInteger throw.
        Check(radix < 2 || radix > 16);
    }
    return 0;
}
