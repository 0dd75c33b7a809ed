#pragma once
// What every host format adapter shares at creation and release: the maker
// of its plug-in object and the process-wide count of adapters, which ends
// the library module when the last adapter goes.

#include <cstdint>

class MAudioPlugin;

// Builds one initialised plug-in object; the library that links the product
// installs it (tests install their own).
using MPluginObjectFactory = MAudioPlugin* (*)();

// Returns the previous factory.
MPluginObjectFactory SetPluginObjectFactory(MPluginObjectFactory factory) noexcept;
// A new plug-in object, owned by the caller. Throws MException "Error
// creating plugin." when no factory is installed or it made nothing.
MAudioPlugin* CreatePluginObject();

// Hosts create and destroy instances on their main thread.
void RaiseFormatInstanceCount() noexcept;
// At 0 or below the library module is released.
void LowerFormatInstanceCount() noexcept;
int32_t GetFormatInstanceCount() noexcept;

// An adapter's release: deletes the plug-in object, then gives back the
// count the adapter raised. A failure is reported under the destructor's
// name and leaves the count as it is.
void ReleasePluginObject(MAudioPlugin*& plugin, bool& countRaised, const char* destructorName) noexcept;

// One MIDI event from its sample offset and four bytes.
struct MMIDIEvent;
MMIDIEvent MakeMIDIEvent(uint32_t sampleOffset, const uint8_t bytes[4]) noexcept;
