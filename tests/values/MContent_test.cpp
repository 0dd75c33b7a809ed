/*
 * Tests MContent, a handle that shares one MContentData record through a reference count and gives
 * itself a private copy on the first edit made while the record is shared. The first tests cover
 * copy-on-write: unshared edits stay in place and allocate nothing, and edits through one copy
 * leave the other copies unchanged. Later tests cover held objects, owned or borrowed, and which
 * records count as empty or plain text. The rest check that Clear keeps some fields, that
 * ShowsSameAs notices each shown field, and that ShowText and ShowContent refill or adopt a record
 * and report whether anything changed.
 */
#include <gtest/gtest.h>

#include "core/MObject.h"
#include "tests/support/AllocationCounter.h"
#include "values/MContent.h"

namespace {

// Counts the objects alive, to see when a held object dies.
struct Tracked : MObject {
    explicit Tracked(int& alive) : fAlive(alive) { ++fAlive; }
    ~Tracked() override { --fAlive; }
    // A reference, so the counter must outlive each Tracked; the tests below declare it before any
    // content that could hold one.
    int& fAlive;
};

TEST(ContentHandle, AHandleOfItsOwnChangesInPlaceWithoutAllocating)
{
    MContent content = MContent::FromText("first");
    const MContentData* record = content.GetData();
    // A count of 1 is the precondition: with a sole handle, Edit has no reason to detach.
    ASSERT_EQ(content.GetReferenceCount(), 1);
    // Counting starts after the record exists, so only the edits below are measured, including
    // SetIcon and SetTextLayoutFlags.
    AllocationCounter counter;
    MContentData& data = content.Edit();
    data.fontId = 3;
    data.alignment = 0;
    data.SetIcon(17);
    content.SetTextLayoutFlags(0x09);
    EXPECT_EQ(counter.Count(), 0);
    // The same address proves the record was changed in place rather than replaced.
    EXPECT_EQ(content.GetData(), record);
}

TEST(ContentHandle, ChangingACopyLeavesTheOthersAsTheyWere)
{
    MContent first = MContent::FromText("shared");
    // Both copies share the first record, so the count goes to 3 with no new record.
    MContent second = first;
    MContent third = first;
    EXPECT_EQ(first.GetReferenceCount(), 3);
    // This Edit finds the record shared and detaches second into a record of its own, dropping the
    // shared count to 2; the next Edit finds second unshared and changes it in place.
    second.Edit().SetText("changed");
    second.Edit().SetIcon(4);
    EXPECT_EQ(first.GetText(), MString("shared"));
    EXPECT_EQ(third.GetText(), MString("shared"));
    // SetIcon added PictureFlag only in second's record; first still shows TextFlag alone.
    EXPECT_EQ(first.Get().contentFlags, MContentData::TextFlag);
    EXPECT_EQ(second.GetText(), MString("changed"));
    EXPECT_EQ(second.Get().contentFlags, MContentData::TextFlag | MContentData::PictureFlag);
    // first and third still share one record, while second holds its own.
    EXPECT_EQ(first.GetReferenceCount(), 2);
    EXPECT_EQ(second.GetReferenceCount(), 1);
}

// A copy shares the held object; it lives while any content shows it, and
// clearing the content that was told to own it deletes nothing a copy shows.
TEST(ContentHandle, AHeldObjectLivesWhileAnyCopyShowsIt)
{
    int alive = 0;
    {
        MContent owner;
        // Passing true makes the record responsible for deleting the object.
        owner.Edit().SetHeldObject(new Tracked(alive), true);
        MContent copy = owner;
        copy.Edit().textOpacity = 100; // the copy gets its own record
        ASSERT_NE(copy.GetData(), owner.GetData());
        // Clear drops the object from owner's record, yet alive stays 1 because copy's record
        // still shows it.
        owner.Edit().Clear();
        EXPECT_EQ(alive, 1);
        // Releasing owner's record entirely still leaves the object alive.
        owner = MContent();
        EXPECT_EQ(alive, 1);
        EXPECT_NE(copy.Get().held, nullptr);
    }
    // Once both handles are gone the object has been deleted exactly once; a second delete would
    // leave alive at -1.
    EXPECT_EQ(alive, 0);
}

TEST(ContentHandle, ABorrowedHeldObjectIsNeverDeleted)
{
    int alive = 0;
    // Lives on the stack for the whole test, outside any content.
    Tracked borrowed(alive);
    {
        MContent content;
        content.Edit().SetHeldObject(&borrowed, false);
        EXPECT_EQ(content.Get().heldMode, MContentData::HeldNotOwned);
    }
    // Still 1: destroying the content did not delete the borrowed object.
    EXPECT_EQ(alive, 1);
}

// Each row builds a content from a default handle and states the IsEmpty and IsPlainText results
// expected; what labels the failure.
struct EmptyCase {
    const char* what;
    void (*build)(MContent&);
    bool empty;
    bool plainText;
};

// Yields empty text whatever text the record stores.
void ProvideNothing(MString& text, const MContent&) { text = MString(); }

// The rows show that empty text counts as empty and not as plain text, and an icon alone is
// neither empty nor plain text. Text with an icon is not plain either, and a provider that yields
// nothing makes the content empty although "stored" was set, so emptiness follows the provided
// text.
const EmptyCase kEmptyCases[] = {
    {"no record", [](MContent&) {}, true, false},
    {"text", [](MContent& c) { c.Edit().SetText("a"); }, false, true},
    {"empty text", [](MContent& c) { c.Edit().SetText(""); }, true, false},
    {"icon only", [](MContent& c) { c.Edit().SetIcon(3); }, false, false},
    {"text and icon", [](MContent& c) { c.Edit().SetText("a"); c.Edit().SetIcon(3); }, false, false},
    {"provider giving nothing",
     [](MContent& c) {
         c.Edit().SetText("stored");
         c.Edit().textProvider = &ProvideNothing;
     },
     true, false},
};

TEST(ContentHandle, EmptinessAndPlainText)
{
    for (const EmptyCase& c : kEmptyCases) {
        // A fresh handle has no record until a build step calls Edit; the "no record" row keeps it
        // that way.
        MContent content;
        c.build(content);
        EXPECT_EQ(content.IsEmpty(), c.empty) << c.what;
        EXPECT_EQ(content.IsPlainText(), c.plainText) << c.what;
    }
}

// Clear resets the content flags to 0 and the font to -1 but keeps the explicit colour, both
// borders and the alignment.
TEST(ContentHandle, ClearKeepsColourBordersAndAlignment)
{
    MContent content;
    MContentData& data = content.Edit();
    data.SetText("x");
    data.explicitColor = 0x11223344u;
    // The pair is {x, y}, as borderX 3 and borderY 4 below show.
    data.SetBorders({3, 4});
    data.alignment = 0;
    data.fontId = 2;
    data.Clear();
    EXPECT_EQ(data.contentFlags, 0);
    EXPECT_EQ(data.fontId, -1);
    EXPECT_EQ(data.explicitColor, 0x11223344u);
    EXPECT_EQ(data.borderX, 3);
    EXPECT_EQ(data.borderY, 4);
    EXPECT_EQ(data.alignment, 0);
}

// Each edit changes what is shown, so a record that went through it must not
// pass for the original; each field the comparison forgets shows up here.
struct LookEdit {
    const char* what;
    void (*edit)(MContentData&);
};

// Differs from the original only by the function pointer, since the original has no provider.
void ProvideFixedText(MString& text, const MContent&) { text = MString("provided"); }
void PaintNothing(const MContent&, MDrawer&, const MRectT<int>&) {}

// Each row changes one field of a record made by FromText("4.5 dB"). The "text case" row shows the
// text comparison tells case apart. The colour index row (-1) and alignment row (0) fail only if
// FromText leaves other values there, so they also pin those defaults. The bitmap and mask rows
// cast the record's own address only to get a pointer that differs from the original's.
const LookEdit kLookEdits[] = {
    {"text", [](MContentData& d) { d.SetText("4.51"); }},
    {"text case", [](MContentData& d) { d.SetText("4.5 DB"); }},
    {"layout flags", [](MContentData& d) { d.textLayoutFlags = 0x19; }},
    {"content flags", [](MContentData& d) { d.contentFlags |= MContentData::BorderXFlag; }},
    {"text opacity", [](MContentData& d) { d.textOpacity = 254; }},
    {"colour index", [](MContentData& d) { d.colorIndex = -1; }},
    {"explicit colour", [](MContentData& d) { d.explicitColor = 0xFF000000u; }},
    {"text provider", [](MContentData& d) { d.textProvider = &ProvideFixedText; }},
    {"font", [](MContentData& d) { d.fontId = 2; }},
    {"picture placement", [](MContentData& d) { d.picturePlacement = 1; }},
    {"picture opacity", [](MContentData& d) { d.pictureOpacity = 0; }},
    {"picture colour", [](MContentData& d) { d.pictureColorIndex = 3; }},
    {"icon", [](MContentData& d) { d.SetIcon(7); }},
    {"picture kind", [](MContentData& d) { d.pictureKind = MContentData::PictureStdBitmap; }},
    {"bitmap", [](MContentData& d) { d.bitmap = reinterpret_cast<MBitmap*>(&d); }},
    {"mask", [](MContentData& d) { d.alphaMask = reinterpret_cast<MAlphaMask*>(&d); }},
    {"picture provider", [](MContentData& d) { d.pictureProvider = [](const MContent&, MDrawer&) -> MBitmap* { return nullptr; }; }},
    {"picture position", [](MContentData& d) { d.picturePosition = 2; }},
    {"spacing", [](MContentData& d) { d.spacing = 4; }},
    {"paint callback", [](MContentData& d) { d.paintCallback = &PaintNothing; }},
    {"borders", [](MContentData& d) { d.SetBorders({1, 0}); }},
    {"border y", [](MContentData& d) { d.borderY = 2; }},
    {"alignment", [](MContentData& d) { d.alignment = 0; }},
    {"held mode", [](MContentData& d) { d.heldMode = MContentData::HeldNotOwned; }},
};

// Both directions are checked, so a comparison that holds one way but not the other also fails.
TEST(ContentLook, EveryShownFieldTellsTwoRecordsApart)
{
    const MContent original = MContent::FromText("4.5 dB");
    for (const LookEdit& e : kLookEdits) {
        MContent changed = original;
        e.edit(changed.Edit());
        // Guards that the edit detached; on a shared record the two handles would show the same
        // record and the check below would mean nothing.
        ASSERT_NE(changed.GetData(), original.GetData()) << e.what;
        EXPECT_FALSE(changed.ShowsSameAs(original)) << e.what;
        EXPECT_FALSE(original.ShowsSameAs(changed)) << e.what;
    }
}

// Equality goes by fields: shared, detached and rebuilt records with equal fields compare equal.
// Two handles without a record also compare equal, but a handle without a record differs from one
// holding empty text.
TEST(ContentLook, SharedCopiedAndRebuiltRecordsShowTheSame)
{
    const MContent original = MContent::FromText("4.5 dB");
    MContent shared = original;
    EXPECT_TRUE(shared.ShowsSameAs(original));
    MContent detached = original;
    detached.Edit().SetText("4.5 dB"); // its own record, equal fields
    ASSERT_NE(detached.GetData(), original.GetData());
    EXPECT_TRUE(detached.ShowsSameAs(original));
    EXPECT_TRUE(MContent::FromText("4.5 dB").ShowsSameAs(original));
    EXPECT_TRUE(MContent().ShowsSameAs(MContent()));
    EXPECT_FALSE(MContent().ShowsSameAs(MContent::FromText("")));
}

// Both objects are borrowed, so nothing is deleted; the result depends on which object is held,
// not on its contents.
TEST(ContentLook, HeldObjectsCompareByIdentity)
{
    int alive = 0;
    Tracked first(alive);
    Tracked second(alive);
    MContent a = MContent::FromText("x");
    a.Edit().SetHeldObject(&first, false);
    MContent sameObject = MContent::FromText("x");
    sameObject.Edit().SetHeldObject(&first, false);
    MContent otherObject = MContent::FromText("x");
    otherObject.Edit().SetHeldObject(&second, false);
    EXPECT_TRUE(a.ShowsSameAs(sameObject));
    EXPECT_FALSE(a.ShowsSameAs(otherObject));
}

// A control's value text is shown through ShowText: every edit of a shown
// record makes it refill to exactly what FromText gives (in place while
// unshared), a record that shows that already stays, and another handle
// sharing the record keeps what it showed.
TEST(ContentShowText, RefillsToThePlainTextAndLeavesSharersAlone)
{
    // FromText gives these layout flags already, as the kept case below shows by returning false.
    constexpr uint8_t kFlags = MContentData::LayoutSingleLine | MContentData::LayoutVerticallyCentred;
    const MContent wanted = MContent::FromText("4.5 dB");
    for (const LookEdit& e : kLookEdits) {
        // With shared true another handle keeps the edited record, so ShowText must detach instead
        // of refilling in place.
        for (const bool shared : {false, true}) {
            MContent shown = MContent::FromText("4.5 dB");
            e.edit(shown.Edit());
            MContent before = shown;
            // Detaching the snapshot keeps its look fixed even if ShowText later changes the
            // record it came from.
            before.MakeUnshared(); // what it showed, in a record of its own
            MContent sharer;
            if (shared)
                sharer = shown;
            const MContentData* record = shown.GetData();
            // true because every row's edit made the record differ from wanted.
            EXPECT_TRUE(shown.ShowText("4.5 dB", kFlags)) << e.what;
            EXPECT_TRUE(shown.ShowsSameAs(wanted)) << e.what;
            if (shared)
                EXPECT_TRUE(sharer.ShowsSameAs(before)) << e.what << ": the sharer keeps its look";
            else
                EXPECT_EQ(shown.GetData(), record) << e.what << ": refilled in place";
        }
    }
    // Already matching text and flags: ShowText returns false and keeps the same record.
    MContent kept = MContent::FromText("4.5 dB");
    const MContentData* record = kept.GetData();
    EXPECT_FALSE(kept.ShowText("4.5 dB", kFlags));
    EXPECT_EQ(kept.GetData(), record);
    // Only the flags differ here, and that still counts as a change.
    EXPECT_TRUE(kept.ShowText("4.5 dB", 0x19)) << "other layout flags";
    MContent none;
    // A handle without a record gets one and then matches FromText("").
    EXPECT_TRUE(none.ShowText("", kFlags));
    EXPECT_TRUE(none.ShowsSameAs(MContent::FromText("")));
    MContent other = MContent::FromText("x");
    // ShowContent returns false for an equal look; for a different one it takes the other handle's
    // record, sharing it rather than copying fields.
    EXPECT_FALSE(other.ShowContent(MContent::FromText("x")));
    EXPECT_TRUE(other.ShowContent(wanted));
    EXPECT_EQ(other.GetData(), wanted.GetData()) << "takes the other's record";
}

}  // namespace
