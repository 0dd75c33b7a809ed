#pragma once
// Loading the test plug-in (the framework with the test effect in place of
// Kestrune) for tests of the editors Kestrune hides. Two roads to the same
// product:
// - TestruneModule: the built Testrune.so through dlopen and its exported
//   GetPluginFactory, as a host holds it (needs TESTRUNE_VST3_MODULE, the
//   module's path; link platform_vst3 and the dl library);
// - TestruneLinkedFactory(): the factory of the product linked into the
//   test (link testrune_product and format_vst3), whose instances a test
//   reaches as plug-in objects to drive their editors headless.
// TestruneSetUp makes the instances' make-up (multiparameters, modulators,
// side chain ...) and, on request, the active-presets file; an instance
// reads both when the factory makes it.
//
// In another test folder's CMakeLists.txt:
//   target_link_libraries(<tests> PRIVATE testrune_product format_vst3 platform_vst3 ${CMAKE_DL_LIBS})
//   add_dependencies(<tests> testrune_vst3)
//   target_compile_definitions(<tests> PRIVATE TESTRUNE_VST3_MODULE="$<TARGET_FILE:testrune_vst3>")

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/formats/vst3/Vst3BundleModule.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tests/support/ScopedEnvironment.h"

#if __has_include("formats/vst3/MVST3Factory.h")
#include "formats/vst3/MAudioPluginVST3Adapter.h"
#include "formats/vst3/MVST3Factory.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/support/Utf8Text.h"
#include "tests/testplugin/TestruneProduct.h"
#define TESTRUNE_LINKED 1
#endif

namespace testrune {

using namespace Vst3;

inline constexpr char kClassID[] = "TestmakrTrunTrun";

// One active preset of the file: its name and the names it gives the first
// multiparameters.
struct ActivePreset {
    std::string name;
    std::vector<std::string> multiParameters;
};

// The make-up of the next instances.
struct Configuration {
    int multiParameters = 4;  // 0 .. 12
    int modulators = 2;
    bool arpeggiator = true;
    bool sideChain = true;
    int controllers = 4;
    // Written as "Testrunepresets.active" in the machine-wide data folder;
    // none: no file.
    std::vector<ActivePreset> activePresets;
    // The full selector view over the folder ActivePresetsFolder() (the
    // test writes its files) instead of the list file's simple view.
    bool activePresetsEditor = false;
};

// Sets the environment the next instances read, restored when it goes.
class ScopedConfiguration {
public:
    explicit ScopedConfiguration(const Configuration& c)
        : fMulti("TESTRUNE_MULTIPARAMETERS", std::to_string(c.multiParameters).c_str()),
          fModulators("TESTRUNE_MODULATORS", std::to_string(c.modulators).c_str()),
          fArp("TESTRUNE_ARPEGGIATOR", c.arpeggiator ? "1" : "0"),
          fSideChain("TESTRUNE_SIDECHAIN", c.sideChain ? "1" : "0"),
          fControllers("TESTRUNE_CONTROLLERS", std::to_string(c.controllers).c_str()),
          fActivePresetsEditor("TESTRUNE_ACTIVE_PRESETS_EDITOR", c.activePresetsEditor ? "1" : "0")
    {
    }

private:
    ScopedEnvironment fMulti;
    ScopedEnvironment fModulators;
    ScopedEnvironment fArp;
    ScopedEnvironment fSideChain;
    ScopedEnvironment fControllers;
    ScopedEnvironment fActivePresetsEditor;
};

// A temporary home with the machine-wide data folder the library reads.
inline Vst3Test::TemporaryHome& Home()
{
    static Vst3Test::TemporaryHome home;
    return home;
}

// In the machine-wide data folder the library reads now (a GUI test's
// home may stand in for ours).
inline std::string ActivePresetsPath()
{
    Home();
    const char* machine = std::getenv("VANTREL_MACHINE_DATA");
    return std::string(machine ? machine : "") + "/Testrunepresets.active";
}

// The full selector view's folder of active preset files.
inline std::string ActivePresetsFolder()
{
    Home();
    const char* machine = std::getenv("VANTREL_MACHINE_DATA");
    return std::string(machine ? machine : "") + "/TestruneActivePresets";
}

#ifdef TESTRUNE_LINKED
// Writes the active-presets file (none removes it).
inline void WriteActivePresets(const std::vector<ActivePreset>& presets)
{
    const std::string path = ActivePresetsPath();
    std::remove(path.c_str());
    if (presets.empty())
        return;
    MXMLItem root;
    root.name = "ActivePresets";
    for (const ActivePreset& preset : presets) {
        MXMLItem settings;
        settings.name = "settings";
        MXMLItem* list = settings.AddSubItem("MultiParameters");
        for (size_t i = 0; i < preset.multiParameters.size(); ++i) {
            MXMLItem* multi = list->AddSubItem(MString("MultiParameter") + MString::FromInteger(int64_t(i)));
            multi->SetAttribute("Name", FromUTF8(preset.multiParameters[i]));
        }
        MXMLItem* entry = root.AddSubItem("preset");
        entry->SetAttribute("Name", FromUTF8(preset.name));
        MMemoryStream stream;
        settings.Write(stream, true, "utf-8");
        std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
        stream.Seek(0, MStream::kFromStart);
        stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
        entry->text = FromUTF8(bytes);
    }
    root.SaveToFile(FromUTF8(path), false, "utf-8");
}

// The configuration's environment and file, for as long as it lives.
class TestruneSetUp {
public:
    explicit TestruneSetUp(const Configuration& c = {}) : fEnvironment(c)
    {
        Home();
        WriteActivePresets(c.activePresets);
    }
    ~TestruneSetUp() { WriteActivePresets({}); }

private:
    ScopedConfiguration fEnvironment;
};

// The linked product's factory (one more reference; release it).
inline IPluginFactory* TestruneLinkedFactory()
{
    Home();
    InstallTestrune();
    return MGetVST3Factory();
}
#endif

#ifdef TESTRUNE_VST3_MODULE
// The built module, opened once for the process (under the temporary home)
// and closed at its end.
inline Vst3Test::BundleModule& TestruneModule()
{
    static struct Opened {
        Opened() : module((Home(), TESTRUNE_VST3_MODULE)) {}
        Vst3Test::BundleModule module;
    } opened;
    return opened.module;
}
#endif

// One instance of the test plug-in as a host drives it.
class Instance : public Vst3Test::HostedInstance {
public:
    Instance(IPluginFactory* factory, Vst3Test::HostApplication& host) : HostedInstance(factory, kClassID, host) {}

    tresult Activate(double sampleRate = 48000.0, int32_t blockSize = 512)
    {
        ProcessSetup setup{kRealtime, kSample32, blockSize, sampleRate};
        const tresult result = processor->setupProcessing(setup);
        return result != kResultOk ? result : component->setActive(1);
    }

    std::string SaveState()
    {
        Vst3Test::MemoryStream stream;
        component->getState(&stream);
        return stream.bytes;
    }
    tresult LoadState(const std::string& bytes)
    {
        Vst3Test::MemoryStream stream;
        stream.bytes = bytes;
        return component->setState(&stream);
    }

#ifdef TESTRUNE_LINKED
    // The plug-in object behind an instance of the linked factory (never of
    // the loaded module, whose classes are its own); null otherwise.
    MVantrelAudioEffectPlugin* GetPlugin() const
    {
        auto* adapter = dynamic_cast<MAudioPluginVST3Adapter*>(component);
        return adapter ? dynamic_cast<MVantrelAudioEffectPlugin*>(adapter->GetPlugin()) : nullptr;
    }
#endif
};

// An instance made and active whose controller tells the handler of its
// edits: where the tests that drive the plug-in through its entry start.
// False when it could not be made or activated.
inline bool StartWithHandler(Instance& instance, Vst3Test::ComponentHandler& handler)
{
    if (!instance.IsMade() || instance.Activate() != kResultOk)
        return false;
    instance.controller->setComponentHandler(&handler);
    return true;
}

}  // namespace testrune
