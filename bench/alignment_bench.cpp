// The alignment group step at 48 kHz (N = 262144) for 2, 8 and 16 tracks,
// beside the same number of forward and inverse real FFTs of that size called
// directly through FFTW (the step's floor), with plans estimated and with
// plans chosen by measurement (the best FFTW does on this machine). The step
// runs once its measured plans are in use, as after the first analysis in a
// host; the reference's measuring then finds FFTW's wisdom of the same plans.
#include "product/MTrackAlignmentTrack.h"

#include "platform/ipp/IppFFT.h"

#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <chrono>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kRate = 48000.0;

struct Recordings {
    std::vector<std::unique_ptr<MTrackAlignmentTrack>> tracks;
    std::vector<std::vector<float>> saved;
};

Recordings MakeRecordings(int32_t count)
{
    Recordings r;
    std::mt19937 generator(5);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    for (int32_t i = 0; i < count; ++i) {
        auto track = std::make_unique<MTrackAlignmentTrack>();
        track->InitTrack(1, kRate);
        // As "Analyse" arms it: the work first, outside the lock.
        track->PrepareAnalysis();
        MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
        MTrackAlignmentTrack::MRecordingRoom room = track->MakeRecordingRoom();
        track->AllocateRecordingBuffers(room, global);
        MTrackAlignmentTrack::MStepState& step = track->fStep.Get(global);
        for (size_t s = 0; s < step.recording[0].size() / 2; ++s)
            step.recording[0][s] = normal(generator);
        step.maximumDelay = 480;
        r.saved.push_back(step.recording[0]);
        r.tracks.push_back(std::move(track));
    }
    r.tracks[0]->fMainTrack = true;
    int32_t order = 0;
    while ((int32_t(1) << order) < MTrackAlignmentTrack::GetRecordingSize(kRate))
        ++order;
    while (!ippsFFTHasMeasured_R_32f(order))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return r;
}

// The step leaves the recordings as they are, so each iteration only
// completes them again; with `rewrite` the recordings are written anew
// before each step as the members' blocks write them, which leaves the
// caches cold for the step (the reference's arrays stay warm).
void RunGroupStep(benchmark::State& state, bool rewrite)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    Recordings r = MakeRecordings(count);
    std::vector<MTrackAlignmentTrack*> members;
    for (auto& track : r.tracks)
        members.push_back(track.get());
    // The benchmark thread stands in for the registry, which runs the step under the global lock.
    MLockGuard global(MTrackAlignmentTrack::GetGlobalLock());
    for (auto _ : state) {
        state.PauseTiming();
        for (int32_t i = 0; i < count; ++i) {
            MTrackAlignmentTrack::MStepState& step = r.tracks[i]->fStep.Get(global);
            if (rewrite)
                step.recording[0] = r.saved[i];
            // As a group step chose the start and every member recorded from it.
            r.tracks[i]->fRecordingStart = 0;
            step.recordingFill = static_cast<int32_t>(r.saved[i].size() / 2);
            r.tracks[i]->fStartMark = 0;
        }
        state.ResumeTiming();
        r.tracks[0]->ProcessGroup(members.data(), count, global);
    }
    benchmark::DoNotOptimize(r.tracks[1]->fRequestedDelay.load());
    if (!r.tracks[0]->IsAnalysisDone())
        state.SkipWithError("the step did not evaluate the recordings");
}
void BM_AlignmentGroupStep(benchmark::State& state)
{
    RunGroupStep(state, false);
}
BENCHMARK(BM_AlignmentGroupStep)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_AlignmentGroupStepFreshRecordings(benchmark::State& state)
{
    RunGroupStep(state, true);
}
BENCHMARK(BM_AlignmentGroupStepFreshRecordings)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

// One forward transform per track and one inverse per track but the reference.
void RunFFTWSameTransforms(benchmark::State& state, unsigned planner)
{
    const int32_t count = static_cast<int32_t>(state.range(0));
    const int n = 262144;
    float* real = fftwf_alloc_real(n);
    fftwf_complex* spectrum = fftwf_alloc_complex(n / 2 + 1);
    // Measuring overwrites the arrays: plan first, fill after.
    fftwf_plan forward = fftwf_plan_dft_r2c_1d(n, real, spectrum, planner);
    fftwf_plan inverse = fftwf_plan_dft_c2r_1d(n, spectrum, real, planner);
    std::mt19937 generator(5);
    std::normal_distribution<float> normal(0.0f, 0.3f);
    for (int i = 0; i < n; ++i)
        real[i] = normal(generator);
    for (auto _ : state) {
        for (int32_t i = 0; i < count; ++i)
            fftwf_execute(forward);
        for (int32_t i = 1; i < count; ++i)
            fftwf_execute(inverse);
        benchmark::DoNotOptimize(real[0]);
    }
    fftwf_destroy_plan(forward);
    fftwf_destroy_plan(inverse);
    fftwf_free(spectrum);
    fftwf_free(real);
}
void BM_FFTWSameTransforms(benchmark::State& state)
{
    RunFFTWSameTransforms(state, FFTW_ESTIMATE);
}
BENCHMARK(BM_FFTWSameTransforms)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

void BM_FFTWSameTransformsMeasured(benchmark::State& state)
{
    RunFFTWSameTransforms(state, FFTW_MEASURE);
}
BENCHMARK(BM_FFTWSameTransformsMeasured)->Arg(2)->Arg(8)->Arg(16)->Unit(benchmark::kMillisecond);

}  // namespace
