// MD5 and RIPEMD-160 of 1 MB through the hash streams against OpenSSL's
// libcrypto (EVP_Digest) on the same bytes. The streams get the data in
// 4096-byte writes, as a copy from a file would give it.

#include "io/MHashStream.h"
#include "io/MMemoryStream.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <algorithm>
#include <string>

namespace {

// Builds 1 MiB (1 << 20 bytes) once, on the first call, through a function-local static, so every
// digest benchmark hashes the same bytes and the building stays out of the timed loops.
const std::string& Data()
{
    static const std::string bytes = [] {
        std::string data(1 << 20, '\0');
        uint32_t x = 1;
        for (char& byte : data) {
            // Each byte takes bits 16 to 23 of a fixed-seed 32-bit recurrence, so the content is
            // the same on every run; unsigned wraparound is well defined.
            x = x * 1103515245u + 12345u;
            byte = char(x >> 16);
        }
        return data;
    }();
    return bytes;
}

// Hash must offer Reset, Write, Finish and WriteDigest; one object serves every iteration, so
// Reset comes first each time.
template <class Hash>
void StreamDigest(benchmark::State& state)
{
    const std::string& data = Data();
    Hash hash;
    for (auto _ : state) {
        hash.Reset();
        // With 1 MiB the loop makes 256 writes of 4096 bytes; the min only shortens a last partial
        // write if the size stops being a multiple of 4096.
        for (size_t at = 0; at < data.size(); at += 4096)
            hash.Write(data.data() + at, int32_t(std::min<size_t>(4096, data.size() - at)));
        hash.Finish();
        // Writing the digest out gives each iteration an observed result, so the finishing work
        // cannot be dropped.
        MMemoryStream digest;
        hash.WriteDigest(digest);
        benchmark::DoNotOptimize(digest.GetBytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void OpenSSLDigest(benchmark::State& state, const EVP_MD* type)
{
    const std::string& data = Data();
    // A null EVP_MD marks the run skipped with a message instead of passing null to EVP_Digest.
    if (!type) {
        state.SkipWithError("digest not available in libcrypto");
        return;
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    for (auto _ : state) {
        // One call hashes the whole buffer at once, unlike the stream side's 4096-byte writes;
        // size receives the digest length.
        EVP_Digest(data.data(), data.size(), digest, &size, type, nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void StreamMD5(benchmark::State& state) { StreamDigest<MMD5Stream>(state); }
void OpenSSLMD5(benchmark::State& state) { OpenSSLDigest(state, EVP_md5()); }
void StreamRIPEMD160(benchmark::State& state) { StreamDigest<MRIPEMDStream>(state); }
void OpenSSLRIPEMD160(benchmark::State& state) { OpenSSLDigest(state, EVP_ripemd160()); }

BENCHMARK(StreamMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSSLMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(StreamRIPEMD160)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenSSLRIPEMD160)->Unit(benchmark::kMillisecond);

} // namespace
