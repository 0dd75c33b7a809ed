#pragma once
// A handle over a shared, counted data record. Copies share the record; the
// last handle to let go deletes it. Counts are plain integers: a record and
// all handles to it belong to one thread at a time.

#include "core/MObject.h"

#include <cstdint>
#include <memory>

// T is a record type whose first member is `std::int32_t referenceCount`, set
// to 1 by T's constructor. T's destructor releases what the record owns.
// MakeUnshared additionally needs `void T::CopyFrom(const T&)`.
template <class T>
class MRefCountedObject : public MObject {
public:
    MRefCountedObject() = default;
    // Adopts a record the caller holds one reference to (a new record has 1).
    explicit MRefCountedObject(T* record) : data(record) {}
    MRefCountedObject(const MRefCountedObject& other) : data(other.data) { AddReference(); }
    MRefCountedObject(MRefCountedObject&& other) noexcept : data(other.data) { other.data = nullptr; }
    ~MRefCountedObject() override { Release(); }

    MRefCountedObject& operator=(const MRefCountedObject& other)
    {
        if (data != other.data) {
            T* old = data;
            data = other.data;
            AddReference();
            Release(old);
        }
        return *this;
    }
    MRefCountedObject& operator=(MRefCountedObject&& other) noexcept
    {
        if (this != &other) {
            T* old = data;
            data = other.data;
            other.data = nullptr;
            Release(old);
        }
        return *this;
    }

    T* GetData() const { return data; }
    std::int32_t GetReferenceCount() const { return data ? data->referenceCount : 0; }
    bool IsShared() const { return data && data->referenceCount > 1; }

    // Drops this handle's reference and adopts the given record (may be null).
    void Reset(T* record = nullptr)
    {
        T* old = data;
        data = record;
        Release(old);
    }

    // Copy on write: before a handle changes its record, a shared record is
    // replaced by a private copy with count 1.
    T* MakeUnshared()
    {
        if (data && data->referenceCount > 1) {
            auto copy = std::make_unique<T>();
            copy->CopyFrom(*data);
            --data->referenceCount;
            data = copy.release();
        }
        return data;
    }

protected:
    T* data = nullptr;

private:
    void AddReference()
    {
        if (data)
            ++data->referenceCount;
    }
    static void Release(T* record)
    {
        if (record && --record->referenceCount <= 0)
            Destroy(record);
    }
    // Kept out of line: the last release is rare, and an inlined delete makes
    // the compiler warn about every later use of a handle it cannot follow.
    [[gnu::noinline]] static void Destroy(T* record) { delete record; }
    void Release() { Release(data); data = nullptr; }
};
