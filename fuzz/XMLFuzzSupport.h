#pragma once
// Shared by the XML fuzzers.

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include <cstddef>
#include <cstdint>
#include <string>

// The fuzzer's bytes as an XML document in root; false when they are none
// (a refusal with MException is an answer, not a finding).
inline bool LoadFuzzedXML(const uint8_t* data, size_t size, MXMLItem& root)
{
    MMemoryStream stream;
    if (size > 0)
        stream.Attach(static_cast<const void*>(data), static_cast<int32_t>(size));
    try {
        return root.Load(stream);
    } catch (const MException&) {
        return false;
    }
}

// The loader keeps both of two attributes of one name, each read storing
// them in the other order; such trees are not a fixed point.
inline bool RepeatsAttributeNames(const MXMLItem& item)
{
    for (int32_t i = 1; i < item.GetAttributeCount(); ++i) {
        if (MString::CompareNoCase(item.GetAttributes()[i - 1]->name, item.GetAttributes()[i]->name) == 0)
            return true;
    }
    return false;
}

inline bool TreeRepeatsAttributeNames(MXMLItem& root)
{
    if (RepeatsAttributeNames(root))
        return true;
    MXMLTreeIterator iterator(&root);
    while (const MXMLItem* item = iterator.Next()) {
        if (RepeatsAttributeNames(*item))
            return true;
    }
    return false;
}

// An element as the UTF-8 XML text it writes, for comparing two trees.
inline std::string FuzzedXMLText(const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, true, "utf-8");
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    stream.Seek(0, MStream::kFromStart);
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}
