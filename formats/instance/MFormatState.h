#pragma once
// The plug-in's stored state as every format hands it to its host: a
// "settings" element written through the compressed XML writer.

#include <cstdint>

class MAudioPlugin;
class MMemoryStream;

// Appends the state to the stream at its position.
void WritePluginState(MAudioPlugin& plugin, MMemoryStream& stream);
// Reads a state (compressed, or plain XML text) and lets the plug-in take it.
// Throws MException when the bytes hold no XML.
void ReadPluginState(MAudioPlugin& plugin, const void* bytes, int32_t size);
