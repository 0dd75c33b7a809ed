/*
 * Tests the clipboard layer through its C-style calls: ownership and change flags from
 * PasteboardSynchronize, item and flavor lookup, type conformance and UTF-8 string creation. Each
 * fixture test starts from PasteboardStandIn::Reset, opens the clipboard, and makes one flavor
 * name and a two-byte payload. TearDown releases all three and expects
 * PasteboardStandIn::GetLiveObjectCount to be zero, so a test fails if it copies an object and
 * does not release it. Items put by another process are simulated with
 * PasteboardStandIn::PutForeignItem.
 */
#include "platform/pasteboard/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

// Wraps a plain number as an item identifier; the tests use 1 for the one item they put.
PasteboardItemID Item(uintptr_t id)
{
    return reinterpret_cast<PasteboardItemID>(id);
}

class PasteboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PasteboardStandIn::Reset();
        // An ASSERT in SetUp stops the test body from running with a null pasteboard.
        ASSERT_EQ(PasteboardCreate(kPasteboardClipboard, &pasteboard), noErr);
        text = CFStringCreateWithCString(kCFAllocatorDefault, "public.utf16-plain-text", kCFStringEncodingUTF8);
        data = CFDataCreate(kCFAllocatorDefault, reinterpret_cast<const uint8_t*>("ab"), 2);
    }
    void TearDown() override
    {
        CFRelease(data);
        CFRelease(text);
        CFRelease(pasteboard);
        // This runs after the three releases above, so it counts only objects the test body left
        // behind; Reset then clears the state for the next test.
        EXPECT_EQ(PasteboardStandIn::GetLiveObjectCount(), 0);
        PasteboardStandIn::Reset();
    }

    PasteboardRef pasteboard = nullptr;
    CFStringRef text = nullptr;
    CFDataRef data = nullptr;
};

TEST_F(PasteboardTest, ClearMakesTheProcessTheOwnerAndOthersTakeItAway)
{
    // Before any clear the process is not the owner, so putting a flavor is refused.
    EXPECT_EQ(PasteboardSynchronize(pasteboard) & kPasteboardClientIsOwner, 0u);
    EXPECT_EQ(PasteboardPutItemFlavor(pasteboard, Item(1), text, data, 0), notPasteboardOwnerErr);

    ASSERT_EQ(PasteboardClear(pasteboard), noErr);
    // Clearing yields exactly the owner flag, without the modified flag.
    EXPECT_EQ(PasteboardSynchronize(pasteboard), kPasteboardClientIsOwner);
    EXPECT_EQ(PasteboardPutItemFlavor(pasteboard, Item(1), text, data, 0), noErr);
    // The same flavor on the same item a second time is refused rather than replaced.
    EXPECT_EQ(PasteboardPutItemFlavor(pasteboard, Item(1), text, data, 0), duplicatePasteboardFlavorErr);

    // A foreign put takes ownership away: the next synchronize reports only modified, and the one
    // after reports nothing, so each change is reported once.
    PasteboardStandIn::PutForeignItem({{"public.utf8-plain-text", {'x'}}});
    EXPECT_EQ(PasteboardSynchronize(pasteboard), kPasteboardModified);
    EXPECT_EQ(PasteboardSynchronize(pasteboard), 0u);
}

TEST_F(PasteboardTest, ItemsAreCountedFromOneAndFlavorsKeepTheirOrder)
{
    PasteboardStandIn::PutForeignItem({{"public.rtf", {'r'}}, {"public.utf16-plain-text", {'t', 0}}});
    ItemCount count = 0;
    ASSERT_EQ(PasteboardGetItemCount(pasteboard, &count), noErr);
    EXPECT_EQ(count, 1u);
    PasteboardItemID item = nullptr;
    // Item indexes count from 1: with one item, both 0 and 2 are out of range.
    EXPECT_EQ(PasteboardGetItemIdentifier(pasteboard, 0, &item), badPasteboardIndexErr);
    EXPECT_EQ(PasteboardGetItemIdentifier(pasteboard, 2, &item), badPasteboardIndexErr);
    ASSERT_EQ(PasteboardGetItemIdentifier(pasteboard, 1, &item), noErr);

    CFArrayRef flavors = nullptr;
    ASSERT_EQ(PasteboardCopyItemFlavors(pasteboard, item, &flavors), noErr);
    ASSERT_EQ(CFArrayGetCount(flavors), 2);
    CFDataRef copy = nullptr;
    // Flavor index 1 is the second flavor put, the two-byte UTF-16 text, which shows the flavor
    // order is kept.
    ASSERT_EQ(PasteboardCopyItemFlavorData(pasteboard, item, static_cast<CFStringRef>(CFArrayGetValueAtIndex(flavors, 1)),
                                           &copy),
              noErr);
    EXPECT_EQ(CFDataGetLength(copy), 2);
    EXPECT_EQ(CFDataGetBytePtr(copy)[0], 't');
    CFRelease(copy);
    CFRelease(flavors);

    CFStringRef missing = CFStringCreateWithCString(kCFAllocatorDefault, "public.png", kCFStringEncodingUTF8);
    // An absent flavor fails and sets the out pointer to null rather than leaving the earlier copy
    // there.
    EXPECT_EQ(PasteboardCopyItemFlavorData(pasteboard, item, missing, &copy), badPasteboardFlavorErr);
    EXPECT_EQ(copy, nullptr);
    CFRelease(missing);
}

TEST_F(PasteboardTest, PlainTextFamilyConforms)
{
    struct Case {
        const char* type;
        const char* wanted;
        bool conforms;
    };
    // Case is ignored on both sides. The plain-text family conforms upward to plain-text, text and
    // data, but never sideways or downward. A type outside the public family conforms only to
    // itself.
    const Case cases[] = {
        {"public.utf16-plain-text", "public.utf16-plain-text", true},
        {"PUBLIC.UTF16-Plain-Text", "public.utf16-plain-text", true},
        {"public.utf16-plain-text", "public.plain-text", true},
        {"public.utf8-plain-text", "public.text", true},
        {"public.plain-text", "public.data", true},
        {"public.utf8-plain-text", "public.utf16-plain-text", false},
        {"public.plain-text", "public.utf16-plain-text", false},
        {"MPresetManager", "MPresetManager", true},
        {"MPresetManager", "mpresetmanager", true},
        {"MPresetManager", "VantrelColor", false},
        {"MPresetManager", "public.data", false},
    };
    for (const Case& c : cases) {
        CFStringRef type = CFStringCreateWithCString(kCFAllocatorDefault, c.type, kCFStringEncodingUTF8);
        CFStringRef wanted = CFStringCreateWithCString(kCFAllocatorDefault, c.wanted, kCFStringEncodingUTF8);
        EXPECT_EQ(UTTypeConformsTo(type, wanted), c.conforms) << c.type << " / " << c.wanted;
        CFRelease(type);
        CFRelease(wanted);
    }
}

TEST_F(PasteboardTest, StringsAreMadeOnlyFromWellFormedUTF8)
{
    struct Case {
        const char* bytes;
        bool valid;
    };
    const Case cases[] = {
        {"plain", true},
        {"\xC3\xA9t\xC3\xA9", true},
        {"\xF0\x9F\x8E\xB9", true},
        {"\x80", false},
        {"\xC0\xAF", false},          // overlong '/'
        {"\xED\xA0\x80", false},      // a surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE2\x82", false},          // cut short
    };
    for (const Case& c : cases) {
        // A null result marks bytes that are not well-formed UTF-8. The cases cover a stray
        // continuation byte, an overlong form, a surrogate, a value above the Unicode range and a
        // cut-off sequence.
        CFStringRef string = CFStringCreateWithCString(kCFAllocatorDefault, c.bytes, kCFStringEncodingUTF8);
        EXPECT_EQ(string != nullptr, c.valid) << c.bytes;
        CFRelease(string);
    }
    // An encoding value of 0 is refused outright.
    EXPECT_EQ(CFStringCreateWithCString(kCFAllocatorDefault, "text", 0), nullptr);
}

}  // namespace
