// A reply of the preset-exchange server: it is read and validated whole, or
// refused with an MException; once accepted, merging it can no longer fail,
// so nothing is ever merged halfway.
#include "core/MException.h"
#include "io/MXMLItem.h"
#include "presets/MPresetExchange.h"
#include "presets/MPresetMerge.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    MXMLItem received;
    try {
        ReadExchangeReply(data, int32_t(size), received);
    } catch (const MException&) {
        return 0;
    }
    MXMLItem local;
    local.name = "Fuzzpresets";
    MXMLItem* folder = local.AddSubItem("Directory");
    folder->SetAttribute("Name", "Bass");
    folder->AddSubItem("preset")->SetAttribute("name", "Existing");
    try {
        MergePresets(local, received, 5, MPresetMergeMode::kSkipExisting, false);
    } catch (const MException&) {
        std::abort();
    }
    return 0;
}
