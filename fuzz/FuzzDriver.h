// The fuzz targets of the one fuzzing executable, ended by a null name.

#pragma once

#include <cstddef>
#include <cstdint>

struct KestruneFuzzTarget {
    const char* name;
    int (*run)(const uint8_t* data, size_t size);
    int (*initialize)(int* argc, char*** argv);  // null when the target has none
};

extern const KestruneFuzzTarget kKestruneFuzzTargets[];
