/*
 * Checks the reference-counted handle and the byte buffers built on it. Handles share one record
 * until the last release frees it, and MakeUnshared copies a record only while it is shared. A
 * copied buffer shares its bytes until it is written, resized or given borrowed bytes. Read-only
 * borrowed bytes are copied before a write, while writable ones are written in place and never
 * freed. Bad sizes throw and leave the bytes as they were.
 */
#include "core/MBuffer.h"
#include "core/MException.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// A record that counts how many of it are alive, to see when handles free.
struct CountedRecord {
    // A new record starts at a count of one, which the first handle owns, so one handle and two
    // copies give 3.
    std::int32_t referenceCount = 1;
    int value = 0;
    // Counts live records, so a test can see when a record is freed.
    static inline int alive = 0;
    CountedRecord() { ++alive; }
    ~CountedRecord() { --alive; }
    // MakeUnshared carries the value into the copy, as the test with 7 shows.
    void CopyFrom(const CountedRecord& other) { value = other.value; }
};
using Handle = MRefCountedObject<CountedRecord>;

class RefCountedObjectTest : public ::testing::Test {
protected:
    void SetUp() override { CountedRecord::alive = 0; }
    // Each fixture test must end with every record freed exactly once.
    void TearDown() override { EXPECT_EQ(CountedRecord::alive, 0) << "a record leaked or was freed twice"; }
};

TEST_F(RefCountedObjectTest, CopiesShareAndTheLastReleaseFrees)
{
    {
        Handle first(new CountedRecord);
        {
            Handle second(first);
            Handle third;
            third = second;
            EXPECT_EQ(first.GetData(), third.GetData());
            EXPECT_EQ(first.GetReferenceCount(), 3);
            EXPECT_EQ(CountedRecord::alive, 1);
        }
        EXPECT_EQ(first.GetReferenceCount(), 1);
        EXPECT_EQ(CountedRecord::alive, 1);
    }
    EXPECT_EQ(CountedRecord::alive, 0);
}

TEST_F(RefCountedObjectTest, AssignmentReleasesTheOldRecord)
{
    Handle a(new CountedRecord);
    Handle b(new CountedRecord);
    EXPECT_EQ(CountedRecord::alive, 2);
    a = b;
    EXPECT_EQ(CountedRecord::alive, 1);
    EXPECT_EQ(b.GetReferenceCount(), 2);

    Handle& alias = a;
    // Self-assignment must not release the record, so the count stays 2.
    a = alias;
    EXPECT_EQ(b.GetReferenceCount(), 2);

    Handle moved(std::move(a));
    EXPECT_EQ(a.GetData(), nullptr);
    EXPECT_EQ(moved.GetReferenceCount(), 2);
    // b already shares the record, so taking over moved's reference drops the count from 2 to 1.
    b = std::move(moved);
    EXPECT_EQ(b.GetReferenceCount(), 1);
}

TEST_F(RefCountedObjectTest, NullHandlesAreLeftAlone)
{
    Handle empty;
    Handle copy(empty);
    copy = empty;
    EXPECT_EQ(copy.GetData(), nullptr);
    EXPECT_EQ(copy.GetReferenceCount(), 0);
    // MakeUnshared on an empty handle returns null instead of making a record.
    EXPECT_EQ(copy.MakeUnshared(), nullptr);
    Handle owner(new CountedRecord);
    owner.Reset();
    EXPECT_EQ(CountedRecord::alive, 0);
}

TEST_F(RefCountedObjectTest, MakeUnsharedCopiesOnlyASharedRecord)
{
    Handle a(new CountedRecord);
    a.GetData()->value = 7;
    CountedRecord* original = a.GetData();
    // A record held by one handle is returned as it is, without a copy.
    EXPECT_EQ(a.MakeUnshared(), original);

    Handle b(a);
    CountedRecord* copy = b.MakeUnshared();
    ASSERT_NE(copy, original);
    EXPECT_EQ(copy->value, 7);
    // Unsharing splits the pair into two records, each held once.
    EXPECT_EQ(a.GetReferenceCount(), 1);
    EXPECT_EQ(b.GetReferenceCount(), 1);
    EXPECT_EQ(CountedRecord::alive, 2);
}

// The handle is deleted through MObject, as the framework deletes its objects.
TEST_F(RefCountedObjectTest, DeletingThroughTheRootClassReleases)
{
    Handle keeper(new CountedRecord);
    // Deleting through MObject must run the handle's release, dropping the count from 2 to 1.
    MObject* object = new Handle(keeper);
    EXPECT_EQ(keeper.GetReferenceCount(), 2);
    delete object;
    EXPECT_EQ(keeper.GetReferenceCount(), 1);
}

std::string Bytes(const MBuffer& buffer)
{
    // An empty buffer has null bytes, which std::string may not read, so an empty literal stands
    // in for them.
    return std::string(buffer.GetBytes() ? buffer.GetBytes() : "", std::size_t(buffer.GetSize()));
}

TEST(BufferTest, NewBufferIsEmptyAndOwned)
{
    MCHARBuffer buffer;
    EXPECT_EQ(buffer.GetReferenceCount(), 1);
    EXPECT_EQ(buffer.GetBytes(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0);
    EXPECT_FALSE(buffer.IsBorrowed());
}

TEST(BufferTest, WritingThroughACopyLeavesTheFirstUnchanged)
{
    MCHARBuffer first;
    first.CopyFrom("abcd", 4);
    MCHARBuffer second(first);
    EXPECT_EQ(first.GetBytes(), second.GetBytes());

    second.GetWritableBytes()[0] = 'x';
    EXPECT_EQ(Bytes(first), "abcd");
    EXPECT_EQ(Bytes(second), "xbcd");
    // Writing detached the copy, which leaves first as the only holder.
    EXPECT_EQ(first.GetReferenceCount(), 1);

    MCHARBuffer third(first);
    // Resizing a shared buffer also detaches it first.
    third.Resize(2);
    EXPECT_EQ(Bytes(first), "abcd");
    EXPECT_EQ(Bytes(third), "ab");
}

TEST(BufferTest, ResizeKeepsTheStartOfTheBytes)
{
    MBuffer buffer;
    buffer.CopyFrom("hello", 5);
    buffer.Resize(64);
    EXPECT_EQ(buffer.GetSize(), 64);
    EXPECT_EQ(std::memcmp(buffer.GetBytes(), "hello", 5), 0);
    buffer.Resize(3);
    EXPECT_EQ(Bytes(buffer), "hel");
    buffer.Resize(0);
    EXPECT_EQ(buffer.GetBytes(), nullptr);
    EXPECT_EQ(buffer.GetSize(), 0);
}

TEST(BufferTest, WritableBorrowedBytesAreWrittenInPlaceAndNeverFreed)
{
    char block[4] = {'a', 'b', 'c', 'd'};
    {
        MBuffer buffer;
        buffer.SetBorrowed(block, 4);
        EXPECT_TRUE(buffer.IsBorrowed());
        char* bytes = buffer.GetWritableBytes();
        EXPECT_EQ(bytes, block);
        bytes[0] = 'x';
    }
    // The block still shows the write after the buffer is gone, so the buffer neither copied nor
    // freed it.
    EXPECT_EQ(block[0], 'x');
}

// Read-only memory (a literal, a string's shared units) must never be
// written: the buffer takes a private copy first.
TEST(BufferTest, ReadOnlyBorrowedBytesAreCopiedBeforeWriting)
{
    static const char literal[] = "const";
    MCHARBuffer buffer;
    // The third argument marks the borrowed bytes read-only. Reading still returns the literal
    // itself.
    buffer.SetBorrowed(literal, 5, true);
    EXPECT_EQ(buffer.GetBytes(), literal);
    char* bytes = buffer.GetWritableBytes();
    EXPECT_NE(bytes, literal);
    EXPECT_FALSE(buffer.IsBorrowed());
    bytes[0] = 'C';
    EXPECT_EQ(Bytes(buffer), "Const");
    EXPECT_STREQ(literal, "const");
}

TEST(BufferTest, ResizingBorrowedBytesMakesAnOwnedCopy)
{
    char block[3] = {'x', 'y', 'z'};
    MCHARBuffer buffer;
    buffer.SetBorrowed(block, 3);
    buffer.Resize(5);
    // Resizing copies the three borrowed bytes into owned storage of five bytes.
    EXPECT_FALSE(buffer.IsBorrowed());
    EXPECT_NE(buffer.GetBytes(), block);
    EXPECT_EQ(std::memcmp(buffer.GetBytes(), "xyz", 3), 0);
}

TEST(BufferTest, SettingBorrowedMemoryLeavesSharingHandlesAlone)
{
    MBuffer first;
    first.CopyFrom("own", 3);
    MBuffer second(first);
    char block[2] = {'b', 'w'};
    // Borrowing into a shared handle detaches it, and first becomes the sole holder of its own
    // bytes.
    second.SetBorrowed(block, 2);
    EXPECT_EQ(Bytes(first), "own");
    EXPECT_EQ(Bytes(second), "bw");
    EXPECT_EQ(first.GetReferenceCount(), 1);
}

TEST(BufferDataTest, CopyFromGivesOwnedBytes)
{
    char block[3] = {'1', '2', '3'};
    MBufferData source;
    source.SetBorrowed(block, 3);
    MBufferData copy;
    copy.CopyFrom(source);
    EXPECT_FALSE(copy.IsBorrowed());
    EXPECT_NE(copy.bytes, block);
    EXPECT_EQ(copy.size, 3);
    EXPECT_EQ(std::memcmp(copy.bytes, block, 3), 0);
    // Free releases the owned copy and resets both fields.
    copy.Free();
    EXPECT_EQ(copy.bytes, nullptr);
    EXPECT_EQ(copy.size, 0);
}

TEST(BufferDataTest, BadSizesAreRefused)
{
    struct Case {
        const char* what;
        void (*call)(MBuffer&);
    };
    // Each call passes a negative size, or a null pointer with a nonzero size, and must throw
    // before the kept bytes change.
    const Case cases[] = {
        {"negative resize", [](MBuffer& b) { b.Resize(-1); }},
        {"negative borrowed size", [](MBuffer& b) { b.SetBorrowed("x", -2); }},
        {"null borrowed bytes", [](MBuffer& b) { b.SetBorrowed(nullptr, 4); }},
        {"negative copy", [](MBuffer& b) { b.CopyFrom("x", -1); }},
    };
    for (const Case& c : cases) {
        MBuffer buffer;
        buffer.CopyFrom("keep", 4);
        try {
            c.call(buffer);
            ADD_FAILURE() << c.what << " was accepted";
        } catch (const MException& e) {
            EXPECT_EQ(e.GetCode(), 0) << c.what;
        }
        EXPECT_EQ(Bytes(buffer), "keep") << c.what;
    }
}

TEST(BufferTest, TypedBuffersCountElements)
{
    MWCHARBuffer wide;
    wide.Resize(7);
    // Seven bytes hold three whole char16_t units, and the odd byte is not counted.
    EXPECT_EQ(wide.GetCount(), 3);
    char16_t* units = wide.GetWritablePointer();
    units[0] = u'Ж';
    EXPECT_EQ(wide.GetPointer()[0], u'Ж');

    // A plain buffer can be shared as a typed one.
    MCHARBuffer bytes(static_cast<const MBuffer&>(wide));
    EXPECT_EQ(bytes.GetBytes(), wide.GetBytes());
    EXPECT_EQ(wide.GetReferenceCount(), 2);
}

} // namespace
