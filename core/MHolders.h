#pragma once

#include <climits>
#include <cstdint>
#include <type_traits>

#include "core/MException.h"

// Small holders that classes embed as plain members.

// One pointer that is not owned; null means none.
template <typename T>
class MPtr {
public:
    MPtr() noexcept = default;
    MPtr(T* pointer) noexcept : fPointer(pointer) {}
    MPtr& operator=(T* pointer) noexcept
    {
        fPointer = pointer;
        return *this;
    }

    T* Get() const noexcept { return fPointer; }
    void Set(T* pointer) noexcept { fPointer = pointer; }
    T* operator->() const noexcept { return fPointer; }
    T& operator*() const noexcept { return *fPointer; }
    explicit operator bool() const noexcept { return fPointer != nullptr; }

private:
    T* fPointer = nullptr;
};

// One pointer that the holder owns: it is deleted when the holder is destroyed
// or given another pointer, and the holder is null afterwards.
template <typename T>
class MPtrAutoRelease {
public:
    MPtrAutoRelease() noexcept = default;
    explicit MPtrAutoRelease(T* pointer) noexcept : fPointer(pointer) {}
    ~MPtrAutoRelease() { Release(); }
    MPtrAutoRelease(const MPtrAutoRelease&) = delete;
    MPtrAutoRelease& operator=(const MPtrAutoRelease&) = delete;

    T* Get() const noexcept { return fPointer; }
    T* operator->() const noexcept { return fPointer; }
    T& operator*() const noexcept { return *fPointer; }
    explicit operator bool() const noexcept { return fPointer != nullptr; }

    // Takes pointer over and deletes the one held before (unless the same).
    void Set(T* pointer)
    {
        if (pointer == fPointer)
            return;
        T* old = fPointer;
        fPointer = pointer;
        delete old;
    }
    // Deletes the object held, if any; the holder is null before the object's
    // destructor runs.
    void Release()
    {
        T* old = fPointer;
        fPointer = nullptr;
        delete old;
    }
    // Hands the object back to the caller without deleting it.
    T* Detach() noexcept
    {
        T* old = fPointer;
        fPointer = nullptr;
        return old;
    }

private:
    T* fPointer = nullptr;
};

// Flags stored as bits of WordCount words: flag i is bit i % bits of word
// i / bits, lowest bit first. A flag number outside the set throws "Index out
// of range.".
template <typename Word, int32_t WordCount>
class MBitSetT {
    static_assert(std::is_unsigned_v<Word> && WordCount > 0, "flags live in unsigned words");

public:
    static constexpr int32_t kBitsPerWord = static_cast<int32_t>(sizeof(Word) * CHAR_BIT);
    static constexpr int32_t kFlagCount = WordCount * kBitsPerWord;

    bool Contains(int32_t flag) const
    {
        CheckFlag(flag);
        return (fWords[flag / kBitsPerWord] & Bit(flag)) != 0;
    }
    void Include(int32_t flag)
    {
        CheckFlag(flag);
        fWords[flag / kBitsPerWord] |= Bit(flag);
    }
    void Exclude(int32_t flag)
    {
        CheckFlag(flag);
        fWords[flag / kBitsPerWord] &= static_cast<Word>(~Bit(flag));
    }
    void Set(int32_t flag, bool on)
    {
        if (on)
            Include(flag);
        else
            Exclude(flag);
    }
    void Clear() noexcept
    {
        for (Word& word : fWords)
            word = 0;
    }
    bool IsEmpty() const noexcept
    {
        for (Word word : fWords)
            if (word != 0)
                return false;
        return true;
    }
    bool operator==(const MBitSetT& other) const noexcept
    {
        for (int32_t i = 0; i < WordCount; ++i)
            if (fWords[i] != other.fWords[i])
                return false;
        return true;
    }

protected:
    static void CheckFlag(int32_t flag)
    {
        if (flag < 0 || flag >= kFlagCount)
            MThrowUntranslated("Index out of range.");
    }
    static Word Bit(int32_t flag) noexcept { return static_cast<Word>(Word{1} << (flag % kBitsPerWord)); }

    Word fWords[WordCount] = {};
};

// A set of flags stored in one value of T (MSet<char>: one byte).
template <typename T>
class MSet : public MBitSetT<std::make_unsigned_t<T>, 1> {
    using Bits = std::make_unsigned_t<T>;

public:
    MSet() noexcept = default;
    explicit MSet(T value) noexcept { this->fWords[0] = static_cast<Bits>(value); }

    T GetValue() const noexcept { return static_cast<T>(this->fWords[0]); }
    void SetValue(T value) noexcept { this->fWords[0] = static_cast<Bits>(value); }
};

// A set of N flags stored in N / 8 bytes (MFlagSet<128>: 16 bytes), all clear
// at construction.
template <int32_t N>
class MFlagSet : public MBitSetT<uint8_t, N / 8> {
    static_assert(N > 0 && N % 8 == 0, "a flag set fills whole bytes");
};
