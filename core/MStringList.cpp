#include "core/MStringList.h"

#include <algorithm>
#include <cstdint>
#include <vector>

int MStringList::CompareNoCase(const MString& a, const MString& b) noexcept
{
    const int64_t result = MString::CompareNoCase(a, b);
    return (result > 0) - (result < 0);
}

int32_t MStringList::InsertSorted(const MString& text)
{
    return InsertSorted(text, &CompareNoCase);
}

int32_t MStringList::FindSorted(const MString& text) const
{
    return FindSorted(text, &CompareNoCase);
}

namespace {

// From this many texts up, each is folded once before sorting instead of at
// every comparison.
constexpr int32_t kFoldedSortMinimum = 32;
constexpr int32_t kUnitsPerFoldedWord = 4;

// A text's folded units packed four to a word, the first unit in the top
// bits, then zeros up to the end of the word after the last unit (a text
// whose length is a multiple of four gets a whole zero word): comparing
// words as numbers compares four units in order.
struct MFoldedSortSlot {
    const uint64_t* folded;
    int32_t index;
};

// The sign CompareNoCase gives the two texts: no unit folds to 0, so equal
// words whose last unit is 0 end both texts.
int CompareFoldedSlots(const MFoldedSortSlot& a, const MFoldedSortSlot& b) noexcept
{
    const uint64_t* x = a.folded;
    const uint64_t* y = b.folded;
    for (;; ++x, ++y) {
        if (*x != *y)
            return *x < *y ? -1 : 1;
        if ((*x & 0xFFFF) == 0)
            return 0;
    }
}

int32_t FoldedWordsFor(int32_t length)
{
    return length / kUnitsPerFoldedWord + 1;
}

} // namespace

void MStringList::Sort()
{
    const int32_t count = GetCount();
    if (count < kFoldedSortMinimum) {
        QuickSort(&CompareNoCase);
        return;
    }
    // The same algorithm over comparisons of the same sign puts every text,
    // equal ones included, where comparing the texts themselves would.
    size_t words = 0;
    int32_t longest = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t length = (*this)[i].GetLength();
        words += static_cast<size_t>(FoldedWordsFor(length));
        longest = std::max(longest, length);
    }
    std::vector<uint64_t> folded(words);
    std::vector<char16_t> units(static_cast<size_t>(longest) + kUnitsPerFoldedWord);
    MArray<MFoldedSortSlot> slots;
    slots.ReservePow2(count);
    uint64_t* next = folded.data();
    for (int32_t i = 0; i < count; ++i) {
        const MString& text = (*this)[i];
        const int32_t length = text.GetLength();
        MString::FoldNoCase(text, units.data());
        // A 0 unit ends a text for the comparison as its end does.
        const int32_t end = static_cast<int32_t>(std::find(units.data(), units.data() + length, char16_t(0)) - units.data());
        std::fill_n(units.data() + end, kUnitsPerFoldedWord, char16_t(0));
        const int32_t wordCount = FoldedWordsFor(end);
        for (int32_t w = 0; w < wordCount; ++w) {
            const char16_t* four = units.data() + w * kUnitsPerFoldedWord;
            next[w] = (uint64_t(four[0]) << 48) | (uint64_t(four[1]) << 32) | (uint64_t(four[2]) << 16) | four[3];
        }
        slots.Add({next, i});
        next += wordCount;
    }
    slots.QuickSort(&CompareFoldedSlots);
    std::vector<MString> texts;
    texts.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        texts.push_back(std::move((*this)[i]));
    for (int32_t i = 0; i < count; ++i)
        (*this)[i] = std::move(texts[static_cast<size_t>(slots[i].index)]);
}
