#include "io/MXMLNodePool.h"

#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <iterator>
#include <string>
#include <vector>

namespace {

const char kDocument[] =
    "<a k=\"1\"><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b><d z=\"3\">more</d><e><f><g/></f></e></a>";

std::unique_ptr<MXMLItem> Load(const char* text)
{
    auto item = std::make_unique<MXMLItem>();
    EXPECT_TRUE(LoadText(*item, text));
    return item;
}

TEST(MXMLNodePoolBlocks, EverySizeGetsDistinctAlignedWritableBlocks)
{
    std::vector<std::pair<void*, size_t>> blocks;
    std::set<void*> seen;
    for (size_t bytes : {size_t(1), size_t(15), size_t(16), size_t(17), size_t(32), size_t(100), size_t(255),
                         size_t(256), size_t(257), size_t(4000)}) {
        for (int i = 0; i < 3; ++i) {
            void* block = MXMLNodePool::Allocate(bytes);
            ASSERT_NE(block, nullptr);
            EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u) << bytes;
            EXPECT_TRUE(seen.insert(block).second) << bytes;
            std::memset(block, 0xA5, bytes);
            blocks.push_back({block, bytes});
        }
    }
    // No block overlaps the next one made for the same size.
    for (size_t i = 0; i + 1 < blocks.size(); ++i) {
        EXPECT_EQ(static_cast<unsigned char*>(blocks[i].first)[blocks[i].second - 1], 0xA5);
        MXMLNodePool::Free(blocks[i].first, blocks[i].second);
    }
    MXMLNodePool::Free(blocks.back().first, blocks.back().second);
}

TEST(MXMLNodePoolBlocks, AFreedBlockServesTheNextRequestOfItsSize)
{
    void* first = MXMLNodePool::Allocate(sizeof(MXMLItem));
    const size_t kept = MXMLNodePool::CountThreadBlocks(sizeof(MXMLItem));
    MXMLNodePool::Free(first, sizeof(MXMLItem));
    EXPECT_EQ(MXMLNodePool::CountThreadBlocks(sizeof(MXMLItem)), kept + 1);
    void* second = MXMLNodePool::Allocate(sizeof(MXMLItem));
    EXPECT_EQ(second, first);
    EXPECT_EQ(MXMLNodePool::CountThreadBlocks(sizeof(MXMLItem)), kept);
    MXMLNodePool::Free(second, sizeof(MXMLItem));
}

// Items and attributes outlive the tree they were made in, in any order of
// deletion; the sanitizer build reports any use of a block after its item.
struct LifetimeCase {
    const char* name;
    // Returns the compact text of what survives, after every tree is gone.
    std::string (*run)();
};

const LifetimeCase lifetimeCases[] = {
    {"a detached node outlives its document",
     [] {
         auto document = Load(kDocument);
         MXMLItem* detached = RemoveXMLNodeAt(*document, 0, true, false);
         document.reset();
         const std::string text = WriteText(*detached, true);
         MXMLItem::Delete(detached);
         return text;
     }},
    {"a detached node is deleted before its document",
     [] {
         auto document = Load(kDocument);
         MXMLItem* detached = RemoveXMLNodeAt(*document, 1, true, false);
         delete detached;
         return WriteText(*document, true);
     }},
    {"documents are destroyed in another order than made",
     [] {
         auto first = Load(kDocument);
         auto second = Load("<other><x q=\"1\"/></other>");
         auto third = Load(kDocument);
         first.reset();
         third.reset();
         return WriteText(*second, true);
     }},
    {"a sub-tree copied into another document from a dead one",
     [] {
         auto source = Load(kDocument);
         auto target = Load("<t><slot/></t>");
         MXMLItem* detached = RemoveXMLNodeAt(*source, 0, true, false);
         source.reset();
         XMLNodeCopy(*target->GetSubItem(0), *detached);
         delete detached;
         return WriteText(*target, true);
     }},
    {"items deleted one by one from the last",
     [] {
         auto document = Load(kDocument);
         while (document->GetSubItemCount() > 1)
             MXMLItem::Delete(document->GetSubItem(document->GetSubItemCount() - 1));
         document->RemoveAttribute("k");
         return WriteText(*document, true);
     }},
};

TEST(MXMLNodePoolLifetimes, TreesSurviveEveryOrderOfDeletion)
{
    const std::string expected[] = {
        "<b x=\"2\" y=\"&amp;\"><c>text</c><c/></b>",
        "<a k=\"1\"><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b><e><f><g/></f></e></a>",
        "<other><x q=\"1\"/></other>",
        "<t><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b></t>",
        "<a><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b></a>",
    };
    static_assert(std::size(lifetimeCases) == std::size(expected));
    for (size_t i = 0; i < std::size(lifetimeCases); ++i) {
        SCOPED_TRACE(lifetimeCases[i].name);
        const std::string text = lifetimeCases[i].run();
        // The writer's header line comes first; its line breaks do not matter here.
        ASSERT_NE(text.find('\n'), std::string::npos);
        std::string body = text.substr(text.find('\n') + 1);
        std::erase(body, '\n');
        EXPECT_EQ(body, expected[i]);
    }
}

} // namespace
