// The XML loader over outside bytes: it either fails with an MException or
// builds a tree, and a tree it builds survives writing and reading again
// unchanged (the writer's text is the parser's fixed point; trees with a
// repeated attribute name excepted). Behind blanks that make the reader's
// first piece of a long line end inside the bytes (where, the last byte
// chooses), they load the same, or fail the same. The same bytes also go
// through the tokenizer without lines, as the GUI's markup does.
#include "io/MMLParser.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"

#include "core/MException.h"
#include "fuzz/XMLFuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

std::string Written(const MXMLItem& item, bool compact)
{
    MMemoryStream stream;
    item.Write(stream, compact, "utf-8");
    return std::string(stream.GetBytes() ? stream.GetBytes() : "", size_t(stream.GetSize()));
}

class CountingParser : public MMLParser {
public:
    bool OnElement(const MString&, MAttributeList& attributes, bool) override
    {
        attributes.ClearPointerArray(false, true);
        return ++events > 100000;
    }
    bool OnText(const MString&) override { return ++events > 100000; }
    int events = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 20)
        return 0;
    MXMLItem item;
    bool loaded = false;
    bool failed = false;
    try {
        MMemoryStream stream;
        stream.Write(data, int32_t(size));
        stream.Seek(0, MStream::kFromStart);
        loaded = item.Load(stream);
    } catch (const MException&) {
        failed = true;
    }
    if (size > 0) {
        const size_t cut = size_t(data[size - 1]) * 16 % size;
        std::string behind(size_t(MMLSource::kPieceUnits) - cut, ' ');
        behind.append(reinterpret_cast<const char*>(data), size);
        MXMLItem cutItem;
        bool cutLoaded = false;
        bool cutFailed = false;
        try {
            MMemoryStream stream;
            stream.Write(behind.data(), int32_t(behind.size()));
            stream.Seek(0, MStream::kFromStart);
            cutLoaded = cutItem.Load(stream);
        } catch (const MException&) {
            cutFailed = true;
        }
        Check(cutFailed == failed && cutLoaded == loaded);
        if (loaded)
            Check(Written(cutItem, true) == Written(item, true));
    }
    if (loaded && !TreeRepeatsAttributeNames(item)) {
        for (bool compact : {true, false}) {
            const std::string first = Written(item, compact);
            MXMLItem again;
            MMemoryStream stream;
            stream.Write(first.data(), int32_t(first.size()));
            stream.Seek(0, MStream::kFromStart);
            Check(again.Load(stream));
            Check(Written(again, compact) == first);
            MXMLItem copy;
            XMLNodeCopy(copy, again);
            Check(Written(copy, compact) == first);
        }
    }

    try {
        CountingParser parser;
        MMLSource source(MString::From8Bit(reinterpret_cast<const char*>(data), int32_t(size)));
        parser.Parse(source);
    } catch (const MException&) {
    }
    return 0;
}
