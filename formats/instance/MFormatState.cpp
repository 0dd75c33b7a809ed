#include "formats/instance/MFormatState.h"

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MAudioPlugin.h"

void WritePluginState(MAudioPlugin& plugin, MMemoryStream& stream)
{
    MXMLItem settings;
    settings.name = "settings";
    XMLStoreContext context{1, &settings};
    plugin.Store(context);
    settings.SaveCompressed(stream, "utf-8");
}

void ReadPluginState(MAudioPlugin& plugin, const void* bytes, int32_t size)
{
    if (bytes == nullptr || size <= 0)
        MThrow("No settings data.");
    MMemoryStream stream;
    stream.Write(bytes, size);
    stream.Seek(0, MStream::kFromStart);
    MXMLItem settings;
    settings.LoadCompressed(stream);
    // The reader leaves the root unnamed when the bytes held no markup: a
    // load of nothing must not pass for a state.
    if (settings.name.IsEmpty())
        MThrow("Invalid settings data.");
    XMLStoreContext context{0, &settings};
    plugin.Store(context);
}
