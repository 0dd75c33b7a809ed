// Style definitions from outside: any XML as the definition of a style file
// that holds the font and cursors computes as a textured style or fails with
// an MException; never a crash, a hang or an endless size search.
#include <cstdint>
#include <cstdlib>

#include "core/MException.h"
#include "fuzz/StyleFuzzSupport.h"
#include "fuzz/XMLFuzzSupport.h"
#include "gui/styles/MTexturedStyle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1u << 16))
        return 0;
    MXMLItem definition;
    if (!LoadFuzzedXML(data, size, definition))
        return 0;
    MStyleBlobWriter writer;
    AddFuzzStyleResources(writer);
    MXMLItem& root = writer.GetDefinition();
    try {
        for (int32_t i = 0; i < definition.GetAttributeCount(); ++i)
            root.SetAttribute(definition.GetAttributes()[i]->name, definition.GetAttributes()[i]->value);
        for (int32_t i = 0; i < definition.GetSubItemCount(); ++i) {
            const MXMLItem& item = *definition.GetSubItem(i);
            // The resource index is the writer's.
            if (MString::CompareNoCase(item.name, "resources") != 0)
                XMLNodeCopy(*root.AddSubItem(item.name), item);
        }
    } catch (const MException&) {
        return 0;
    }
    MTexturedStyle style;
    try {
        MMemoryStream stream;
        writer.Write(stream);
        stream.Seek(0, MStream::kFromStart);
        style.LoadResources(stream);
        style.ComputeMetrics(nullptr);
    } catch (const MException&) {
        return 0;
    }
    if (!(style.GetZoomY() >= 0.5 && style.GetZoomY() <= 4.0))
        std::abort();
    return 0;
}
