#pragma once
// The value creators of the XML GUI loader, by type name: a GUI description
// declares a value as an element whose "type" names its class, with its
// range, default and format as further attributes. The GUI core's control
// class reaches this registry as MControl::MXmlLoader and adds its control
// creators to it.

#include "core/MList.h"
#include "core/MString.h"

#include <memory>

class MXMLItem;
class MValue;

class MXmlLoader {
public:
    class ValueCreator {
    public:
        explicit ValueCreator(const MString& typeName);
        virtual ~ValueCreator() = default;
        const MString& GetTypeName() const { return fTypeName; }
        // The type name's hash with case and accents folded.
        uint32_t GetTypeNameHash() const { return fTypeNameHash; }
        // A new value, owned by the caller, defined by the item.
        virtual MValue* Create(MXMLItem& item) = 0;

    private:
        MString fTypeName;
        uint32_t fTypeNameHash;
    };

    // The creator of value class T; MValueCreation<T> says how T is made.
    template <class T>
    class Value;

    // Registers every value type.
    MXmlLoader();
    ~MXmlLoader();
    MXmlLoader(const MXmlLoader&) = delete;
    MXmlLoader& operator=(const MXmlLoader&) = delete;

    // A name already registered keeps its first creator (the new one is
    // deleted). Returns whether it was added.
    bool RegisterValueCreator(std::unique_ptr<ValueCreator> creator);
    template <class T>
    bool RegisterValue(const char* typeName);
    // The creator registered under the name (case ignored), or null.
    ValueCreator* FindValueCreator(const MString& typeName) const;
    // The value the item's required "type" names, or null for an unknown
    // type. Throws MException when the item has no "type".
    MValue* CreateValue(MXMLItem& item) const;

private:
    static constexpr int32_t kBucketCount = 32;
    void RegisterValueTypes();

    MList<ValueCreator> fBuckets[kBucketCount];
};
