#include "core/MNameHashTable.h"

#include <algorithm>
#include <cstring>

#include "core/MString.h"
#include "platform/system/System.h"

namespace {

const char* NameText(const char* name) noexcept
{
    return name ? name : "";
}

// The hash over units (bytes of an 8-bit text widened as MString widens them,
// so both widths of a text hash alike): 'A'-'Z' lowered, the low 8 bits taken
// as a signed byte and weighted by position.
template <typename UnitAt>
uint32_t HashUnits(int32_t length, int32_t prefixLength, UnitAt unitAt) noexcept
{
    uint32_t hash = 1;
    const int32_t used = length < prefixLength ? length : prefixLength;
    for (int32_t i = 0; i < used; ++i) {
        uint32_t unit = unitAt(i);
        if (((unit - 65u) & 0xFFFFu) < 26u)
            unit += 32;
        const int32_t low = static_cast<int8_t>(static_cast<uint8_t>(unit & 0xFFu));
        hash ^= static_cast<uint32_t>((i + 5) * low);
    }
    return hash;
}

}  // namespace

MNameHashTable::MNameHashTable(const char* const* names, int32_t count, int32_t* slots, int32_t* next) noexcept
    : fNames(names), fSlot(slots), fNext(next), fPrefixLength(1), fCount(count), fBuildOnce(0), fBuilt(false)
{
}

uint32_t MNameHashTable::Hash(const MString& name) const noexcept
{
    return HashUnits(name.GetLength(), fPrefixLength, [&name](int32_t i) -> uint32_t { return name.GetChar(i); });
}

int32_t MNameHashTable::HomeSlotOfListName(int32_t index) const noexcept
{
    const char* text = NameText(fNames[index]);
    const int32_t length = static_cast<int32_t>(std::strlen(text));
    const uint32_t hash = HashUnits(length, fPrefixLength,
                                    [text](int32_t i) -> uint32_t { return MString::Widen(text[i]); });
    return static_cast<int32_t>(hash % static_cast<uint32_t>(fCount));
}

void MNameHashTable::Build() noexcept
{
    if (IsBuilt())
        return;
    // Lookups that arrive during the build wait for it to finish.
    dispatch_once_f(&fBuildOnce, this, [](void* context) {
        auto* table = static_cast<MNameHashTable*>(context);
        table->ChoosePrefixLength();
        table->Fill();
        table->PutEarliestFirst();
        table->fBuilt.store(true, std::memory_order_release);
    });
}

void MNameHashTable::ChoosePrefixLength() noexcept
{
    int32_t maxLength = 0;
    for (int32_t i = 0; i < fCount; ++i)
        maxLength = std::max(maxLength, static_cast<int32_t>(std::strlen(NameText(fNames[i]))));
    fPrefixLength = 1;
    if (maxLength < 1)
        return;
    // Longer prefixes spread the names better but cost time at every lookup:
    // take the first length whose chains hold at most two names, else the one
    // with the best balance of length and collisions. The slot array serves
    // as the per-slot name counter until Fill overwrites it.
    int64_t best = 0x7fffffff;
    int32_t bestLength = 1;
    for (int32_t length = 1; length <= maxLength; ++length) {
        fPrefixLength = length;
        std::fill_n(fSlot, fCount, 0);
        for (int32_t i = 0; i < fCount; ++i)
            ++fSlot[HomeSlotOfListName(i)];
        int64_t maxCount = 0;
        int64_t extra = 0;
        for (int32_t k = 0; k < fCount; ++k) {
            maxCount = std::max<int64_t>(maxCount, fSlot[k]);
            extra += std::max(fSlot[k] - 1, 0);
        }
        const int64_t cost = extra * maxCount;
        if (length + cost < best) {
            if (maxCount <= 2)
                return;
            best = length / 4 + cost;
            bestLength = length;
        }
    }
    fPrefixLength = bestLength;
}

void MNameHashTable::Fill() noexcept
{
    constexpr int32_t kFree = -1;
    std::fill_n(fSlot, fCount, kFree);
    std::fill_n(fNext, fCount, fCount);
    // Each name whose home slot is still free takes it, in list order.
    for (int32_t i = 0; i < fCount; ++i) {
        const int32_t home = HomeSlotOfListName(i);
        if (fSlot[home] == kFree)
            fSlot[home] = i;
    }
    // The others take the remaining slots in order, each linked directly
    // behind its home slot.
    int32_t position = 0;
    for (int32_t i = 0; i < fCount; ++i) {
        const int32_t home = HomeSlotOfListName(i);
        if (fSlot[home] == i)
            continue;
        while (fSlot[position] != kFree)
            ++position;
        fSlot[position] = i;
        fNext[position] = fNext[home];
        fNext[home] = position;
        ++position;
    }
}

// Names that differ only in case share a chain, but the linking puts later
// names ahead of earlier ones; reorder such names within their chain so that
// the earliest of them is met first. Lists without such names are unchanged.
void MNameHashTable::PutEarliestFirst() noexcept
{
    for (int32_t head = 0; head < fCount; ++head) {
        if (HomeSlotOfListName(fSlot[head]) != head)
            continue;  // not the start of a chain
        for (int32_t p = head; p != fCount; p = fNext[p]) {
            for (int32_t q = fNext[p]; q != fCount; q = fNext[q]) {
                if (fSlot[q] < fSlot[p] &&
                    MString::CompareNoCase(NameText(fNames[fSlot[p]]), NameText(fNames[fSlot[q]])) == 0)
                    std::swap(fSlot[p], fSlot[q]);
            }
        }
    }
}

int32_t MNameHashTable::Find(const MString& name) noexcept
{
    Build();
    int32_t slot = static_cast<int32_t>(Hash(name) % static_cast<uint32_t>(fCount));
    do {
        const int32_t index = fSlot[slot];
        if (MString::CompareNoCase(name, NameText(fNames[index])) == 0)
            return index;
        slot = fNext[slot];
    } while (slot != fCount);
    return -1;
}

int32_t EnumFromName(MNameHashTable& table, const MString& name, int32_t defaultIndex) noexcept
{
    if (name.IsEmpty())
        return defaultIndex;
    const int32_t index = table.Find(name);
    return index < 0 ? defaultIndex : index;
}
