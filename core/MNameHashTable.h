#pragma once

#include <atomic>
#include <cstdint>

class MString;

// Turns a name into its index in a fixed list of names, ignoring case. Every
// enumeration read from XML, settings or a GUI description owns one list and
// one static table over it; the table is built at the first lookup and only
// read afterwards, from any thread.
//
// The table has exactly one slot per name: each slot holds the index of one
// name and the slot that follows it in its chain (the count ends a chain). A
// name's home slot is its hash modulo the count; the hash reads only the first
// prefix-length characters, a length chosen at the build to keep chains short.
class MNameHashTable {
public:
    // names: count zero-terminated texts that outlive the table; slots and
    // next: count integers each, kept by the caller (MNameHashTableT holds
    // them).
    MNameHashTable(const char* const* names, int32_t count, int32_t* slots, int32_t* next) noexcept;
    MNameHashTable(const MNameHashTable&) = delete;
    MNameHashTable& operator=(const MNameHashTable&) = delete;

    // Hash of the first prefix-length characters of a name, 'A'-'Z' folded.
    uint32_t Hash(const MString& name) const noexcept;
    // Chooses the prefix length and fills the slots; runs once, however many
    // threads ask. Find calls it.
    void Build() noexcept;
    // The index of the name in the list (compared with CompareNoCase over the
    // whole texts), or -1. Of names that differ only in case the earliest in
    // the list is found.
    int32_t Find(const MString& name) noexcept;

    int32_t GetCount() const noexcept { return fCount; }
    const char* GetName(int32_t index) const noexcept { return fNames[index]; }
    bool IsBuilt() const noexcept { return fBuilt.load(std::memory_order_acquire); }
    // The table's contents, for inspection once built.
    int32_t GetPrefixLength() const noexcept { return fPrefixLength; }
    int32_t GetSlot(int32_t slot) const noexcept { return fSlot[slot]; }
    int32_t GetNext(int32_t slot) const noexcept { return fNext[slot]; }

private:
    int32_t HomeSlotOfListName(int32_t index) const noexcept;
    void Fill() noexcept;
    void ChoosePrefixLength() noexcept;
    void PutEarliestFirst() noexcept;

    const char* const* fNames;
    int32_t* fSlot;
    int32_t* fNext;
    int32_t fPrefixLength;
    int32_t fCount;
    long fBuildOnce;  // the once-only guard of the build (dispatch_once_t)
    std::atomic<bool> fBuilt;
};

// A table with its own slots for a list of N names:
//     static const char* const kNames[] = {"Idle", ..., "Critical"};
//     static MNameHashTableT<7> table(kNames);
template <int32_t N>
class MNameHashTableT : public MNameHashTable {
    static_assert(N > 0, "a name list has names");

public:
    explicit MNameHashTableT(const char* const (&names)[N]) noexcept
        : MNameHashTable(names, N, fSlotStorage, fNextStorage)
    {
    }

private:
    int32_t fSlotStorage[N] = {};
    int32_t fNextStorage[N] = {};
};

// The index of the name in the table's list; defaultIndex for an empty name
// (the table is not even built then) or a name that is not in the list.
int32_t EnumFromName(MNameHashTable& table, const MString& name, int32_t defaultIndex) noexcept;
