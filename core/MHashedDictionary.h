#pragma once

#include <cstdint>
#include <type_traits>

#include "core/MSortedArray.h"
#include "core/MTagSet.h"

// A string-keyed dictionary: B buckets chosen by MString::Hash of the key,
// each a sorted array of {key, value} records ordered by CompareNoCase, so a
// lookup is one hash and a binary search within a short bucket. The owner
// serialises access. An attached tag travels with the dictionary and is
// released with it.
template <typename Value>
struct MKeyValueRecord {
    MString key;
    Value value;
};

template <int32_t B, typename Value = int64_t>
class MHashedDictionary {
    static_assert(B > 0 && (B & (B - 1)) == 0, "the bucket count is a power of two");
    static_assert(std::is_trivially_copyable_v<Value> && sizeof(Value) <= 8, "values are 64-bit words");

public:
    using Record = MKeyValueRecord<Value>;
    static constexpr int32_t kBucketCount = B;

    MHashedDictionary() noexcept = default;
    ~MHashedDictionary()
    {
        Clear();
        fAttached.Release();
    }
    MHashedDictionary(const MHashedDictionary&) = delete;
    MHashedDictionary& operator=(const MHashedDictionary&) = delete;

    static int32_t BucketOf(const MString& key) noexcept { return key.Hash() & (B - 1); }

    // Adds a record; an equal key already present stays, the new record goes
    // before it.
    void Insert(const MString& key, Value value)
    {
        fBuckets[BucketOf(key)].InsertSorted(Record{key, value}, MNoCaseOrder{});
        ++fCount;
    }
    // The value stored under key (ignoring case), or null.
    const Value* Find(const MString& key) const
    {
        const MArray<Record>& bucket = fBuckets[BucketOf(key)];
        const int32_t index = bucket.FindSorted(0, bucket.GetCount() - 1, key, MNoCaseOrder{});
        return index < 0 ? nullptr : &bucket[index].value;
    }
    int32_t GetCount() const noexcept { return fCount; }
    // Releases every key and every bucket's storage.
    void Clear() noexcept
    {
        for (MArray<Record>& bucket : fBuckets)
            bucket.Clear(false, true);
        fCount = 0;
    }
    const MArray<Record>& GetBucket(int32_t index) const noexcept { return fBuckets[index]; }
    MTagBase<0>& GetAttachedValue() noexcept { return fAttached; }

private:
    MArray<Record> fBuckets[B];
    int32_t fCount = 0;
    MTagBase<0> fAttached;
};
