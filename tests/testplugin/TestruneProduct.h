#pragma once
// The test plug-in's product: the framework with the test effect installed
// in place of Kestrune. Each instance reads its make-up from the
// environment when it is created, so a test sets the variables
// (TestrunePlugin.h) before it asks the factory for an instance.

#include <cstdint>

#include "plugin/MPluginArguments.h"
#include "plugin/MProductDescription.h"

struct MTestruneConfiguration {
    static constexpr int32_t kMaxMultiParameters = 12;
    static constexpr int32_t kMaxModulators = 16;

    int32_t multiParameters = 4;  // 0 .. 12
    int32_t modulators = 2;       // 0 .. 16
    bool arpeggiator = true;
    bool sideChain = true;
    int32_t controllers = 4;
    // The active presets' full selector view over the folder
    // "TestruneActivePresets" of the machine-wide data folder, instead of
    // the list file's simple view.
    bool activePresetsEditor = false;

    // The environment's values ("TESTRUNE_MULTIPARAMETERS",
    // "TESTRUNE_MODULATORS", "TESTRUNE_ARPEGGIATOR", "TESTRUNE_SIDECHAIN",
    // "TESTRUNE_CONTROLLERS", "TESTRUNE_ACTIVE_PRESETS_EDITOR"), each
    // clamped to its range; an unset or unreadable one keeps its default.
    static MTestruneConfiguration FromEnvironment();
};

// "Testrune" by "Testmaker", with codes of its own.
const MProductDescription& TestruneDescription() noexcept;
int64_t TestruneInterface(void* object, int64_t code, MPluginArguments* arguments);

// Installs the test product (interface and description) unless one is
// installed already, and the main editor's builder.
void InstallTestrune() noexcept;
