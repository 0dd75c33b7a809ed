/*
 * Keeps the process-wide plug-in factory and the adapter count in atomics, so any thread may swap
 * the factory or read the count. Adapters raise the count at creation and lower it through
 * ReleasePluginObject, and the one that brings it to 0 or below releases the library module.
 */
#include "formats/instance/MFormatInstance.h"

#include <atomic>

#include "core/MException.h"
#include "io/MModule.h"
#include "plugin/MAudioPlugin.h"

namespace {
std::atomic<MPluginObjectFactory> gFactory{nullptr};
std::atomic<int32_t> gInstanceCount{0};
}  // namespace

MPluginObjectFactory SetPluginObjectFactory(MPluginObjectFactory factory) noexcept
{
    // The swap is atomic: two callers racing each get back the factory the other one replaced,
    // never the same one twice.
    return gFactory.exchange(factory);
}

MAudioPlugin* CreatePluginObject()
{
    MPluginObjectFactory factory = gFactory.load();
    // A missing factory and a factory that returns null both end in the same MException.
    MAudioPlugin* plugin = factory != nullptr ? factory() : nullptr;
    if (plugin == nullptr)
        MThrow("Error creating plugin.");
    return plugin;
}

void RaiseFormatInstanceCount() noexcept
{
    ++gInstanceCount;
}

void LowerFormatInstanceCount() noexcept
{
    // The count is lowered first and tested after: from 1 it falls to 0 and the module is released
    // by that caller.
    if (--gInstanceCount <= 0)
        ReleaseModuleInstance();
}

int32_t GetFormatInstanceCount() noexcept
{
    return gInstanceCount.load();
}

void ReleasePluginObject(MAudioPlugin*& plugin, bool& countRaised, const char* destructorName) noexcept
{
    try {
        // The pointer is cleared and the flag reset only after delete returns, so a throwing
        // destructor leaves the count raised.
        delete plugin;
        plugin = nullptr;
        if (countRaised)
            LowerFormatInstanceCount();
        countRaised = false;
    } catch (const MException&) {
    } catch (...) {
        MReportSystemException(destructorName);
    }
}

MMIDIEvent MakeMIDIEvent(uint32_t sampleOffset, const uint8_t bytes[4]) noexcept
{
    MMIDIEvent event;
    event.status = bytes[0];
    event.data1 = bytes[1];
    event.data2 = bytes[2];
    event.data3 = bytes[3];
    event.sampleOffset = static_cast<int32_t>(sampleOffset);
    return event;
}
