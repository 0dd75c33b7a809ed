// Resource blobs from outside: any bytes either load into a table whose
// every resource reads inside the blob, or fail with an MException, never
// a crash or a hang. Loading borrowed from memory and copied from a stream
// must agree on the outcome, the ids and the bytes of every resource.
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MResources.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

struct Outcome {
    bool loaded = false;
    std::vector<std::string> ids;
    std::vector<std::string> bytes;
    std::vector<bool> readable;
};

// At most this many inflated bytes per resource, so a small compressed
// input cannot make a run slow.
constexpr size_t kReadLimit = 1 << 20;

std::string ReadResource(MResource& resource, bool& readable)
{
    std::string out;
    readable = true;
    try {
        MStream& stream = resource.GetStream();
        char piece[4096];
        for (int32_t got; out.size() < kReadLimit && (got = stream.Read(piece, sizeof piece)) > 0;)
            out.append(piece, size_t(got));
    } catch (const MException&) {
        readable = false;
    }
    return out;
}

Outcome Load(const uint8_t* data, size_t size, bool fromMemory)
{
    Outcome outcome;
    MMemoryStream stream;
    stream.Attach(static_cast<const void*>(data), int32_t(size));
    MResources resources;
    try {
        if (fromMemory)
            resources.LoadFromMemory(stream);
        else
            resources.Load(stream);
    } catch (const MException&) {
        Check(resources.GetCount() == 0);
        return outcome;
    }
    outcome.loaded = true;
    for (int32_t i = 0; i < resources.GetCount(); ++i) {
        MResource& resource = resources.GetResource(i);
        Check(resource.GetStoredSize() >= 0 && resource.GetStoredSize() <= resources.GetDataSize());
        Check(resources.Has(resource.GetId()));
        bool readable = false;
        std::string bytes = ReadResource(resource, readable);
        if (!resource.IsCompressed())
            Check(readable && bytes.size() == size_t(resource.GetStoredSize()));
        MCHARBuffer id = resource.GetId().ToUTF8(false);
        outcome.ids.emplace_back(id.GetBytes() ? id.GetBytes() : "", size_t(id.GetSize()));
        outcome.bytes.push_back(std::move(bytes));
        outcome.readable.push_back(readable);
    }
    return outcome;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 20))
        return 0;
    const Outcome borrowed = Load(data, size, true);
    const Outcome copied = Load(data, size, false);
    Check(borrowed.loaded == copied.loaded);
    Check(borrowed.ids == copied.ids);
    Check(borrowed.bytes == copied.bytes);
    Check(borrowed.readable == copied.readable);
    return 0;
}
