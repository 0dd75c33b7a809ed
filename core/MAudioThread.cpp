#include "core/MAudioThread.h"

namespace {
// Constant-initialised: reading it never runs code on the audio thread.
constinit thread_local int32_t tAudioThreadDepth = 0;
}

MAudioThreadScope::MAudioThreadScope() noexcept
{
    ++tAudioThreadDepth;
}

MAudioThreadScope::~MAudioThreadScope()
{
    --tAudioThreadDepth;
}

bool MIsAudioThread() noexcept
{
    return tAudioThreadDepth > 0;
}
