#pragma once
// A scenario in a process of its own (a death test's child, as a host
// loads a library once per process): its failures go to the standard
// error, and the exit code is 0 only without any.

#include <cstdio>
#include <cstdlib>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

[[noreturn]] inline void RunAloneAndExit(void (*scenario)())
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter collected(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        scenario();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i)
        if (const ::testing::TestPartResult& result = results.GetTestPartResult(i); result.failed()) {
            ++failures;
            std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                         result.message());
        }
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}
