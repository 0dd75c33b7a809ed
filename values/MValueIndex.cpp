/*
 * Keeps the index behind fIndex, which points at either fOwnIndex or the caller's variable. Every
 * read and write goes through that pointer, so a bound variable always sees the current choice.
 * Most changes end in Clamp, which pulls the index into 0 to count-1.
 */
#include "values/MValueIndex.h"

#include "core/MCharFilter.h"
#include "values/MContent.h"

#include <cmath>

MValueIndex::MValueIndex(const MValueBinding<int32_t>& binding, int32_t count)
    : fIndex(binding.KeepsOwnStorage() ? &fOwnIndex : binding.variable), fSet(binding.hasValue), fCount(count)
{
    if (binding.KeepsOwnStorage() && binding.hasValue)
        fOwnIndex = binding.initialValue;
    int32_t index = *fIndex;
    // With a count of 0, an index of 5 becomes -1 and then 0.
    if (index > fCount - 1)
        index = fCount - 1;
    if (index < 0)
        index = 0;
    // A bound variable that is already in range is never written.
    if (index != *fIndex)
        *fIndex = index;
    fDefaultIndex = index;
    fSet = true;
}

bool MValueIndex::SetIndex(int32_t index)
{
    fSet = true;
    if (*fIndex == index)
        return false;
    *fIndex = index;
    return true;
}

int32_t MValueIndex::IndexAtNormalized(double position) const
{
    // With 5 entries, position 0.6 gives trunc(2.9) = 2, and 0.63 gives trunc(3.02) = 3.
    const double index = std::trunc((fCount - 1) * position + 0.5);
    if (!(index > -1))
        return index < 0 ? -1 : 0; // NaN reads as the first entry
    // An index above the list is capped at count; the callers' Clamp or GetEntryText deals with
    // it.
    return index > fCount ? fCount : static_cast<int32_t>(index);
}

bool MValueIndex::SetToDefault()
{
    const bool changed = SetIndex(fDefaultIndex);
    Clamp();
    return changed;
}

void MValueIndex::LoadFromXml(MXMLItem& item)
{
    MValue::LoadFromXml(item);
    Clamp();
}

const MCharFilter::Interface& MValueIndex::GetCharFilter()
{
    return MCharFilter::AllFilter::Get();
}

MString MValueIndex::FormatValue()
{
    return GetEntryText(*fIndex);
}

MContent MValueIndex::GetTextAtNormalized(double position)
{
    return MContent::FromText(GetEntryText(IndexAtNormalized(position)));
}

void MValueIndex::Clamp()
{
    if (fCount <= 0 || *fIndex < 0) {
        *fIndex = 0;
        fSet = true;
    } else if (*fIndex >= fCount) {
        *fIndex = fCount - 1;
        fSet = true;
    }
}

bool MValueIndex::Increment(int32_t direction, int32_t)
{
    // The power is ignored: a choice moves by one entry per unit of direction.
    return StepBy(direction);
}

bool MValueIndex::StepBy(int32_t count)
{
    const int32_t old = *fIndex;
    // Clamped in 64 bits first, so a far step cannot wrap round.
    int64_t target = static_cast<int64_t>(old) + count;
    // Ends at -1 or count, one past the list, and Clamp pulls the index back. For example, old 2
    // plus INT_MAX gives count, then count-1.
    target = target < -1 ? -1 : target > fCount ? fCount : target;
    *fIndex = static_cast<int32_t>(target);
    fSet = true;
    Clamp();
    return *fIndex != old;
}

double MValueIndex::GetNormalized()
{
    if (fCount < 2)
        return 0.0;
    // With 5 entries, index 3 gives 0.75.
    return static_cast<double>(*fIndex) / (fCount - 1);
}

bool MValueIndex::SetNormalized(double position)
{
    const bool changed = SetIndex(IndexAtNormalized(position));
    Clamp();
    return changed;
}

int32_t MValueIndex::GetStepCount()
{
    return fCount;
}

MContent MValueIndex::GetStepText(int32_t step)
{
    return MContent::FromText(GetEntryText(step));
}

bool MValueIndex::SetStep(int32_t step)
{
    return SetIndex(step);
}
