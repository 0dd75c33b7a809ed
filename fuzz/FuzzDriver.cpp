// libFuzzer's entry points for the one fuzzing executable: the target is the
// name the executable was started under (the link "fuzz_<target>"), or the
// environment's KESTRUNE_FUZZ_TARGET. The process runs in a home of its own.

#include "fuzz/FuzzDriver.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tests/support/OwnHome.h"

namespace {

const KestruneFuzzTarget* gTarget = nullptr;

const KestruneFuzzTarget* FindTarget(const char* name)
{
    for (const KestruneFuzzTarget* t = kKestruneFuzzTargets; t->name != nullptr; ++t)
        if (std::strcmp(t->name, name) == 0)
            return t;
    return nullptr;
}

[[noreturn]] void RefuseTarget(const char* name)
{
    std::fprintf(stderr, "No fuzz target \"%s\". Start one through its link, or set KESTRUNE_FUZZ_TARGET to one of:\n",
                 name);
    for (const KestruneFuzzTarget* t = kKestruneFuzzTargets; t->name != nullptr; ++t)
        std::fprintf(stderr, "  %s\n", t->name);
    std::exit(2);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // Every target reads and writes settings in a home of the process's own.
    own_home::Enter();
    const char* name = std::getenv("KESTRUNE_FUZZ_TARGET");
    if (name == nullptr || *name == 0) {
        const char* path = (*argv)[0];
        const char* slash = std::strrchr(path, '/');
        name = slash ? slash + 1 : path;
    }
    gTarget = FindTarget(name);
    if (gTarget == nullptr)
        RefuseTarget(name);
    return gTarget->initialize ? gTarget->initialize(argc, argv) : 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return gTarget->run(data, size);
}
