/*
 * Thin wrappers between an adapter and the plug-in's state chunk calls that turn refusals into
 * MException failures.
 */
#include "formats/instance/MFormatState.h"

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "plugin/MAudioPlugin.h"

void WritePluginState(MAudioPlugin& plugin, MMemoryStream& stream)
{
    plugin.SaveStateChunk(stream);
}

void ReadPluginState(MAudioPlugin& plugin, const void* bytes, int32_t size)
{
    // Null or empty input is refused before the plug-in sees it.
    if (bytes == nullptr || size <= 0)
        MThrow("No settings data.");
    if (!plugin.LoadStateChunk(bytes, size))
        MThrow("Invalid settings data.");
}
