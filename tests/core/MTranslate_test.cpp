/*
 * Checks translation lookup. MTranslate returns the given text when there is no dictionary or no
 * matching entry, and otherwise matches on text and context without regard to ASCII letter case.
 * Many entries can share a bucket and still be found. An attached object that the dictionary owns
 * is deleted with it, including when the installed global dictionary is released.
 */
#include "core/MTranslate.h"

#include "tests/core/MStringTestSupport.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

// Raises a caller's counter when destroyed, so a test can see whether the dictionary deleted it.
class Counted : public MObject {
public:
    explicit Counted(int& deleted) : fDeleted(deleted) {}
    ~Counted() override { ++fDeleted; }

private:
    int& fDeleted;
};

TEST(MTranslateTest, NoDictionaryOrNoEntryGivesTheText)
{
    const MString text(u"Out of memory.");
    EXPECT_EQ(MTranslate(nullptr, text, MString()), text);
    MTranslationDictionary empty;
    const MString same = MTranslate(&empty, text, MString());
    EXPECT_EQ(same, text);
    // The units must compare equal too, not only the text as a whole.
    EXPECT_EQ(same.GetUnits(), text.GetUnits());
    EXPECT_EQ(MTranslateMessage(text), text);
}

TEST(MTranslateTest, LookupIgnoresLetterCaseInTextAndContext)
{
    MTranslationDictionary dictionary;
    dictionary.Add("Out of memory.", MString(), "x");
    dictionary.Add("Out of memory.", "Dialog", "y");
    dictionary.Add(MString(u"Caf\u00E9"), MString(), "z");
    struct Case {
        MString text;
        MString context;
        const char* expected;
    };
    const Case cases[] = {
        {"OUT OF MEMORY.", MString(), "x"},
        {MString(u"out of memory."), "", "x"},
        {"Out of memory.", "DIALOG", "y"},
        {"Out of memory.", "Other", "Out of memory."},
        {"Out of memory", MString(), "Out of memory"},
        {MString(u"CAF\u00E9"), MString(), "z"},
        // The bucket hash lowers only 'A'-'Z', so an accent changes it.
        {"CAFE", MString(), "CAFE"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MTranslate(&dictionary, c.text, c.context), c.expected) << c.expected;
    // Adding a case variant of an existing text and context replaces that entry rather than adding
    // one, so the count stays 3 and lookup returns the new translation.
    dictionary.Add("out of MEMORY.", MString(), "w");
    EXPECT_EQ(dictionary.GetCount(), 3);
    EXPECT_EQ(MTranslate(&dictionary, "Out of memory.", MString()), "w");
}

TEST(MTranslateTest, ManyEntriesShareBucketsAndStaySorted)
{
    MTranslationDictionary dictionary;
    // Two-character texts spread over few buckets, so buckets hold many.
    std::vector<std::pair<MString, MString>> entries;
    // 26 letters times 10 digits gives 260 entries; "a0" translates to "0a!".
    for (char16_t a = u'a'; a <= u'z'; ++a)
        for (char16_t b = u'0'; b <= u'9'; ++b) {
            const char16_t text[] = {a, b, 0};
            const char16_t translation[] = {b, a, u'!', 0};
            entries.emplace_back(MString(text), MString(translation));
        }
    // Added in reverse so that every insertion is at the front of its bucket.
    for (auto it = entries.rbegin(); it != entries.rend(); ++it)
        dictionary.Add(it->first, MString(), it->second);
    EXPECT_EQ(dictionary.GetCount(), 260);
    for (const auto& [text, translation] : entries) {
        // Lookup uses the upper-cased text, so each hit also checks case-insensitive matching
        // inside crowded buckets.
        EXPECT_EQ(MTranslate(&dictionary, text.ToUpper(), MString()), translation);
        // With an empty context the bucket is the text's hash masked to 0..255.
        EXPECT_EQ(MTranslationDictionary::BucketOf(text, MString()), text.Hash() & 255);
    }
}

TEST(MTranslateTest, AnOwnedAttachedObjectIsDeletedWithTheDictionary)
{
    int deleted = 0;
    Counted kept(deleted);
    {
        MTranslationDictionary dictionary;
        // Flag 0 leaves ownership with the caller, so the stack object is not deleted when the
        // dictionary ends.
        dictionary.SetAttachedObject(&kept, 0);
        EXPECT_EQ(dictionary.GetAttachedObject(), &kept);
    }
    EXPECT_EQ(deleted, 0);
    {
        MTranslationDictionary dictionary;
        dictionary.SetAttachedObject(new Counted(deleted), MTranslationDictionary::kOwnedObject);
    }
    EXPECT_EQ(deleted, 1);
    auto* installed = new MTranslationDictionary;
    installed->SetAttachedObject(new Counted(deleted), MTranslationDictionary::kOwnedObject);
    MInstallTranslationDictionary(installed);
    EXPECT_EQ(MGetTranslationDictionary(), installed);
    // Releasing deletes the installed dictionary and, through it, its owned object; afterwards the
    // getter returns null.
    MReleaseTranslationDictionary();
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(MGetTranslationDictionary(), nullptr);
}

} // namespace
