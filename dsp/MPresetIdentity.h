#pragma once
// What the DSP objects keep of the preset manager that serves them: the
// managed object, its domain name and the current preset's identity, stored
// with the object's state. The preset engine attaches its manager to it, so
// the manager lives and dies with the object without dsp knowing it.

#include "core/MCurrentPresetRecord.h"
#include "core/MString.h"

#include <cstdint>
#include <memory>

struct XMLStoreContext;

// Whatever the preset engine keeps with an object (its manager).
class MPresetIdentityAttachment {
public:
    virtual ~MPresetIdentityAttachment() = default;
};

class MPresetIdentity {
public:
    MPresetIdentity() = default;
    // A copy takes the owner, domain and current preset; the attachment
    // stays with the object it was made for.
    MPresetIdentity(const MPresetIdentity& other);
    MPresetIdentity& operator=(const MPresetIdentity& other);

    // Keeps the object and flag; a domain other than the stored one (case
    // ignored) replaces it and forgets the current preset.
    void SetOwner(void* object, const MString& domainName, int32_t flag);
    // "CurrentPresetID" (folder path and name joined by '~') and
    // "CurrentPresetName", each written only when set.
    void StoreCurrentPresetID(XMLStoreContext& context);

    void* GetOwner() const { return fOwner; }
    const MString& GetDomainName() const { return fDomainName; }
    int32_t GetFlag() const { return fFlag; }

    MPresetIdentityAttachment* GetAttachment() const { return fAttachment.get(); }
    void SetAttachment(std::unique_ptr<MPresetIdentityAttachment> attachment) { fAttachment = std::move(attachment); }

    // The manager reads and writes the current preset here.
    CurrentPresetRecord current;

private:
    void* fOwner = nullptr;
    MString fDomainName;
    int32_t fFlag = 0;
    std::unique_ptr<MPresetIdentityAttachment> fAttachment;
};

// The preset base of objects that store themselves whole: the preset
// machinery stores them and lets them finish a random setting.
class MPresetBaseWithStore {
public:
    virtual ~MPresetBaseWithStore() = default;
    virtual void Store(XMLStoreContext& context) = 0;
    virtual void AfterRandomize() = 0;
};
