/*
 * Counts the audio-thread scopes open on each thread: a scope adds one when built and removes one
 * when destroyed.
 */
#include "core/MAudioThread.h"

constinit thread_local int32_t MAudioThreadDetail::tDepth = 0;

MAudioThreadScope::MAudioThreadScope() noexcept
{
    ++MAudioThreadDetail::tDepth;
}

MAudioThreadScope::~MAudioThreadScope()
{
    --MAudioThreadDetail::tDepth;
}
