// The code-page index and a code page's reverse map are built on first use;
// threads that get there together must see one build and the same result.
#include "core/MEncoding.h"
#include "tests/core/TextUnits.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

TEST(EncodingConcurrency, FirstLookupsAndEncodingsFromManyThreads)
{
    constexpr int kThreads = 8;
    std::atomic<int> waiting{kThreads};
    std::vector<const MEncoding::Codec*> found(kThreads);
    std::vector<std::string> encoded(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Start together, so the first lookups overlap.
            --waiting;
            while (waiting.load() > 0)
                std::this_thread::yield();
            const MEncoding::Codec& codec = MEncoding::FindCodec(t % 2 ? "cp1251" : "WINDOWS-1251");
            found[t] = &codec;
            encoded[t] = Bytes(codec.Encode(Text(u"\x410\x44F\x20AC!"), false));
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(found[t], found[0]);
        EXPECT_EQ(encoded[t], "\xC0\xFF\x88!");
    }
}
