// A compressed preset from outside bytes: the element's hexadecimal text
// decodes and inflates (or falls back to plain XML) into settings, or fails
// with an MException; applying it never lets anything else out.
#include "core/MException.h"
#include "io/MXMLItem.h"
#include "presets/MPresetManagerBase.h"

#include <cstdint>
#include <string>

namespace {

struct AcceptingOwner : MPresetOwnerPort {
    bool SavePreset(MXMLItem&, int32_t, MControl*, bool) override { return true; }
    bool LoadPreset(MXMLItem& settings, MControl*) override { return settings.GetSubItemCount() >= 0; }
    MString GetDataFilePath(const MString& name) override { return name; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    static const char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    // Byte 0 chooses raw text (odd) or the hexadecimal of the rest (even).
    if (size > 0 && (data[0] & 1)) {
        hex.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    } else {
        for (size_t i = 1; i < size; ++i) {
            hex += kDigits[data[i] >> 4];
            hex += kDigits[data[i] & 15];
        }
    }
    MXMLItem root;
    MXMLItem* preset = root.AddSubItem("preset");
    preset->SetAttribute("name", "fuzz");
    preset->SetAttribute("compressed", "1");
    preset->text = MString::From8Bit(hex.data(), int32_t(hex.size()));
    root.SetAttribute("SharedAttribute0", "shared");
    AcceptingOwner owner;
    MPresetManagerBase manager;
    manager.Initialize(owner, nullptr, "Fuzz", nullptr);
    try {
        manager.ApplyPreset(*preset, nullptr);
    } catch (const MException&) {
    }
    return 0;
}
