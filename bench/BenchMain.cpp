// The main of the benchmarks: like the tests, they run in a home of their
// own, so that a run changes none of the user's files and measures none of
// their settings.

#include <benchmark/benchmark.h>

#include "tests/support/OwnHome.h"

int main(int argc, char** argv)
{
    own_home::Enter();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
