/*
 * Stores translations in 256 buckets chosen by hashing text and context, each bucket a sorted
 * array searched by binary lookup with case-insensitive keys. Add and Find both pick the bucket
 * with BucketOf and search it with CompareKeys, so an entry is found in the bucket it was added
 * to. One process-wide dictionary can be installed through an atomic pointer that owns it.
 * MTranslateMessage looks messages up there with an empty context.
 */
#include "core/MTranslate.h"

#include "core/MArray.h"

#include <atomic>

// One entry of a dictionary bucket (a named type: the buckets hold it).
struct MTranslationEntry {
    MString text;
    MString context;
    MString translation;
};

namespace {

// Borrows the caller's strings for one search without building an entry, so it must not outlive
// them.
struct Key {
    const MString& text;
    const MString& context;
};

// Orders entries by text, then context, both case-insensitively.
int64_t CompareKeys(const MTranslationEntry& entry, const Key& key) noexcept
{
    const int64_t byText = MString::CompareNoCase(entry.text, key.text);
    return byText != 0 ? byText : MString::CompareNoCase(entry.context, key.context);
}

int64_t CompareEntries(const MTranslationEntry& a, const MTranslationEntry& b) noexcept
{
    return CompareKeys(a, Key{b.text, b.context});
}

// Owns the installed dictionary; installing swaps the pointer and deletes the old dictionary.
std::atomic<MTranslationDictionary*> gInstalledDictionary{nullptr};

} // namespace

// Entries in key order, each key once.
struct MTranslationDictionary::Bucket {
    MArray<MTranslationEntry> entries;
};

MTranslationDictionary::MTranslationDictionary()
    : fBuckets(std::make_unique<Bucket[]>(kBucketCount)), fValid(1), fAttachedMode(0), fAttachedObject(nullptr)
{
}

MTranslationDictionary::~MTranslationDictionary()
{
    fValid = 0;
    if (fAttachedMode == kOwnedObject)
        delete fAttachedObject;
}

int32_t MTranslationDictionary::BucketOf(const MString& text, const MString& context) noexcept
{
    // Example: hashes 0x1234 and 0x00FF give 0x12CB, masked to bucket 0xCB (203); the mask relies
    // on kBucketCount being a power of two.
    return (text.Hash() ^ context.Hash()) & (kBucketCount - 1);
}

void MTranslationDictionary::Add(const MString& text, const MString& context, const MString& translation)
{
    MArray<MTranslationEntry>& entries = fBuckets[BucketOf(text, context)].entries;
    // A pair already present only gets its translation replaced, keeping one entry per key so
    // FindSorted stays exact.
    const int32_t at = entries.FindSorted(Key{text, context}, &CompareKeys);
    if (at >= 0)
        entries[at].translation = translation;
    else
        entries.InsertSorted(MTranslationEntry{text, context, translation}, &CompareEntries);
}

const MString* MTranslationDictionary::Find(const MString& text, const MString& context) const noexcept
{
    const MArray<MTranslationEntry>& entries = fBuckets[BucketOf(text, context)].entries;
    const int32_t at = entries.FindSorted(Key{text, context}, &CompareKeys);
    return at >= 0 ? &entries[at].translation : nullptr;
}

int32_t MTranslationDictionary::GetCount() const noexcept
{
    int32_t count = 0;
    for (int32_t i = 0; i < kBucketCount; ++i)
        count += fBuckets[i].entries.GetCount();
    return count;
}

void MTranslationDictionary::SetAttachedObject(MObject* object, int32_t mode) noexcept
{
    // An owned object is deleted only when a different one replaces it, so passing the same
    // pointer again never frees it.
    if (fAttachedMode == kOwnedObject && fAttachedObject != object)
        delete fAttachedObject;
    fAttachedObject = object;
    fAttachedMode = mode;
}

MString MTranslate(const MTranslationDictionary* dictionary, const MString& text, const MString& context)
{
    if (dictionary)
        if (const MString* translation = dictionary->Find(text, context))
            return *translation;
    return text;
}

MTranslationDictionary* MGetTranslationDictionary() noexcept
{
    return gInstalledDictionary.load(std::memory_order_acquire);
}

void MInstallTranslationDictionary(MTranslationDictionary* dictionary) noexcept
{
    delete gInstalledDictionary.exchange(dictionary, std::memory_order_acq_rel);
}

void MReleaseTranslationDictionary() noexcept
{
    MInstallTranslationDictionary(nullptr);
}

MString MTranslateMessage(const MString& message)
{
    const MTranslationDictionary* dictionary = MGetTranslationDictionary();
    return dictionary ? MTranslate(dictionary, message, MString()) : message;
}
