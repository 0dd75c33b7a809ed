#pragma once

#include "core/MArray.h"

#include <memory>

// The list classes over the one storage of MArray. They differ only in what
// an element is, and so in what removing and clearing do to it:
//   MPointerList<T>            pointers, not owned: nothing is deleted
//   MList<T, MItemType::Owned> pointers, owned: deleted unless kept
//   MStaticList<T>             values stored in place
//   MStaticListWithRelease<T>  values stored in place, released on removal
// (MStringList, the list of MString values, is in core/MStringList.h.)
// Owners release a list by clearing it with keep false and freeStorage true;
// the destructors do the same.

namespace MItemType {
enum Enum : int32_t {
    NotOwned = 0,
    Owned = 2,  // the list deletes its items
};
}  // namespace MItemType

// Pointers that the list never deletes.
template <typename T>
class MPointerList : public MArray<T*> {
public:
    // Throws "Index out of range." outside the list; nothing is deleted
    // (keep has no effect).
    void RemovePointerAt(int32_t index, bool keep, bool shrink) { this->RemoveAt(index, keep, shrink); }
    void MoveArrayItem(int32_t from, int32_t to) noexcept { this->MoveItem(from, to); }
};

// Values stored in place; removal and clearing destroy them unless kept.
template <typename T>
using MStaticList = MArray<T>;
template <typename T>
using MStaticListWithRelease = MArray<T>;

// Pointers to items; with MItemType::Owned the list owns them: removal and
// clearing delete an item unless kept, copying the list copies the items.
// Null slots are allowed and skipped.
template <typename T, MItemType::Enum Kind = MItemType::Owned>
class MList : private MArray<T*> {
    using Base = MArray<T*>;

public:
    static constexpr bool kOwnsItems = Kind == MItemType::Owned;

    using Base::GetCount;
    using Base::GetCapacity;
    using Base::IsEmpty;
    using Base::IsValidIndex;
    using Base::CheckIndex;
    using Base::GetData;
    using Base::operator[];
    using Base::begin;
    using Base::end;
    // With an owning list, Add and InsertAt hand the item to the list.
    using Base::Add;
    using Base::InsertAt;
    using Base::MoveItem;
    using Base::ReservePow2;
    using Base::ResizePow2;
    using Base::QuickSort;
    using Base::BubbleSort;
    using Base::InsertSorted;
    using Base::FindSorted;

    MList() noexcept = default;
    // Copies every item (the item's copy constructor); when a copy throws,
    // the copies made so far are deleted and the exception passes on.
    MList(const MList& other) : Base() { AppendCopies(other); }
    MList(MList&& other) noexcept : Base(std::move(other)) {}
    MList& operator=(const MList& other) { return Assign(other); }
    MList& operator=(MList&& other) noexcept
    {
        if (this != &other) {
            ClearPointerArray(false, true);
            this->SwapFields(other);
        }
        return *this;
    }
    ~MList() { ClearPointerArray(false, true); }

    // Throws "Index out of range." outside the list and changes nothing;
    // otherwise deletes the item unless keep is true, the later items move
    // down and, with shrink, the capacity is fitted.
    void RemoveAt(int32_t index, bool keep, bool shrink)
    {
        this->CheckIndex(index);
        if (!keep)
            DeleteItem(index);
        Base::RemoveAt(index, true, shrink);
    }

    // Visits every item in index order: deletes it unless keep is true and
    // sets the slot to null. The count becomes 0; with freeStorage the block
    // is freed and the capacity becomes 0.
    void ClearPointerArray(bool keep, bool freeStorage) noexcept
    {
        for (int32_t i = 0; i < this->fCount; ++i) {
            if (!keep)
                DeleteItem(i);
            (*this)[i] = nullptr;
        }
        Base::Clear(true, freeStorage);
    }

    // Replaces the items by copies of the source's; on failure this list is
    // left empty with no storage and the exception passes on.
    MList& Assign(const MList& source)
    {
        if (this != &source) {
            ClearPointerArray(false, true);
            AppendCopies(source);
        }
        return *this;
    }

    // An owning list takes the item only once it holds it: when the list
    // cannot grow, the item is deleted and the exception passes on.
    int32_t Add(std::unique_ptr<T> item)
        requires kOwnsItems
    {
        const int32_t index = Base::Add(item.get());
        item.release();
        return index;
    }
    template <typename Compare>
    int32_t InsertSorted(std::unique_ptr<T> item, Compare compare)
        requires kOwnsItems
    {
        const int32_t index = Base::InsertSorted(item.get(), compare);
        item.release();
        return index;
    }

    // Moves every item of source (with its ownership) to the end of this list.
    void MoveAllFrom(MList& source) { Base::MoveAllFrom(source); }

private:
    void DeleteItem(int32_t index) noexcept
    {
        if constexpr (kOwnsItems) {
            delete (*this)[index];
            (*this)[index] = nullptr;
        }
    }

    void AppendCopies(const MList& source)
    {
        // The list is empty here; reserving first means no Add below can fail
        // and lose a new copy.
        this->ReservePow2(source.GetCount());
        if constexpr (!kOwnsItems) {
            for (T* item : source)
                Add(item);
        } else {
            try {
                for (const T* item : source)
                    Add(item ? new T(*item) : nullptr);
            } catch (...) {
                ClearPointerArray(false, true);
                throw;
            }
        }
    }
};
