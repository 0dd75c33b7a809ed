/*
 * Tests a dictionary that maps names to values, ignoring case, in a fixed number of buckets. A
 * seeded random run checks every lookup against a standard hash map keyed by the case-folded name.
 * It also checks that each record sits in the bucket its hash picks, in case-insensitive order.
 * Further cases check that an equal key adds a second record rather than replacing one, and that
 * destruction drops key references and deletes only an owned attached object. The last checks that
 * Clear frees the storage of every bucket.
 */
#include "core/MHashedDictionary.h"

#include <gtest/gtest.h>

#include <cctype>
#include <random>
#include <string>
#include <unordered_map>

#include "tests/core/NameTestSupport.h"

namespace {

// Counts its own destruction through the referenced integer, so a test can tell whether the
// dictionary deleted an attached object; the counter must outlive the object.
struct CountedObject : MObject {
    explicit CountedObject(int& deletions) : deletions(deletions) {}
    ~CountedObject() override { ++deletions; }
    int& deletions;
};

// Random names (shared prefixes, long names whose hash reads few positions)
// against a hash map keyed by the case-folded name.
TEST(MHashedDictionary, MatchesACaseFoldingMapOnRandomKeys)
{
    // A fixed seed gives the same keys on every run, so a failing query can be reproduced.
    std::mt19937 random(99);
    MHashedDictionary<32> dictionary;
    std::unordered_map<std::string, int64_t> reference;
    auto randomName = [&] {
        // About one name in four gets a shared prefix, so many keys agree in their first
        // characters and differ only later.
        const std::string prefix = (random() % 4 == 0) ? "windows-12" : "";
        return prefix + RandomName(random, "abcdefgABCDEFG-_ 0123", 1, 20);
    };
    for (int i = 0; i < 2000; ++i) {
        const std::string name = randomName();
        // emplace fails when the folded form is already present, as with "aB" after "Ab"; such a
        // name is skipped so each folded key has one record and Find has a single right answer.
        if (!reference.emplace(Folded(name), i).second)
            continue;  // unique keys: the reference has no duplicates to choose from
        dictionary.Insert(Wide(name), i);
    }
    EXPECT_EQ(dictionary.GetCount(), static_cast<int32_t>(reference.size()));
    for (const auto& [key, value] : reference) {
        // Each stored key is queried in a random case, so lookups must ignore case as the folded
        // reference does.
        const std::string query = RandomCase(key, random);
        const int64_t* found = dictionary.Find(Wide(query));
        ASSERT_NE(found, nullptr) << query;
        EXPECT_EQ(*found, value);
    }
    // Fresh random names give a mix of hits and misses; Find must return null exactly when the
    // reference lacks the folded name.
    for (int q = 0; q < 2000; ++q) {
        const std::string query = randomName();
        const int64_t* found = dictionary.Find(Wide(query));
        EXPECT_EQ(found != nullptr, reference.count(Folded(query)) == 1) << query;
    }
    // Each record sits in the bucket its hash chooses, in CompareNoCase order.
    for (int32_t b = 0; b < 32; ++b) {
        const auto& bucket = dictionary.GetBucket(b);
        for (int32_t i = 0; i < bucket.GetCount(); ++i) {
            // With 32 buckets the low five bits of the hash pick the bucket: a hash of 70 (64 + 6)
            // lands in bucket 6.
            EXPECT_EQ(bucket[i].key.Hash() & 31, b);
            if (i > 0) {
                EXPECT_LE(MString::CompareNoCase(bucket[i - 1].key, bucket[i].key), 0);
            }
        }
    }
}

// The test accepts either value from Find, since it does not fix which of two equal keys comes
// first.
TEST(MHashedDictionary, EqualKeyAddsAnotherRecord)
{
    MHashedDictionary<8> dictionary;
    dictionary.Insert("utf-8", 1);
    dictionary.Insert("UTF-8", 2);
    EXPECT_EQ(dictionary.GetCount(), 2);
    const int64_t* found = dictionary.Find("Utf-8");
    ASSERT_NE(found, nullptr);
    EXPECT_TRUE(*found == 1 || *found == 2);
    EXPECT_EQ(dictionary.Find("utf-16"), nullptr);
}

TEST(MHashedDictionary, DestructionReleasesKeysAndTheOwnedAttachedValue)
{
    const MString key = Wide("shared key");
    int deletions = 0;
    {
        MHashedDictionary<4> dictionary;
        dictionary.Insert(key, 7);
        // The dictionary holds a second reference to the same string, so the count goes from 1 to
        // 2 and must fall back once the dictionary is gone.
        EXPECT_EQ(key.GetReferenceCount(), 2);
        // The true flag hands ownership to the dictionary, so its destruction must delete the
        // object and raise the counter.
        dictionary.GetAttachedValue().SetObject(new CountedObject(deletions), true);
    }
    EXPECT_EQ(key.GetReferenceCount(), 1);
    EXPECT_EQ(deletions, 1);

    // A stack object attached without ownership must not be deleted, so the counter stays at 1.
    CountedObject notOwned(deletions);
    {
        MHashedDictionary<4> dictionary;
        dictionary.GetAttachedValue().SetObject(&notOwned, false);
    }
    EXPECT_EQ(deletions, 1);
}

TEST(MHashedDictionary, ClearEmptiesEveryBucket)
{
    MHashedDictionary<16, const char*> dictionary;
    static const char kValue[] = "codec";
    dictionary.Insert("macintosh", kValue);
    dictionary.Insert("windows-1252", kValue);
    dictionary.Clear();
    EXPECT_EQ(dictionary.GetCount(), 0);
    EXPECT_EQ(dictionary.Find("macintosh"), nullptr);
    // Clear must free each bucket's storage, not just empty it, so every capacity is zero
    // afterwards.
    for (int32_t b = 0; b < 16; ++b)
        EXPECT_EQ(dictionary.GetBucket(b).GetCapacity(), 0);
}

}  // namespace
