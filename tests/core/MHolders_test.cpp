/*
 * Tests small holder types. The bit layout of flag sets and value-backed sets is checked byte by
 * byte. An auto-release pointer must delete what it holds exactly once. In the tag set, each item
 * pairs an id with a tag that holds a value or an object, owned or only pointed to. The static
 * asserts fix the sizes these types must keep: a set is exactly as large as its bits, and a
 * pointer holder is as large as a raw pointer.
 */
#include "core/MHolders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/MTagSet.h"

namespace {

// Raises the referenced counter when destroyed, so tests can see which holders deleted their
// object; the counter must outlive every instance.
struct HoldersCountedObject : MObject {
    explicit HoldersCountedObject(int& deletions) : deletions(deletions) {}
    ~HoldersCountedObject() override { ++deletions; }
    int& deletions;
};

// An MSet takes the size of its backing integer, an MFlagSet of N flags takes N / 8 bytes, and
// MPtr adds nothing to a raw pointer.
static_assert(sizeof(MSet<char>) == 1);
static_assert(sizeof(MSet<uint32_t>) == 4);
static_assert(sizeof(MFlagSet<128>) == 16);
static_assert(sizeof(MFlagSet<8>) == 1);
static_assert(sizeof(MPtr<int>) == sizeof(int*));

// Copies the set's raw bytes so a test can compare its memory layout with an expected byte list.
template <typename Set>
std::vector<uint8_t> BytesOf(const Set& set)
{
    std::vector<uint8_t> bytes(sizeof(Set));
    std::memcpy(bytes.data(), &set, sizeof(Set));
    return bytes;
}

struct FlagStep {
    int32_t flag;
    bool on;
};

struct FlagCase {
    const char* name;
    std::vector<FlagStep> steps;
    std::vector<uint8_t> bytes;  // of an MFlagSet<32>
};

// Each case applies its steps in order to an empty 32-flag set and gives the four bytes expected
// afterwards. Flag n is bit n % 8 of byte n / 8; for example, flag 30 is bit 6 of byte 3, which
// gives 0x40.
const FlagCase flagCases[] = {
    {"nothing", {}, {0, 0, 0, 0}},
    {"first flag is bit 0 of byte 0", {{0, true}}, {0x01, 0, 0, 0}},
    {"flag 7 is the top bit of byte 0", {{7, true}}, {0x80, 0, 0, 0}},
    {"flag 8 starts byte 1", {{8, true}}, {0, 0x01, 0, 0}},
    {"last flag", {{31, true}}, {0, 0, 0, 0x80}},
    {"set twice stays set", {{3, true}, {3, true}}, {0x08, 0, 0, 0}},
    {"cleared again", {{3, true}, {3, false}}, {0, 0, 0, 0}},
    {"clearing a clear flag", {{12, false}}, {0, 0, 0, 0}},
    {"neighbours untouched", {{9, true}, {10, true}, {9, false}}, {0, 0x04, 0, 0}},
    {"several bytes", {{1, true}, {15, true}, {16, true}, {30, true}}, {0x02, 0x80, 0x01, 0x40}},
};

TEST(MFlagSet, SetsAndClearsOneBitPerFlag)
{
    for (const FlagCase& c : flagCases) {
        SCOPED_TRACE(c.name);
        MFlagSet<32> flags;
        EXPECT_TRUE(flags.IsEmpty());
        for (const FlagStep& step : c.steps)
            flags.Set(step.flag, step.on);
        EXPECT_EQ(BytesOf(flags), c.bytes);
        // Contains must agree with the byte table for all 32 flags, not only those that were set.
        for (int32_t flag = 0; flag < 32; ++flag)
            EXPECT_EQ(flags.Contains(flag), ((c.bytes[flag / 8] >> (flag % 8)) & 1) != 0) << flag;
        flags.Clear();
        EXPECT_TRUE(flags.IsEmpty());
    }
}

TEST(MFlagSet, FlagOutsideTheSetThrows)
{
    MFlagSet<128> flags;
    // -1 lies below the range and 128 is one past the last flag of a 128-flag set. Every call must
    // throw and leave the set unchanged, which the IsEmpty check after the loop confirms.
    for (int32_t flag : {-1, 128, 1000}) {
        EXPECT_THROW(flags.Include(flag), MException);
        EXPECT_THROW(flags.Exclude(flag), MException);
        EXPECT_THROW((void)flags.Contains(flag), MException);
    }
    EXPECT_TRUE(flags.IsEmpty());
    flags.Include(127);
    EXPECT_TRUE(flags.Contains(127));
    // Flag 127 is the top bit of the last of the sixteen bytes.
    EXPECT_EQ(BytesOf(flags)[15], 0x80);
}

TEST(MSet, FlagsAreBitsOfTheValue)
{
    struct Case {
        std::vector<int32_t> flags;
        unsigned char value;
    };
    // Flag n sets bit n of the value, so flags 0, 2 and 7 give 1 + 4 + 128 = 0x85. Including the
    // same flag twice still leaves one bit.
    const Case cases[] = {{{}, 0}, {{0}, 0x01}, {{7}, 0x80}, {{0, 2, 7}, 0x85}, {{1, 1}, 0x02}};
    for (const Case& c : cases) {
        MSet<char> set;
        for (int32_t flag : c.flags)
            set.Include(flag);
        EXPECT_EQ(static_cast<unsigned char>(set.GetValue()), c.value);
        // A set built from the raw value must compare equal to the set built flag by flag.
        EXPECT_EQ(MSet<char>(static_cast<char>(c.value)), set);
    }
    MSet<char> set;
    // A char-backed set has flags 0 to 7, so 8 is out of range.
    EXPECT_THROW(set.Include(8), MException);
    MSet<uint64_t> wide;
    wide.Include(63);
    EXPECT_EQ(wide.GetValue(), uint64_t{1} << 63);
}

TEST(MPtrAutoRelease, DeletesWhatItHoldsExactlyOnce)
{
    int deletions = 0;
    {
        MPtrAutoRelease<HoldersCountedObject> holder(new HoldersCountedObject(deletions));
        // Setting the pointer it already holds must not delete it, or the holder would be left
        // pointing at freed memory.
        holder.Set(holder.Get());  // the same object again: kept
        EXPECT_EQ(deletions, 0);
        holder.Set(new HoldersCountedObject(deletions));  // the first one goes
        EXPECT_EQ(deletions, 1);
        // Detach hands the object back and leaves the holder null, so the caller now does the
        // delete and the holder must not repeat it.
        HoldersCountedObject* detached = holder.Detach();
        EXPECT_FALSE(holder);
        delete detached;
        EXPECT_EQ(deletions, 2);
        holder.Set(new HoldersCountedObject(deletions));
    }
    // The last object goes when the holder leaves scope, for three deletions in all, one per
    // object.
    EXPECT_EQ(deletions, 3);
}

// The owner's renderer may look at its holder while it is being destroyed:
// by then the holder is already null.
TEST(MPtrAutoRelease, IsNullWhileTheObjectIsDeleted)
{
    // The watcher's destructor reaches the holder through a static pointer and records whether the
    // holder was already null while the delete ran.
    struct Watcher;
    static MPtrAutoRelease<Watcher>* holder = nullptr;
    static bool sawNull = false;
    struct Watcher {
        ~Watcher() { sawNull = !*holder; }
    };
    MPtrAutoRelease<Watcher> member(new Watcher);
    holder = &member;
    // Release must clear the holder before deleting the object for the destructor to see null.
    member.Release();
    EXPECT_TRUE(sawNull);
    EXPECT_FALSE(member);
}

TEST(MTagSet, StartsWithEveryItemFree)
{
    MTagSet<16> tags;
    for (int32_t i = 0; i < 16; ++i) {
        // Every item starts free, with an all-ones id and an empty tag, so FindFree returns index
        // 0.
        EXPECT_EQ(tags.GetItem(i).id, 0xFFFFFFFFu);
        EXPECT_EQ(tags.GetItem(i).tag.GetKind(), 0);
        EXPECT_EQ(tags.GetItem(i).tag.GetValue(), 0);
    }
    EXPECT_EQ(tags.FindFree(), 0);
    // Indexes outside 0 to 15 throw instead of reaching past the items.
    EXPECT_THROW(tags.GetItem(16), MException);
    EXPECT_THROW(tags.GetItem(-1), MException);
}

// Destroying a set releases each item: only owned objects (kind 2) are
// deleted; a kind-2 item without an object is just marked free.
TEST(MTagSet, DestructionDeletesOnlyOwnedObjects)
{
    struct Case {
        const char* name;
        int32_t kind;  // 1 pointed to, 2 owned
        bool withObject;
        int deletions;
    };
    const Case cases[] = {
        {"owned object", 2, true, 1},
        {"owned but null", 2, false, 0},
        {"pointed to", 1, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int deletions = 0;
        HoldersCountedObject* kept = nullptr;
        {
            MTagSet<8> tags;
            // For a pointed-to object, the test keeps the pointer and deletes it after the set is
            // gone, because the set must not delete it.
            HoldersCountedObject* object = c.withObject ? new HoldersCountedObject(deletions) : nullptr;
            if (c.kind == 1)
                kept = object;
            auto& item = tags.GetItem(3);
            item.id = 0x4D424350;  // "MBCP"
            item.tag.SetObject(object, c.kind == 2);
            EXPECT_EQ(item.tag.GetKind(), c.kind);
            EXPECT_EQ(tags.Find(0x4D424350), 3);
        }
        EXPECT_EQ(deletions, c.deletions);
        delete kept;
    }
}

TEST(MTagSet, ReleasingAnItemFreesItAndDeletesItsOwnedObject)
{
    int deletions = 0;
    MTagSet<4> tags;
    // Id 0 is an ordinary id, distinct from the all-ones id of a free item.
    tags.GetItem(1).id = 0;
    tags.GetItem(1).tag.SetValue(42);
    tags.GetItem(2).id = 1;
    tags.GetItem(2).tag.SetObject(new HoldersCountedObject(deletions), true);
    EXPECT_EQ(tags.Find(0), 1);
    EXPECT_EQ(tags.GetItem(1).tag.GetValue(), 42);

    tags.GetItem(2).Release();
    EXPECT_EQ(deletions, 1);
    EXPECT_TRUE(tags.GetItem(2).IsFree());
    EXPECT_EQ(tags.GetItem(2).tag.GetKind(), 0);
    tags.GetItem(2).Release();  // releasing a free item again does nothing
    EXPECT_EQ(deletions, 1);

    // Storing into a tag releases what it held.
    tags.GetItem(0).tag.SetObject(new HoldersCountedObject(deletions), true);
    // Storing a value over an owned object deletes that object first, which raises the count to 2.
    tags.GetItem(0).tag.SetValue(5);
    EXPECT_EQ(deletions, 2);
    // Id 1 went with the release of item 2, so it is no longer found.
    EXPECT_EQ(tags.Find(1), -1);
    // Item 0's id was never set, and FindFree still returns 0 even though its tag now holds a
    // value.
    EXPECT_EQ(tags.FindFree(), 0);
}

}  // namespace
