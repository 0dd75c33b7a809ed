// A presets file from outside bytes (a file of another version, a damaged
// disk, another program): parsing fails with an MException, or every preset
// operation on the tree ends in an MException or succeeds, and what is
// written from it parses again.
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "presets/MPresetMerge.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetsFile.h"

#include <cstdint>
#include <cstdlib>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    MXMLItem document;
    try {
        MMemoryStream input;
        input.Write(data, int32_t(size));
        input.Seek(0, MStream::kFromStart);
        if (!document.Load(input))
            return 0;
    } catch (const MException&) {
        return 0;
    }
    MPresetList list;
    CollectPresetList(document, list, true);
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const MString path = GetPresetPath(*list[i], list);
        const int32_t found = FindPresetByPath(document, list, path);
        // A path names a preset of the list (the first of equal names).
        Check(found >= 0 && found <= i);
    }
    try {
        CompressPresets(document);
    } catch (const MException&) {
    }
    try {
        MXMLItem target;
        MergePresets(target, document, 1, MPresetMergeMode::kAddDuplicates, true);
    } catch (const MException&) {
    }
    if (document.name.IsEmpty())
        return 0;
    RemoveNonXMLCharacters(document);
    MMemoryStream written;
    try {
        document.Write(written, false, "utf-8");
    } catch (const MException&) {
        return 0; // names the writer refuses (an empty attribute name)
    }
    written.Seek(0, MStream::kFromStart);
    MXMLItem again;
    Check(again.Load(written));
    return 0;
}
