#include "io/MXMLNodePool.h"

#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const char kThreadDocument[] = "<a k=\"1\"><b x=\"2\"><c>text</c></b><d/></a>";

// The pool's blocks for items and attributes: each begins with its tag.
constexpr size_t kItemBlock = sizeof(MXMLItem) + MXMLNodePool::kTagBytes;
constexpr size_t kAttributeBlock = sizeof(MAttribute) + MXMLNodePool::kTagBytes;

std::unique_ptr<MXMLItem> LoadDocument()
{
    auto item = std::make_unique<MXMLItem>();
    EXPECT_TRUE(LoadText(*item, kThreadDocument));
    return item;
}

TEST(MXMLNodePoolThreads, ItemsFreedByAnotherThreadReachTheDepotWhenItEnds)
{
    constexpr int kItems = 3000;
    std::unique_ptr<MXMLItem> document;
    {
        const MXMLNodePool::Scope pooled;
        document = std::make_unique<MXMLItem>();
        for (int i = 0; i < kItems; ++i)
            document->AddSubItem("item")->SetAttribute("n", i);
    }
    const size_t before = MXMLNodePool::CountDepotBlocks(kItemBlock);
    const size_t attributesBefore = MXMLNodePool::CountDepotBlocks(kAttributeBlock);
    size_t keptByThread = 0;
    std::thread([&] {
        document.reset();
        keptByThread = MXMLNodePool::CountThreadBlocks(kItemBlock);
    }).join();
    // The freeing thread kept a bounded share and passed the rest on; at its
    // end every block it held joined the depot.
    EXPECT_LT(keptByThread, size_t(kItems));
    // The document's root is one of the items too.
    static_assert(kAttributeBlock / 16 != kItemBlock / 16);
    EXPECT_EQ(MXMLNodePool::CountDepotBlocks(kItemBlock), before + kItems + 1);
    EXPECT_EQ(MXMLNodePool::CountDepotBlocks(kAttributeBlock), attributesBefore + kItems);

    // This thread's next items come from there.
    const size_t ownBlocks = MXMLNodePool::CountThreadBlocks(kItemBlock);
    std::vector<std::unique_ptr<MXMLItem>> items;
    const MXMLNodePool::Scope pooled;
    for (size_t i = 0; i < ownBlocks + 1; ++i)
        items.push_back(std::make_unique<MXMLItem>());
    EXPECT_LT(MXMLNodePool::CountDepotBlocks(kItemBlock), before + kItems + 1);
}

TEST(MXMLNodePoolThreads, ThreadsBuildAndFreeTreesTogether)
{
    std::vector<std::thread> threads;
    std::vector<std::string> texts(4);
    std::unique_ptr<MXMLItem> handedOver[4];
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round) {
                auto document = LoadDocument();
                // Every other tree is left for the main thread to free.
                if (round == 7)
                    handedOver[t] = std::move(document);
            }
            auto last = LoadDocument();
            texts[t] = WriteText(*last, true);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < 4; ++t) {
        EXPECT_EQ(texts[t], texts[0]);
        EXPECT_EQ(WriteText(*handedOver[t], true), texts[0]);
    }
}

} // namespace
