#pragma once
// The road between the plug-in object and an effect. The effect is created,
// attached to its host and released through its module's interface function
// (object, code, argument block; the codes are in MPluginCodes.h); once it is
// loaded, the plug-in object calls the effect's virtual operations directly.

#include <cstdint>

#include "core/MObject.h"

// The argument block of every call across the interface, in both
// directions. Exported calling convention: four entries of 16 bytes.
struct MPluginArguments {
    enum Kind : uint32_t {
        KindEmpty = 0,
        KindValue = 1, // an integer or a borrowed pointer
        KindOwned = 2, // an MObject deleted with the block
    };
    struct Entry {
        uint32_t kind;
        uint32_t padding;
        uint64_t value;
    };
    static constexpr int32_t kEntryCount = 4;

    MPluginArguments() noexcept : entries{} {}
    // Four plain values.
    MPluginArguments(uint64_t a0, uint64_t a1, uint64_t a2 = 0, uint64_t a3 = 0) noexcept;
    MPluginArguments(const MPluginArguments&) = delete;
    MPluginArguments& operator=(const MPluginArguments&) = delete;
    // Deletes every owned object, last entry first.
    ~MPluginArguments();

    void SetValue(int32_t index, uint64_t value) noexcept;
    void SetPointer(int32_t index, const void* pointer) noexcept { SetValue(index, reinterpret_cast<uintptr_t>(pointer)); }
    // Takes ownership; an owned object held there before is deleted.
    void SetOwned(int32_t index, MObject* object) noexcept;
    uint64_t Value(int32_t index) const noexcept { return entries[index].value; }
    template <typename T>
    T* Pointer(int32_t index) const noexcept
    {
        return reinterpret_cast<T*>(static_cast<uintptr_t>(entries[index].value));
    }

    Entry entries[kEntryCount];
};
static_assert(sizeof(MPluginArguments) == 64, "the argument block is an exported layout");

// The shape of the interface function and of the host callback.
using MPluginInterfaceFunction = int64_t (*)(void* object, int64_t code, MPluginArguments* arguments);

