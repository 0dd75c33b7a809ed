/*
 * Holds a DSP object's link to its preset manager. Copying and assignment carry the owner, domain,
 * flag and current preset, but never the attachment. SetOwner forgets the current preset only when
 * the domain really changes, and StoreCurrentPresetID moves the current preset's ID and name
 * between the record and an XML item in either direction.
 */
#include "dsp/MPresetIdentity.h"

#include "io/MXMLItem.h"

MPresetIdentity::MPresetIdentity(const MPresetIdentity& other)
    : current(other.current), fOwner(other.fOwner), fDomainName(other.fDomainName), fFlag(other.fFlag)
{
}

MPresetIdentity& MPresetIdentity::operator=(const MPresetIdentity& other)
{
    current = other.current;
    fOwner = other.fOwner;
    fDomainName = other.fDomainName;
    fFlag = other.fFlag;
    return *this;
}

void MPresetIdentity::SetOwner(void* object, const MString& domainName, int32_t flag)
{
    fOwner = object;
    fFlag = flag;
    if (MString::CompareNoCase(domainName, fDomainName) != 0) {
        fDomainName = domainName;
        current = CurrentPresetRecord();
    }
}

void MPresetIdentity::StoreCurrentPresetID(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const struct {
        const char* name;
        MString& value;
    } fields[] = {{"CurrentPresetID", current.id}, {"CurrentPresetName", current.name}};
    for (const auto& field : fields) {
        // Reading overwrites both fields, with an empty string when an attribute is absent.
        // Writing removes an empty field's attribute so no stale value survives.
        if (!context.IsWriting())
            field.value = item.GetAttribute(field.name, MString());
        else if (field.value.IsEmpty())
            item.RemoveAttribute(field.name);
        else
            item.SetAttribute(field.name, field.value);
    }
}
