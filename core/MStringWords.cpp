// Splitting texts into lists and joining them, shortening names for host
// displays, and scoring how well two names match word for word.
#include "core/MCharFilter.h"
#include "core/MUnitClasses.h"
#include "core/MException.h"
#include "core/MString.h"
#include "core/MStringList.h"
#include "core/MWordUtilities.h"

#include <cstdint>

namespace {


// Adds the pieces between runs of separators; never an empty piece.
template <typename IsSeparator>
void SplitAtUnits(const MString& text, MStringList& list, IsSeparator isSeparator)
{
    const int32_t length = text.GetLength();
    int32_t position = 0;
    for (;;) {
        while (position < length && isSeparator(text.GetChar(position)))
            ++position;
        if (position >= length)
            return;
        int32_t end = position + 1;
        while (end < length && !isSeparator(text.GetChar(end)))
            ++end;
        list.Add(text.Mid(position, end - position));
        position = end;
    }
}

}  // namespace

void MString::Split(char16_t separator, MStringList& list) const
{
    SplitAtUnits(*this, list, [separator](char16_t unit) { return unit == separator; });
}

void MString::SplitAt(char16_t separator, MStringList& list) const
{
    Split(separator, list);
}

void MString::SplitWords(MStringList& list) const
{
    SplitAtUnits(*this, list, IsBlankUnit);
}

void MString::SplitByString(const MString& separator, MStringList& list) const
{
    // An empty separator is never found: the whole text is one piece.
    int32_t position = 0;
    while (position < fLength) {
        const int32_t found = Find(separator, position);
        if (found < 0) {
            list.Add(Mid(position, fLength - position));
            return;
        }
        list.Add(Mid(position, found - position));
        position = found + separator.GetLength();
    }
}

MString MString::Join(const MStringList& list)
{
    int64_t total = 0;
    for (const MString& item : list)
        total += item.GetLength();
    if (total == 0)
        return MString();
    if (total >= kWholeText)
        MThrow("Out of memory.");
    MString joined;
    joined.Reserve(static_cast<int32_t>(total) + 1);
    for (const MString& item : list)
        joined += item;
    return joined;
}

MString MString::Abbreviate(const MString& text, int32_t maximum)
{
    if (text.GetLength() <= maximum)
        return text;

    MStringList words;
    text.SplitWords(words);
    int64_t total = 0;
    int32_t longest = 0;
    for (MString& word : words) {
        const char16_t first = word.GetChar(0);
        if (first >= u'a' && first <= u'z')
            word = MString(char16_t(first - 32)) + word.Mid(1, word.GetLength() - 1);
        total += word.GetLength();
        if (word.GetLength() > longest)
            longest = word.GetLength();
    }
    if (total <= maximum)
        return Join(words);
    if (words.IsEmpty())
        return MString();

    // Every word loses the same tail: one character off the longest.
    const int32_t kept = longest - 1;
    if (kept >= 2) {
        for (MString& word : words)
            word = word.Mid(0, kept);
        return Join(words);
    }
    // Words of one or two characters cannot be cut usefully: cut the whole.
    return Join(words).Mid(0, maximum);
}

MString JoinWithDash(const MString& a, const MString& b)
{
    if (a.IsEmpty())
        return b;
    if (b.IsEmpty())
        return a;
    MString joined(a);
    joined += " - ";
    joined += b;
    return joined;
}

namespace {

// The words at ' ', reduced to letters and digits, empty ones dropped, a
// number joined to the word before it ("Band", "1" become "Band 1").
MStringList MatchWords(const MString& text)
{
    MStringList pieces;
    text.Split(u' ', pieces);
    MStringList words;
    for (MString& piece : pieces) {
        piece.Filter(MCharFilter::AlphaStrictFilter::Get());
        if (piece.IsEmpty())
            continue;
        if (!words.IsEmpty() && piece.IsAllDigits()) {
            MString& previous = words[words.GetCount() - 1];
            previous += u' ';
            previous += piece;
        } else {
            words.Add(piece);
        }
    }
    return words;
}

bool ContainsWord(const MStringList& words, const MString& word)
{
    for (const MString& candidate : words)
        if (MString::Compare(candidate, word) == 0)
            return true;
    return false;
}

}  // namespace

int32_t WordMatchScore(const MString& a, const MString& b)
{
    const MStringList wordsA = MatchWords(a);
    const MStringList wordsB = MatchWords(b);
    const int32_t countA = wordsA.GetCount();
    const int32_t countB = wordsB.GetCount();

    int32_t found = 0;
    for (const MString& word : wordsA)
        if (ContainsWord(wordsB, word))
            ++found;
    if (found == countA || found >= countB)
        return kWordMatchComplete;

    int64_t score = 0;
    for (int32_t i = 0; i < countA; ++i) {
        int32_t j = 0;
        while (j < countB) {
            if (MString::CompareNoCase(wordsB[j], wordsA[i]) != 0) {
                ++j;
                continue;
            }
            int32_t run = 1;
            while (i + run < countA && j + run < countB &&
                   MString::CompareNoCase(wordsA[i + run], wordsB[j + run]) == 0)
                ++run;
            score += int64_t(run) * run;
            j += run;
        }
    }
    // Runs are bounded by the word counts; saturate rather than wrap on
    // absurdly long texts.
    return score < kWordMatchComplete ? static_cast<int32_t>(score) : kWordMatchComplete;
}
