#include "core/MTranslate.h"

#include <atomic>
#include <vector>

namespace {

struct Entry {
    MString text;
    MString context;
    MString translation;
};

// Orders entries by text, then context, both case-insensitively.
int64_t CompareKeys(const Entry& entry, const MString& text, const MString& context) noexcept
{
    const int64_t byText = MString::CompareNoCase(entry.text, text);
    return byText != 0 ? byText : MString::CompareNoCase(entry.context, context);
}

std::atomic<MTranslationDictionary*> gInstalledDictionary{nullptr};

} // namespace

struct MTranslationDictionary::Bucket {
    std::vector<Entry> entries;

    // The index of the entry with the key, or of the place it belongs.
    size_t LowerBound(const MString& text, const MString& context, bool& found) const noexcept
    {
        size_t low = 0;
        size_t high = entries.size();
        found = false;
        while (low < high) {
            const size_t middle = low + (high - low) / 2;
            const int64_t order = CompareKeys(entries[middle], text, context);
            if (order < 0)
                low = middle + 1;
            else
                high = middle;
        }
        found = low < entries.size() && CompareKeys(entries[low], text, context) == 0;
        return low;
    }
};

MTranslationDictionary::MTranslationDictionary()
    : fBuckets(new Bucket[kBucketCount]), fValid(1), fAttachedMode(0), fAttachedObject(nullptr)
{
}

MTranslationDictionary::~MTranslationDictionary()
{
    delete[] fBuckets;
    fValid = 0;
    if (fAttachedMode == kOwnedObject)
        delete fAttachedObject;
}

int32_t MTranslationDictionary::BucketOf(const MString& text, const MString& context) noexcept
{
    return (text.Hash() ^ context.Hash()) & (kBucketCount - 1);
}

void MTranslationDictionary::Add(const MString& text, const MString& context, const MString& translation)
{
    Bucket& bucket = fBuckets[BucketOf(text, context)];
    bool found = false;
    const size_t at = bucket.LowerBound(text, context, found);
    if (found)
        bucket.entries[at].translation = translation;
    else
        bucket.entries.insert(bucket.entries.begin() + static_cast<std::ptrdiff_t>(at), Entry{text, context, translation});
}

const MString* MTranslationDictionary::Find(const MString& text, const MString& context) const noexcept
{
    const Bucket& bucket = fBuckets[BucketOf(text, context)];
    bool found = false;
    const size_t at = bucket.LowerBound(text, context, found);
    return found ? &bucket.entries[at].translation : nullptr;
}

int32_t MTranslationDictionary::GetCount() const noexcept
{
    size_t count = 0;
    for (int32_t i = 0; i < kBucketCount; ++i)
        count += fBuckets[i].entries.size();
    return static_cast<int32_t>(count);
}

void MTranslationDictionary::SetAttachedObject(MObject* object, int32_t mode) noexcept
{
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
