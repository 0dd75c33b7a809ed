#pragma once
// What the MIDI settings window's controller lists see of the plug-in's
// MIDI controller and note controller assignments: how many there are, each
// one's "Enabled" byte and the name of the parameter it drives. The plug-in
// keeps the assignments; the lists keep only indices into them.
//
// "Enabled" is written on the GUI thread and read by the audio thread
// without a lock: both sides go through the two atomic accessors below.

#include "core/MString.h"

#include <atomic>
#include <cstdint>

class MControllerAssignmentSource {
public:
    enum Kind : int32_t { kControllers = 0, kNoteControllers = 1 };

    virtual ~MControllerAssignmentSource() = default;
    virtual int32_t GetAssignmentCount(int32_t kind) = 0;
    // Null for an index outside the list.
    virtual uint8_t* GetEnabledByte(int32_t kind, int32_t index) = 0;
    // Empty for an index outside the list.
    virtual MString GetParameterName(int32_t kind, int32_t index) = 0;
};

inline uint8_t LoadEnabledByte(const uint8_t& enabled) noexcept
{
    return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(enabled)).load(std::memory_order_relaxed);
}

inline void StoreEnabledByte(uint8_t& enabled, uint8_t value) noexcept
{
    std::atomic_ref<uint8_t>(enabled).store(value, std::memory_order_relaxed);
}
