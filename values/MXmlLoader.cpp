/*
 * Keeps value creators in 32 buckets, each chosen by the low five bits of a type name's folded
 * hash and each sorted by name with case ignored. Construction fills the buckets with the built-in
 * types. CreateValue reads an item's "type", finds its creator and lets it build the value.
 * Lookups compare hashes first and compare names only when the hashes match.
 */
#include "values/MXmlLoader.h"

#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"
#include "values/MDrawingEnumerations.h"
#include "values/MGUIEnumerations.h"
#include "values/MThreadEnumerations.h"
#include "values/MValueCreators.h"

MXmlLoader::MXmlLoader()
{
    RegisterValueTypes();
}

MXmlLoader::~MXmlLoader() = default;

// The hash is computed once at registration, so every lookup can reject most entries by comparing
// integers.
MXmlLoader::ValueCreator::ValueCreator(const MString& typeName)
    : fTypeName(typeName), fTypeNameHash(MFoldedNameHash(typeName))
{
}

bool MXmlLoader::RegisterValueCreator(std::unique_ptr<ValueCreator> creator)
{
    // kBucketCount is a power of two, so masking picks the bucket; a hash of 0x45 lands in bucket
    // 5.
    MList<ValueCreator>& bucket = fBuckets[creator->GetTypeNameHash() & (kBucketCount - 1)];
    int32_t position = 0;
    while (position < bucket.GetCount()) {
        // Walks to the first name that sorts after the new one. An equal name (case ignored)
        // returns early, and the unique_ptr then deletes the new creator.
        const int64_t order = MString::CompareNoCase(bucket[position]->GetTypeName(), creator->GetTypeName());
        if (order == 0)
            return false;
        if (order > 0)
            break;
        ++position;
    }
    // The bucket keeps a raw pointer, so the unique_ptr gives up ownership only after the
    // insertion.
    bucket.InsertAt(position, creator.get());
    creator.release();
    return true;
}

MXmlLoader::ValueCreator* MXmlLoader::FindValueCreator(const MString& typeName) const
{
    const uint32_t hash = MFoldedNameHash(typeName);
    const MList<ValueCreator>& bucket = fBuckets[hash & (kBucketCount - 1)];
    for (int32_t i = 0; i < bucket.GetCount(); ++i)
        if (bucket[i]->GetTypeNameHash() == hash && (bucket[i]->GetTypeName() == typeName ||
                                                      MString::CompareNoCase(bucket[i]->GetTypeName(), typeName) == 0))
            return bucket[i];
    return nullptr;
}

MValue* MXmlLoader::CreateValue(MXMLItem& item) const
{
    ValueCreator* creator = FindValueCreator(item.GetRequiredAttribute("type"));
    // An unknown type yields null instead of throwing.
    return creator ? creator->Create(item) : nullptr;
}

void MXmlLoader::RegisterValueTypes()
{
    // "int" and "int32" each get their own creator for MValueInt. A name registered twice would
    // keep only its first creator.
    RegisterValue<MValueInt>("int");
    RegisterValue<MValueInt>("int32");
    RegisterValue<MValueInt64>("int64");
    RegisterValue<MValueInt16>("int16");
    RegisterValue<MValueFloat>("float");
    RegisterValue<MValueDouble>("double");
    RegisterValue<MValueStepDouble>("stepdouble");
    RegisterValue<MValuePercents>("percents");
    RegisterValue<MValueSignalGeneratorShape>("signalgeneratorshape");
    RegisterValue<MValueFrequency>("frequency");
    RegisterValue<MValueFrequencyLog>("frequencylog");
    RegisterValue<MValueFrequencyLinear>("frequencylinear");
    RegisterValue<MValueVolume>("volume");
    RegisterValue<MValuePan>("panorama");
    RegisterValue<MValuePitch>("pitch");
    RegisterValue<MValueTimeMS>("timems");
    RegisterValue<MValueEnum<MCheckBoxState>>("checkboxstate");
    RegisterValue<MValueEnum<MModalValue>>("modalvalue");
    RegisterValue<MValueEnum<MCaptionType>>("captiontype");
    RegisterValue<MValueEnum<MControlType>>("controltype");
    RegisterValue<MValueEnum<MThreadPriority>>("threadpriority");
    RegisterValue<MValueEnum<MLocale::Country>>("country");
    RegisterValue<MValueEnum<MLocale::Language>>("language");
    RegisterValue<MValueEnum<MVerticalObjectLayout>>("verticalobjectlayout");
    RegisterValue<MValueEnum<MHorizontalObjectLayout>>("horizontalobjectlayout");
    RegisterValue<MValueEnum<MStdColor>>("stdcolor");
    RegisterValue<MValueEnum<MStdFont>>("stdfont");
    RegisterValue<MValueEnum<MStdCursor>>("stdcursor");
    RegisterValue<MValueEnum<MStdBitmap>>("stdbitmap");
    RegisterValue<MValueEnum<MStdIcon>>("stdicon");
}
