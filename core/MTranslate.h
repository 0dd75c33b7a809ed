#pragma once

#include "core/MObject.h"
#include "core/MString.h"

#include <memory>

// A translation dictionary: 256 hashed buckets, each sorted by text and then
// context (both case-insensitively). Nothing in the system installs one, so
// messages read as written; the hook exists so that one can be installed.
class MTranslationDictionary : public MObject {
public:
    static constexpr int32_t kBucketCount = 256;
    // Attached-object mode that makes the dictionary delete the object.
    static constexpr int32_t kOwnedObject = 2;

    MTranslationDictionary();
    ~MTranslationDictionary() override;
    MTranslationDictionary(const MTranslationDictionary&) = delete;
    MTranslationDictionary& operator=(const MTranslationDictionary&) = delete;

    // Adds a translation or replaces the one stored for the same pair.
    void Add(const MString& text, const MString& context, const MString& translation);
    // The stored translation, or null.
    const MString* Find(const MString& text, const MString& context) const noexcept;
    int32_t GetCount() const noexcept;

    // An object kept with the dictionary; with mode kOwnedObject it is
    // deleted with the dictionary.
    void SetAttachedObject(MObject* object, int32_t mode) noexcept;
    MObject* GetAttachedObject() const noexcept { return fAttachedObject; }

    static int32_t BucketOf(const MString& text, const MString& context) noexcept;

private:
    struct Bucket;
    std::unique_ptr<Bucket[]> fBuckets;
    uint32_t fValid;
    int32_t fAttachedMode;
    MObject* fAttachedObject;
};

// The translation stored for (text, context), or a copy of the text; a null
// dictionary translates nothing.
MString MTranslate(const MTranslationDictionary* dictionary, const MString& text, const MString& context);

// The process's installed dictionary (null when none).
MTranslationDictionary* MGetTranslationDictionary() noexcept;
// Installs a dictionary, taking ownership; the previous one is deleted.
void MInstallTranslationDictionary(MTranslationDictionary* dictionary) noexcept;
// Deletes the installed dictionary (at module destruction).
void MReleaseTranslationDictionary() noexcept;
// A message as thrown: translated when a dictionary is installed, with an
// empty context.
MString MTranslateMessage(const MString& message);
