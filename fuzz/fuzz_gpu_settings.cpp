// "GPU.xml" from outside bytes (hand-edited, damaged): reading it never
// fails, keeps the GPU level within 0..2, and what is written back parses
// again with the same level.
#include "fuzz/GUIFuzzSupport.h"
#include "fuzz/XMLFuzzSupport.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 16384)
        return 0;
    MakeFuzzWindowSystem();
    MWindows* windows = MWindows::Get();
    auto document = std::make_unique<MXMLItem>();
    // With an attribute named twice, which one a rewrite changes is not
    // which one the next read takes.
    if (!LoadFuzzedXML(data, size, *document) || TreeRepeatsAttributeNames(*document))
        return 0;
    MWindows::SetGPULevel(1);
    windows->ApplyGPUSettings(*document);
    const int32_t level = MWindows::GetGPULevel();
    FuzzCheck(level >= 0 && level <= 2);
    document->SetAttribute("Enable", static_cast<int>(level));
    MMemoryStream written;
    document->Write(written, true, "utf-8");
    written.Seek(0, MStream::kFromStart);
    auto again = std::make_unique<MXMLItem>();
    FuzzCheck(again->Load(written));
    MWindows::SetGPULevel(1);
    windows->ApplyGPUSettings(*again);
    FuzzCheck(MWindows::GetGPULevel() == level);
    return 0;
}
