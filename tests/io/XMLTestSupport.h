/*
 * Wraps MXMLItem loading and writing around in-memory streams and turns an item's attributes and
 * sub-items into UTF-8 strings, so XML tests can compare plain text and vectors. LoadText and
 * WriteText each build a fresh MMemoryStream. FillStream seeks back to the start after writing, so
 * a read begins at the first byte.
 */
#pragma once
// Helpers of the XML tests.

#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "tests/io/StreamTestSupport.h"

#include <string>
#include <vector>

// A memory stream holding the bytes, positioned at the start.
inline void FillStream(MMemoryStream& stream, const std::string& bytes)
{
    stream.Write(bytes.data(), int32_t(bytes.size()));
    stream.Seek(0, MStream::kFromStart);
}

inline bool LoadText(MXMLItem& item, const std::string& bytes)
{
    MMemoryStream stream;
    FillStream(stream, bytes);
    return item.Load(stream);
}

inline std::string WriteText(const MXMLItem& item, bool compact, const char* encoding = "utf-8")
{
    MMemoryStream stream;
    item.Write(stream, compact, encoding);
    // Contents takes the stream's valid bytes, so the result is exactly what Write produced.
    return Contents(stream);
}

inline std::vector<std::string> AttributeNames(const MXMLItem& item)
{
    std::vector<std::string> names;
    for (const MAttribute* attribute : item.GetAttributes())
        names.push_back(Text(attribute->name));
    return names;
}

inline std::vector<std::string> AttributeTexts(const MXMLItem& item)
{
    std::vector<std::string> texts;
    // Each entry is name=value in the order GetAttributes gives, so one comparison checks names
    // and values together.
    for (const MAttribute* attribute : item.GetAttributes())
        texts.push_back(Text(attribute->name) + "=" + Text(attribute->value));
    return texts;
}

inline std::vector<std::string> SubItemNames(const MXMLItem& item)
{
    std::vector<std::string> names;
    for (const MXMLItem* sub : item.GetSubItems())
        names.push_back(Text(sub->name));
    return names;
}
