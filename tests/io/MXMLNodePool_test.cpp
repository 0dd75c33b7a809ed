#include "io/MXMLNodePool.h"

#include "io/MXMLItem.h"
#include "tests/io/XMLTestSupport.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#define ARENA_TEST_POISONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ARENA_TEST_POISONS 1
#endif
#endif
#if ARENA_TEST_POISONS
#include <sanitizer/asan_interface.h>
#endif

#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

namespace {

const char kDocument[] =
    "<a k=\"1\"><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b><d z=\"3\">more</d><e><f><g/></f></e></a>";

std::unique_ptr<MXMLItem> Load(const std::string& text)
{
    auto item = std::make_unique<MXMLItem>();
    EXPECT_TRUE(LoadText(*item, text));
    return item;
}

// The origin a node's tag names: its arena, or null for operator new.
const void* OriginOf(const void* node)
{
    const void* origin = nullptr;
    std::memcpy(&origin, static_cast<const char*>(node) - MXMLNodePool::kTagBytes, sizeof origin);
    return origin;
}

// A document of `items` elements with an attribute each, large enough to
// take several chunks of an arena.
std::string ManyItems(int items)
{
    std::string text = "<root>";
    for (int i = 0; i < items; ++i)
        text += "<item n=\"" + std::to_string(i) + "\">t</item>";
    return text + "</root>";
}

// The compact text without the writer's header line and line breaks.
std::string Body(const MXMLItem& item)
{
    const std::string text = WriteText(item, true);
    std::string body = text.substr(text.find('\n') + 1);
    std::erase(body, '\n');
    return body;
}

TEST(MXMLNodePoolArena, BlocksAreDistinctAlignedAndIntactAcrossChunks)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    // Enough blocks to fill several growing chunks, and one larger than any chunk.
    std::vector<std::pair<unsigned char*, size_t>> blocks;
    {
        const MXMLNodePool::Scope scope;
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live) << "an empty scope makes no arena";
        size_t sizes[] = {1, 15, 16, 17, 100, 255, 300 * 1024, 4000};
        for (int round = 0; round < 400; ++round) {
            for (size_t bytes : sizes) {
                if (bytes > 100000 && round != 7)
                    continue;
                auto* node = static_cast<unsigned char*>(MXMLNodePool::AllocateNode(bytes));
                EXPECT_EQ(reinterpret_cast<uintptr_t>(node) % 16, 0u) << bytes;
                std::memset(node, int(blocks.size() & 0xFF), bytes);
                blocks.push_back({node, bytes});
            }
        }
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
    }
    const void* arena = OriginOf(blocks[0].first);
    ASSERT_NE(arena, nullptr);
    for (size_t i = 0; i < blocks.size(); ++i) {
        const auto [node, bytes] = blocks[i];
        EXPECT_EQ(OriginOf(node), arena) << i;
        // A later block overwriting this one would have changed a byte.
        EXPECT_EQ(size_t(node[0]), i & 0xFF) << i;
        EXPECT_EQ(size_t(node[bytes - 1]), i & 0xFF) << i;
    }
    // Every block keeps the arena; the last one to go frees it.
    for (size_t i = 0; i < blocks.size(); ++i) {
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1) << i;
        MXMLNodePool::FreeNode(blocks[i].first, blocks[i].second);
    }
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArena, NestedScopesServeTheirOwnArenas)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    std::unique_ptr<MXMLItem> outerFirst, inner, outerLast, outside;
    {
        const MXMLNodePool::Scope outer;
        outerFirst = std::make_unique<MXMLItem>();
        {
            const MXMLNodePool::Scope nested;
            inner = std::make_unique<MXMLItem>();
            EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 2);
        }
        outerLast = std::make_unique<MXMLItem>();
    }
    outside = std::make_unique<MXMLItem>();
    EXPECT_NE(OriginOf(outerFirst.get()), nullptr);
    EXPECT_NE(OriginOf(inner.get()), nullptr);
    EXPECT_NE(OriginOf(inner.get()), OriginOf(outerFirst.get()));
    EXPECT_EQ(OriginOf(outerLast.get()), OriginOf(outerFirst.get()));
    EXPECT_EQ(OriginOf(outside.get()), nullptr);
    inner.reset();
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
    outerFirst.reset();
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
    outerLast.reset();
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArena, ReadingAndDestroyingADocumentHoldsNothing)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    for (const std::string& text : {std::string(kDocument), ManyItems(3000)}) {
        auto document = Load(text);
        // The root was made by the caller; the items read come from the arena.
        EXPECT_EQ(OriginOf(document.get()), nullptr);
        ASSERT_GT(document->GetSubItemCount(), 0);
        EXPECT_NE(OriginOf(document->GetSubItem(0)), nullptr);
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
        // Reading again into the same root lets the first read's arena go.
        EXPECT_TRUE(LoadText(*document, text));
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
        document.reset();
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
    }
    // A document that fails to read keeps nothing either.
    auto failed = std::make_unique<MXMLItem>();
    try {
        LoadText(*failed, "<a><b x=\"1\"><c/></a>");
    } catch (...) {
    }
    failed.reset();
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArena, AnAllocationFailureMidReadLeaksNothing)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    // Several chunks, so a chunk's failure comes after items were made.
    const std::string text = ManyItems(400);
    const FailureSweep sweep = SweepAllocationFailures([&] {
        MXMLItem document;
        LoadText(document, text);
    });
    EXPECT_GT(sweep.failedRuns, 0);
    EXPECT_EQ(sweep.leakingRun, 0) << sweep.heldBlocks << " blocks held";
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArena, AChunkThatCannotBeMadeThrowsAndKeepsTheBlocksGiven)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    std::vector<void*> given;
    // The list's own growth must not be the allocation that fails.
    given.reserve(100002);
    {
        const MXMLNodePool::Scope scope;
        {
            // The arena's first chunk.
            const AllocationFailure failure(1);
            EXPECT_THROW(MXMLNodePool::AllocateNode(64), std::bad_alloc);
            EXPECT_TRUE(failure.Failed());
        }
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
        given.push_back(MXMLNodePool::AllocateNode(64));
        // A later chunk: the arena's blocks run out within a few chunks' worth.
        const AllocationFailure failure(1);
        bool thrown = false;
        for (int i = 0; i < 100000 && !thrown; ++i) {
            try {
                given.push_back(MXMLNodePool::AllocateNode(64));
                std::memset(given.back(), 0x5A, 64);
            } catch (const std::bad_alloc&) {
                thrown = true;
            }
        }
        EXPECT_TRUE(thrown);
        EXPECT_GT(given.size(), size_t(100));
    }
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
    for (void* node : given)
        MXMLNodePool::FreeNode(node, 64);
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArena, TextsOfAReadShareItsArenaAndATextTakenKeepsIt)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    auto document = Load(kDocument);
    MXMLItem& b = *document->GetSubItem(0);
    MXMLItem& c = *b.GetSubItem(0);
    // Names, values (decoded in place) and texts alike.
    const MString* texts[] = {&b.name, &b.FindAttribute("y")->value, &c.text};
    for (const MString* text : texts)
        EXPECT_TRUE(text->IsLent()) << Text(*text);
    MString taken = b.GetAttribute("y", "");
    // A read text that grows moves to a block of its own and reads the same.
    c.text += " and more";
    EXPECT_FALSE(c.text.IsLent());
    EXPECT_EQ(Text(c.text), "text and more");
    document.reset();
    // The value taken keeps the read's arena, and reads as it did.
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
    EXPECT_EQ(Text(taken), "&");
    taken = MString();
    EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
}

TEST(MXMLNodePoolArena, TheBytesAfterEachBlockArePoisonedUnderAddressSanitizer)
{
#if ARENA_TEST_POISONS
    std::vector<std::pair<void*, size_t>> blocks;
    auto document = std::make_unique<MXMLItem>();
    {
        const MXMLNodePool::Scope scope;
        for (size_t bytes : {1, 15, 16, 17, 100})
            blocks.push_back({MXMLNodePool::AllocateNode(bytes), bytes});
    }
    for (const auto& [node, bytes] : blocks) {
        const char* start = static_cast<const char*>(node);
        EXPECT_EQ(__asan_region_is_poisoned(const_cast<char*>(start), bytes), nullptr) << bytes;
        EXPECT_TRUE(__asan_address_is_poisoned(start + bytes)) << bytes;
    }
    // The units of a text read end where its capacity does.
    ASSERT_TRUE(LoadText(*document, kDocument));
    const MString& text = document->GetSubItem(0)->GetSubItem(0)->text;
    ASSERT_TRUE(text.IsLent());
    EXPECT_TRUE(__asan_address_is_poisoned(text.GetUnits() + text.GetCapacity()));
    EXPECT_FALSE(__asan_address_is_poisoned(text.GetUnits() + text.GetCapacity() - 1));
    for (const auto& [node, bytes] : blocks)
        MXMLNodePool::FreeNode(node, bytes);
#else
    GTEST_SKIP() << "only an AddressSanitizer build poisons";
#endif
}

// Items and attributes outlive the tree they were made in, in any order of
// deletion; the sanitizer build reports any use of a block after its arena.
struct LifetimeCase {
    const char* name;
    // Returns the compact text of what survives, after every tree is gone.
    std::string (*run)(size_t live);
    const char* expected;
};

const LifetimeCase lifetimeCases[] = {
    {"a detached node outlives its document",
     [](size_t live) {
         auto document = Load(kDocument);
         MXMLItem* detached = RemoveXMLNodeAt(*document, 0, true, false);
         document.reset();
         // The detached node alone keeps its arena.
         EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
         const std::string text = Body(*detached);
         MXMLItem::Delete(detached);
         return text;
     },
     "<b x=\"2\" y=\"&amp;\"><c>text</c><c/></b>"},
    {"a detached node is deleted before its document",
     [](size_t) {
         auto document = Load(kDocument);
         MXMLItem* detached = RemoveXMLNodeAt(*document, 1, true, false);
         delete detached;
         return Body(*document);
     },
     "<a k=\"1\"><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b><e><f><g/></f></e></a>"},
    {"documents are destroyed in another order than made",
     [](size_t live) {
         auto first = Load(kDocument);
         auto second = Load("<other><x q=\"1\"/></other>");
         auto third = Load(kDocument);
         first.reset();
         third.reset();
         EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 1);
         return Body(*second);
     },
     "<other><x q=\"1\"/></other>"},
    {"a sub-tree made in one scope is moved into a document of another, both sources dead",
     [](size_t live) {
         auto source = Load(kDocument);
         auto target = Load("<t><slot/></t>");
         std::string text;
         {
             // The copy is built aside in this scope's arena and moved in.
             const MXMLNodePool::Scope scope;
             XMLNodeCopy(*target->GetSubItem(0), *source->GetSubItem(0));
         }
         source.reset();
         target->GetSubItem(0)->SetAttribute("late", 1);
         // The target's own arena and the copy's.
         EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live + 2);
         return Body(*target);
     },
     "<t><b late=\"1\" x=\"2\" y=\"&amp;\"><c>text</c><c/></b></t>"},
    {"items deleted one by one from the last",
     [](size_t) {
         auto document = Load(kDocument);
         while (document->GetSubItemCount() > 1)
             MXMLItem::Delete(document->GetSubItem(document->GetSubItemCount() - 1));
         document->RemoveAttribute("k");
         return Body(*document);
     },
     "<a><b x=\"2\" y=\"&amp;\"><c>text</c><c/></b></a>"},
};

TEST(MXMLNodePoolArena, TreesSurviveEveryOrderOfDeletion)
{
    const size_t live = MXMLNodePool::CountLiveArenas();
    for (const LifetimeCase& lifetime : lifetimeCases) {
        SCOPED_TRACE(lifetime.name);
        EXPECT_EQ(lifetime.run(live), lifetime.expected);
        EXPECT_EQ(MXMLNodePool::CountLiveArenas(), live);
    }
}

} // namespace
