#pragma once
// A real plug-in object over the plug-in tests' effect with a modulation
// engine of a chosen size, under a temporary home, and the XML helpers the
// engine's tests share.

#include <memory>
#include <string>

#include "core/MBuffer.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "modulation/MModulationEngineImpl.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/TestEffect.h"

namespace engine_test {

inline std::string XMLText(const MXMLItem& item)
{
    MMemoryStream stream;
    item.Write(stream, true, "utf-8");
    std::string bytes(static_cast<size_t>(stream.GetSize()), '\0');
    stream.Seek(0, MStream::kFromStart);
    stream.Read(bytes.data(), static_cast<int32_t>(bytes.size()));
    return bytes;
}

// An element parsed from XML text.
inline std::unique_ptr<MXMLItem> ParseXML(const std::string& text)
{
    MMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    stream.Seek(0, MStream::kFromStart);
    auto item = std::make_unique<MXMLItem>();
    item->Load(stream);
    return item;
}

// Writes an object's two-way store into a fresh element and gives its text.
template <class Store>
std::string Written(Store&& store)
{
    MXMLItem item;
    item.name = "item";
    XMLStoreContext context{1, &item};
    store(context);
    return XMLText(item);
}

// Reads an object's two-way store from the element of an XML text.
template <class Store>
void ReadFrom(const std::string& text, Store&& store)
{
    std::unique_ptr<MXMLItem> item = ParseXML(text);
    XMLStoreContext context{0, item.get()};
    store(context);
}

class EngineTest : public DataFoldersTest {
protected:
    // A plug-in object with an engine of this configuration, initialised,
    // over the plug-in tests' effect or another.
    std::unique_ptr<MVantrelAudioEffectPlugin> Make(const MModulationEngineConfiguration& configuration,
                                                    MPluginInterfaceFunction interface = &TestEffectInterface)
    {
        auto plugin = std::make_unique<MVantrelAudioEffectPlugin>();
        plugin->SetModulationEngine(std::make_unique<MModulationEngineImpl>(configuration));
        const MEditorSize size{100, 100};
        plugin->Initialize("Testrune", "Testrune", "Testrune", "Testmaker", interface, &size);
        plugin->SetAdapter(&adapter);
        return plugin;
    }
    // A plug-in with only MIDI controller assignments and note controllers.
    std::unique_ptr<MVantrelAudioEffectPlugin> MakeWithControllers(int32_t assignments, int32_t noteControllers)
    {
        MModulationEngineConfiguration configuration;
        configuration.controllerAssignments = assignments;
        configuration.noteControllers = noteControllers;
        return Make(configuration);
    }
    static MModulationEngineImpl& EngineOf(MAudioEffectPluginToAudioPluginAdapter& plugin)
    {
        return *static_cast<MModulationEngineImpl*>(plugin.GetModulationEngine());
    }
    static MTestEffect& EffectOf(MAudioEffectPluginToAudioPluginAdapter& plugin)
    {
        return *static_cast<MTestEffect*>(static_cast<MPlugin*>(plugin.GetEffect()));
    }
    // The global index of the effect parameter with this identifier.
    static int32_t IndexOf(MAudioPlugin& plugin, const char* id)
    {
        return plugin.GetParameterIndexFromID(MString(id));
    }

    plugin_test::FakeAdapter adapter;
};

}  // namespace engine_test
