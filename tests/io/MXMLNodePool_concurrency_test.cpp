/*
 * Tests that the node pool's arena count stays right when nodes made under a scope, or read into
 * documents, are freed on threads other than the one that made them. The first test has a second
 * thread delete each item as soon as the scope's thread publishes it, then checks that one kept
 * item alone holds the arena. The second test reads documents on four threads and hands one tree
 * per thread to the main thread. Both compare CountLiveArenas against a count taken at the start.
 */
#include "io/MXMLNodePool.h"

#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kThreadDocument[] = "<a k=\"1\"><b x=\"2\"><c>text</c></b><d/></a>";

std::unique_ptr<MXMLItem> LoadDocument()
{
    auto item = std::make_unique<MXMLItem>();
    EXPECT_TRUE(LoadText(*item, kThreadDocument));
    return item;
}

TEST(MXMLNodePoolArenaThreads, NodesFreedOnAnotherThreadWhileTheScopeStillAllocates)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    constexpr int kItems = 20000;
    std::vector<MXMLItem*> made(kItems, nullptr);
    std::atomic<int> published{0};
    // The other thread deletes each item as soon as it is made, racing the
    // scope's own count of the blocks it gives.
    std::thread freer([&] {
        for (int i = 0; i < kItems; ++i) {
            // Spin until item i is published; the acquire load pairs with the release store below,
            // so made[i] is seen fully written before it is deleted.
            while (published.load(std::memory_order_acquire) <= i) {
            }
            delete made[size_t(i)];
        }
    });
    MXMLItem* kept = nullptr;
    {
        const MXMLNodePool::Scope scope;
        for (int i = 0; i < kItems; ++i) {
            auto* item = new MXMLItem;
            item->SetAttribute("n", i);
            made[size_t(i)] = item;
            // The release store makes the pointer stored into made[i] visible before the count
            // that lets the freer thread take it.
            published.store(i + 1, std::memory_order_release);
        }
        kept = new MXMLItem;
        kept->SetAttribute("kept", 1);
    }
    freer.join();
    // The item made last keeps the arena.
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
    EXPECT_EQ(Text(kept->GetAttribute("kept", "")), "1");
    // Deleting the kept item on a third thread frees the arena's last block, bringing the count
    // back to the start.
    std::thread([&] { delete kept; }).join();
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArenaThreads, ThreadsBuildAndFreeTreesTogether)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    std::vector<std::thread> threads;
    std::vector<std::string> texts(4);
    std::unique_ptr<MXMLItem> handedOver[4];
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                auto document = LoadDocument();
                // One tree of each thread is left for the main thread to free.
                if (round == 7)
                    handedOver[t] = std::move(document);
            }
            auto last = LoadDocument();
            texts[t] = WriteText(*last, true);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Only the four handed-over trees survive the joins, each holding the arena of its own read.
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 4);
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(texts[t], texts[0]);
        EXPECT_EQ(WriteText(*handedOver[t], true), texts[0]);
        handedOver[t].reset();
    }
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

} // namespace
