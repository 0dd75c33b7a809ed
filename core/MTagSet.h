#pragma once

#include <cstdint>

#include "core/MException.h"
#include "core/MObject.h"

// A tagged value: a kind, then a 64-bit integer or an object pointer. Kind 0
// is empty; kind 2 means the value is an object that the tag owns and deletes
// on release (and at its own destruction). Other kinds belong to the owner.
template <int32_t Variant = 0>
class MTagBase {
public:
    enum Kind : int32_t {
        kEmpty = 0,
        kValue = 1,
        kOwnedObject = 2,
    };

    MTagBase() noexcept = default;
    ~MTagBase() { Release(); }
    MTagBase(const MTagBase&) = delete;
    MTagBase& operator=(const MTagBase&) = delete;

    int32_t GetKind() const noexcept { return fKind; }
    int64_t GetValue() const noexcept { return fValue; }
    MObject* GetObject() const noexcept { return fObject; }

    // Releases what the tag held, then stores the value with the kind given.
    void SetValue(int64_t value, int32_t kind = kValue)
    {
        Release();
        fKind = kind;
        fValue = value;
    }
    // Releases what the tag held, then stores the object: owned (kind 2) or
    // only pointed to (kind 1).
    void SetObject(MObject* object, bool owned)
    {
        Release();
        fKind = owned ? kOwnedObject : kValue;
        fObject = object;
    }
    // An owned object is deleted through its virtual destructor; the kind
    // becomes 0. The tag is empty before that destructor runs.
    void Release()
    {
        MObject* owned = fKind == kOwnedObject ? fObject : nullptr;
        fKind = kEmpty;
        fValue = 0;
        delete owned;
    }

private:
    int32_t fKind = kEmpty;
    union {
        int64_t fValue = 0;
        MObject* fObject;
    };
};

// N tag items, each an unsigned 32-bit id and a tag; the id 0xFFFFFFFF marks a
// free item. The set's owner decides how items are found and filled;
// destroying the set releases every item in order.
template <int32_t N>
class MTagSet {
    static_assert(N > 0, "a tag set has items");

public:
    static constexpr uint32_t kFreeId = 0xFFFFFFFFu;

    struct Item {
        uint32_t id = kFreeId;
        MTagBase<0> tag;

        // The id becomes free and the tag is released.
        void Release()
        {
            id = kFreeId;
            tag.Release();
        }
        bool IsFree() const noexcept { return id == kFreeId; }
    };

    MTagSet() noexcept = default;
    ~MTagSet() { ReleaseAll(); }
    MTagSet(const MTagSet&) = delete;
    MTagSet& operator=(const MTagSet&) = delete;

    static constexpr int32_t GetCount() noexcept { return N; }
    // Throws "Index out of range." outside 0 .. N - 1.
    Item& GetItem(int32_t index)
    {
        MCheckIndex(index, N);
        return fItems[index];
    }
    const Item& GetItem(int32_t index) const
    {
        MCheckIndex(index, N);
        return fItems[index];
    }
    // The first item with the id, or -1.
    int32_t Find(uint32_t id) const noexcept
    {
        for (int32_t i = 0; i < N; ++i)
            if (fItems[i].id == id)
                return i;
        return -1;
    }
    // The first free item, or -1.
    int32_t FindFree() const noexcept { return Find(kFreeId); }

    // Attachments (records hung on an owner under a 32-bit tag): a tag is in
    // one item at most. Storing walks from item tag mod N, wrapping, and
    // takes the tag's own item, else the first free one met. False when
    // every item is taken by other tags; an owned object is then deleted,
    // as the set would have done.
    bool Attach(uint32_t id, MObject* object, bool owned)
    {
        const int32_t index = FindSlot(id);
        if (index < 0) {
            if (owned)
                delete object;
            return false;
        }
        fItems[index].tag.SetObject(object, owned);
        fItems[index].id = id;
        return true;
    }
    bool AttachValue(uint32_t id, int64_t value)
    {
        const int32_t index = FindSlot(id);
        if (index < 0)
            return false;
        fItems[index].tag.SetValue(value);
        fItems[index].id = id;
        return true;
    }
    // The object or value under the tag; null or missing when absent.
    MObject* GetAttached(uint32_t id) const noexcept
    {
        const int32_t index = Find(id);
        return index >= 0 ? fItems[index].tag.GetObject() : nullptr;
    }
    int64_t GetAttachedValue(uint32_t id, int64_t missing) const noexcept
    {
        const int32_t index = Find(id);
        return index >= 0 ? fItems[index].tag.GetValue() : missing;
    }
    // The tag's item becomes free; an owned object is deleted.
    void Detach(uint32_t id)
    {
        const int32_t index = Find(id);
        if (index >= 0)
            fItems[index].Release();
    }
    void ReleaseAll()
    {
        for (Item& item : fItems)
            item.Release();
    }

private:
    int32_t FindSlot(uint32_t id) const noexcept
    {
        if (id == kFreeId)
            return -1;
        int32_t slot = -1;
        for (int32_t step = 0; step < N; ++step) {
            const int32_t index = static_cast<int32_t>((id + uint32_t(step)) % uint32_t(N));
            if (fItems[index].id == id)
                return index;
            if (slot < 0 && fItems[index].IsFree())
                slot = index;
        }
        return slot;
    }

    Item fItems[N];
};
