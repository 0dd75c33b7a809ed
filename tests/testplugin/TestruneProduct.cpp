/*
 * Reads the test plug-in's make-up from environment variables and builds its product description
 * and dispatch entry point. The description is a copy of the test description with its own codes,
 * plus factories for the modulation engine, the meters and the editor layout. Each
 * `FromEnvironment` call reads the variables afresh, so the engine, the layout and a new effect
 * each use the values in force when they are made. `InstallTestrune` hooks the interface and the
 * description into the framework.
 */
#include "tests/testplugin/TestruneProduct.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

#include "editor/MMainEditor.h"
#include "meters/MPluginMeterSet.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/plugin/TestEffect.h"
#include "tests/testplugin/TestruneEffect.h"

namespace {

int32_t TestruneEnvironmentInteger(const char* name, int32_t fallback, int32_t low, int32_t high)
{
    const char* text = std::getenv(name);
    if (!text || !*text)
        return fallback;
    char* end = nullptr;
    // Parses base 10 only. With "4x", `end` stops at 'x', and with "" or "x" it stays at `text`;
    // the check below sends both cases to the fallback.
    const long value = std::strtol(text, &end, 10);
    if (end == text || *end != 0)
        return fallback;
    // Out-of-range values clamp rather than fail: "-3" becomes 0, and "99" for modulators becomes
    // 16.
    return int32_t(std::clamp<long>(value, low, high));
}

std::unique_ptr<MModulationEngine> MakeTestruneEngine()
{
    const MTestruneConfiguration configuration = MTestruneConfiguration::FromEnvironment();
    MModulationEngineConfiguration engine;
    engine.modulators = configuration.modulators;
    engine.multiParameters = configuration.multiParameters;
    engine.arpeggiator = configuration.arpeggiator;
    engine.controllerAssignments = configuration.controllers;
    // Fixed at one, whatever the environment says.
    engine.noteControllers = 1;
    return std::make_unique<MModulationEngineImpl>(engine);
}

std::unique_ptr<MPluginMeters> MakeTestruneMeters()
{
    return std::make_unique<MMeters::MPluginMeterSet>();
}

// An effect on the bridge shows the whole editor: side panels, meters, and
// the right panel open.
void SetTestruneEditorLayout(MVantrelAudioEffectPlugin& plugin)
{
    plugin.fUseSidePanels = true;
    plugin.fShowMetersPanel = true;
    plugin.fCollapsedRightPanel = false;
    plugin.fCollapsedRightPanelDefault = false;
    // Reads the environment again here, so a variable changed after the engine was made still
    // affects the layout.
    if (MTestruneConfiguration::FromEnvironment().activePresetsEditor) {
        MActivePresets& active = plugin.GetActivePresets();
        active.withoutEditor = false;
        active.fileForm = false;
    }
}

}  // namespace

MTestruneConfiguration MTestruneConfiguration::FromEnvironment()
{
    MTestruneConfiguration c;
    c.multiParameters = TestruneEnvironmentInteger("TESTRUNE_MULTIPARAMETERS", c.multiParameters, 0,
                                                   kMaxMultiParameters);
    c.modulators = TestruneEnvironmentInteger("TESTRUNE_MODULATORS", c.modulators, 0, kMaxModulators);
    c.arpeggiator = TestruneEnvironmentInteger("TESTRUNE_ARPEGGIATOR", c.arpeggiator, 0, 1) != 0;
    c.sideChain = TestruneEnvironmentInteger("TESTRUNE_SIDECHAIN", c.sideChain, 0, 1) != 0;
    c.controllers = TestruneEnvironmentInteger("TESTRUNE_CONTROLLERS", c.controllers, 0, 64);
    c.activePresetsEditor =
        TestruneEnvironmentInteger("TESTRUNE_ACTIVE_PRESETS_EDITOR", c.activePresetsEditor, 0, 1) != 0;
    return c;
}

const MProductDescription& TestruneDescription() noexcept
{
    // The plug-in tests' identity with codes of its own, so that a host
    // never takes the module for a plug-in object the tests make directly.
    static const MProductDescription description = [] {
        // Starts from the shared test identity and then replaces only the host-facing codes and
        // the three factory hooks.
        MProductDescription d = TestProductDescription();
        d.vst2UniqueID = MFourCharacters("Trun");
        d.vst3ClassID = "TestmakrTrunTrun";
        d.auSubtype = MFourCharacters("Trun");
        d.aaxProductID = MFourCharacters("Trun");
        d.modulationEngine = &MakeTestruneEngine;
        d.meters = &MakeTestruneMeters;
        d.editorLayout = &SetTestruneEditorLayout;
        return d;
    }();
    return description;
}

int64_t TestruneInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    // A null object makes a new effect, which serves this call. Its side chain comes from the
    // environment at that moment.
    if (!object)
        object = static_cast<MPlugin*>(new MTestruneEffect(MTestruneConfiguration::FromEnvironment().sideChain));
    // Code 8 hands back the object's address, so a caller that passed null receives the effect
    // just made.
    if (code == 8)
        return reinterpret_cast<intptr_t>(object);
    return static_cast<MPlugin*>(object)->Dispatch(code, arguments);
}

void InstallTestrune() noexcept
{
    // Both must be unset; if only one is set, neither is replaced.
    if (GetPluginInterface() == nullptr && GetProductDescription() == nullptr) {
        SetPluginInterface(&TestruneInterface);
        SetProductDescription(&TestruneDescription());
    }
    // Runs on every call, even when another product is already installed.
    MInstallMainEditor();
}
