#include "formats/instance/MFormatInstance.h"

#include <atomic>

#include "core/MException.h"
#include "io/MModule.h"

namespace {
std::atomic<MPluginObjectFactory> gFactory{nullptr};
std::atomic<int32_t> gInstanceCount{0};
}  // namespace

MPluginObjectFactory SetPluginObjectFactory(MPluginObjectFactory factory) noexcept
{
    return gFactory.exchange(factory);
}

MAudioPlugin* CreatePluginObject()
{
    MPluginObjectFactory factory = gFactory.load();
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
    if (--gInstanceCount <= 0)
        ReleaseModuleInstance();
}

int32_t GetFormatInstanceCount() noexcept
{
    return gInstanceCount.load();
}
