#pragma once
// The styles the product's libraries carry inside themselves: the resource
// blob the style generator writes, assembled into the library's read-only
// section ".kestrune_resources" and registered as the module's embedded
// resources when the library is loaded, so a library copied alone finds its
// styles.

#include <cstdint>

struct MEmbeddedBytes {
    const void* bytes;
    int32_t size;
};

// The embedded blob, as registered.
MEmbeddedBytes MGetEmbeddedStyles() noexcept;
