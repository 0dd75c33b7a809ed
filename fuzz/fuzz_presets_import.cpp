// A preset file ("mpresets") from outside: either it is refused with an
// MException and the folder it was to go into is unchanged, byte for byte,
// or it is brought in whole (replacing or beside the folder's presets) and
// the folder then writes and reads back as the same tree.
#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "presets/MPresetImport.h"

#include "fuzz/XMLFuzzSupport.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void CheckImport(bool condition)
{
    if (!condition)
        std::abort();
}

std::string ImportTargetText(const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, true, "utf-8");
    return std::string(stream.GetBytes() ? stream.GetBytes() : "", size_t(stream.GetSize()));
}

void MakeImportTarget(MXMLItem& document)
{
    document.name = "presets";
    MXMLItem* preset = document.AddSubItem("preset");
    preset->SetAttribute("name", "Kick");
    MXMLItem* folder = document.AddSubItem("Directory");
    folder->SetAttribute("Name", "Drums");
    folder->AddSubItem("preset")->SetAttribute("name", "Snare");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    MXMLItem loaded;
    if (!LoadFuzzedXML(data + 1, size - 1, loaded))
        return 0;
    MXMLItem root;
    try {
        AcceptPresetFileTree(loaded, root);
    } catch (const MException&) {
        CheckImport(root.name.IsEmpty() && root.GetSubItemCount() == 0);
        return 0;
    }
    PrefixPresetInfo(root, "Author: fuzz\n");
    const MPresetImportMode mode = (data[0] & 1) ? MPresetImportMode::kReplace : MPresetImportMode::kAdd;
    MXMLItem document;
    MakeImportTarget(document);
    MXMLItem& target = (data[0] & 2) ? *document.GetSubItem(1) : document;
    const std::string before = ImportTargetText(document);
    try {
        ImportPresetTree(target, root, mode, (data[0] & 4) != 0);
    } catch (const MException&) {
        CheckImport(ImportTargetText(document) == before);
        return 0;
    }
    // Two attributes of one name are kept but not in a stable order.
    if (TreeRepeatsAttributeNames(document))
        return 0;
    MMemoryStream stream;
    document.Write(stream, true, "utf-8");
    stream.Seek(0, MStream::kFromStart);
    MXMLItem again;
    CheckImport(again.Load(stream));
    CheckImport(ImportTargetText(again) == ImportTargetText(document));
    return 0;
}
