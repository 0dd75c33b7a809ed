/*
 * Stores the process's single preset-manager maker in an atomic: a later store replaces the
 * earlier one, and null removes it.
 */
#include "plugin/MPluginPresetManagerLink.h"

#include <atomic>

namespace {

std::atomic<MPluginPresetManagerMaker> gPluginPresetManagerMaker{nullptr};

}  // namespace

MPluginPresetManagerMaker MGetPluginPresetManagerMaker() noexcept
{
    return gPluginPresetManagerMaker.load();
}

void MSetPluginPresetManagerMaker(MPluginPresetManagerMaker maker) noexcept
{
    gPluginPresetManagerMaker.store(maker);
}
