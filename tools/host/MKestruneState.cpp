/*
 * Wraps the product's state chunk as an XML tree. The constructor decompresses the chunk into
 * fRoot and locates fEffect, the element holding the track keys. The getters and setters then read
 * and write attributes on that element only. Encode serialises the whole tree again, so changes
 * made through the setters appear in the chunk it returns. fEffect is a non-owning pointer into
 * the tree fRoot owns, valid for the object's lifetime.
 */
#include "tools/host/MKestruneState.h"

#include <cstring>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

namespace {

// The keys and values come from the caller's buffers: the string keeps a copy.
MString Copied(const char* text)
{
    return MString::From8Bit(text, static_cast<int32_t>(std::strlen(text)));
}

}  // namespace

MKestruneState::MKestruneState(const std::vector<uint8_t>& chunk) : fRoot(std::make_unique<MXMLItem>())
{
    // The upper bound keeps the size within the int32_t that the stream's Write takes.
    if (chunk.empty() || chunk.size() > 0x7fffffff)
        MThrowUntranslated(MString("The state chunk is empty."), MException::kStreamData);
    MMemoryStream stream;
    stream.Write(chunk.data(), static_cast<int32_t>(chunk.size()));
    // Rewinds so the load reads from the first byte written.
    stream.Seek(0, MStream::kFromStart);
    fRoot->LoadCompressed(stream);
    // The effect's element is the one that carries the track keys.
    if (fRoot->FindAttribute(MString("RequestedDelay")) != nullptr)
        fEffect = fRoot.get();
    MXMLTreeIterator items(fRoot.get());
    // The root is checked first, and the walk stops at the first element that carries the key.
    for (MXMLItem* item = items.Next(); item != nullptr && fEffect == nullptr; item = items.Next())
        if (item->FindAttribute(MString("RequestedDelay")) != nullptr)
            fEffect = item;
    if (fRoot->name != MString("settings") || fEffect == nullptr)
        MThrowUntranslated(MString("The state chunk holds no track alignment settings."), MException::kStreamData);
}

MKestruneState::~MKestruneState() = default;

int64_t MKestruneState::GetInteger(const char* key, int64_t fallback) const
{
    const MString name = Copied(key);
    // Only an absent attribute gives the fallback.
    if (fEffect->FindAttribute(name) == nullptr)
        return fallback;
    return fEffect->GetAttribute(name, MString()).ToInteger(10);
}

double MKestruneState::GetNumber(const char* key, double fallback) const
{
    const MString name = Copied(key);
    if (fEffect->FindAttribute(name) == nullptr)
        return fallback;
    return fEffect->GetAttribute(name, MString()).ToDouble();
}

void MKestruneState::SetInteger(const char* key, int64_t value)
{
    fEffect->SetAttribute(Copied(key), MString::FromInteger(value));
}

void MKestruneState::SetText(const char* key, const char* value)
{
    fEffect->SetAttribute(Copied(key), Copied(value));
}

void MKestruneState::SetNumber(const char* key, double value)
{
    // Written as the effect writes its numbers.
    fEffect->SetAttribute(Copied(key), MString::Format("%.12f", value));
}

std::vector<uint8_t> MKestruneState::Encode() const
{
    MMemoryStream stream;
    fRoot->SaveCompressedOrPlain(stream, MString("utf-8"));
    const int64_t size = stream.GetSize();
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    stream.Seek(0, MStream::kFromStart);
    // The stream is rewound and read back whole; a short read throws rather than returning a
    // truncated chunk.
    if (size > 0 && stream.Read(bytes.data(), static_cast<int32_t>(size)) != size)
        MThrowUntranslated(MString("The state could not be written."), MException::kStreamData);
    return bytes;
}
