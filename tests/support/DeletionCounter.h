#pragma once
// An object that counts its own deletions, for tests of what owns what.

#include <cstdint>

#include "core/MObject.h"

namespace test_support {

struct CountedObject : MObject {
    explicit CountedObject(int32_t* deletions) : fDeletions(deletions) {}
    ~CountedObject() override { ++*fDeletions; }
    int32_t* fDeletions;
};

}  // namespace test_support
