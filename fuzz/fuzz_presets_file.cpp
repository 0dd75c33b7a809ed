// A presets file from outside bytes (a file of another version, a damaged
// disk, another program): read from disk as a manager reads it, it loads
// and stays as it is, or is kept aside byte for byte with the reader's
// message once it is no longer fresh (a fresh one is left as it is); parsing fails with an MException, or every preset operation on
// the tree ends in an MException or succeeds, and what is written from it
// parses again.
#include "fuzz/FileFuzzSupport.h"

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "presets/MPresetMerge.h"
#include "presets/MPresetTree.h"
#include "presets/MPresetsFile.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        std::abort();
}

// The bytes as a presets file on disk, read as a manager reads it.
void ReadAsFile(const uint8_t* data, size_t size)
{
    const std::string path = FuzzFileFolder() + "/Fuzzpresets.xml";
    WriteFuzzFile(path, data, size);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<MXMLItem> document;
    MString movedTo;
    MString message;
    // Written a moment ago: it may still be being written, so what does not
    // read whole is left as it is, to be read again.
    const MPresetsFileRead fresh = ReadPresetsFile(FuzzPath(path), document, movedTo, message);
    Check(fresh == MPresetsFileRead::kLoaded || (fresh == MPresetsFileRead::kChanged && !message.IsEmpty()));
    Check(ReadFuzzFile(path) == bytes && !ReadFuzzFile(path + ".damaged-1"));
    document.reset();
    // As an earlier session left it.
    SetFuzzFileTimeBack(path);
    const MPresetsFileRead read =
        ReadPresetsFile(FuzzPath(path), document, movedTo, message);
    if (read == MPresetsFileRead::kDamaged) {
        const std::string kept = FuzzPathText(movedTo);
        Check(kept == path + ".damaged-1" && !ReadFuzzFile(path) && ReadFuzzFile(kept) == bytes);
        Check(!message.IsEmpty() && !document);
        std::remove(kept.c_str());
        return;
    }
    // A small file this process wrote always opens, and nothing changes it.
    Check(read == MPresetsFileRead::kLoaded && document && ReadFuzzFile(path) == bytes);
    std::remove(path.c_str());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    ReadAsFile(data, size);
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
