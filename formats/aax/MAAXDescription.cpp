#include <memory>
#include <string>

#include "core/MException.h"
#include "formats/aax/MAAXGUI.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "io/MModule.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

namespace {

constexpr AAX_CTypeID kManufacturerID = AAX_FourCharacters('V', 'n', 't', 'l');
constexpr AAX_CTypeID kProductID = AAX_FourCharacters('K', 's', 't', 'n');
constexpr AAX_CTypeID kNativeTypeID = AAX_FourCharacters('V', 'n', 't', 'l');
constexpr AAX_CTypeID kSecondTypeID = AAX_FourCharacters('V', 'a', 't', 'l');
constexpr uint32_t kPackageVersion = 0x80a00;

enum : int32_t {
    kPropertyManufacturerID = 11,
    kPropertyProductID = 12,
    kPropertyNativeTypeID = 13,
    kPropertySecondTypeID = 14,
    kPropertyInputStemFormat = 51,
    kPropertyOutputStemFormat = 52,
    kPropertyCanBypass = 60,
    kPropertyUsesTransport = 304,
};

AAX_EStemFormat StemFormatOf(int32_t channels)
{
    static const AAX_EStemFormat kFormats[] = {AAX_eStemFormat_None, 0x00001, 0x10002, 0x20003, 0x40004,
                                               0x50005, 0x60006, 0xb0007, 0xc0008};
    return channels >= 0 && channels <= 8 ? kFormats[channels] : AAX_eStemFormat_None;
}

void DescribeComponent(AAX_IEffectDescriptor& effect, MAudioPlugin& plugin, int32_t inputs, int32_t outputs,
                       int32_t layout)
{
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    if (component == nullptr)
        return;
    component->AddAudioIn(kAAXFieldInputs);
    if (plugin.GetInputBusCount() >= 2)
        component->AddSideChainIn(kAAXFieldSideChain);
    component->AddAudioOut(kAAXFieldOutputs);
    const int32_t outputBuses = plugin.GetOutputBusCount();
    for (int32_t bus = 2; bus <= outputBuses; ++bus) {
        const std::string name = std::string("Output ") + (bus < 10 ? "0" : "") + std::to_string(bus);
        component->AddAuxOutputStem(0, 0x10002, name.c_str());
    }
    component->AddAudioBufferLength(kAAXFieldBufferLength);
    component->AddDataInPort(kAAXFieldBypass, 4, 1);
    component->AddPrivateData(kAAXFieldPrivateData, 8, 0);
    if (plugin.fAcceptsMIDIInput)
        component->AddMIDINode(kAAXFieldMIDIInput, 0, "Kestrune", 0xffff);
    if (plugin.fProducesMIDIOutput)
        component->AddMIDINode(kAAXFieldMIDIOutput, 1, "Kestrune Out", 0xffff);

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties != nullptr) {
        properties->AddProperty(kPropertyManufacturerID, static_cast<int32_t>(kManufacturerID));
        properties->AddProperty(kPropertyProductID, static_cast<int32_t>(kProductID));
        properties->AddProperty(kPropertyCanBypass, 1);
        properties->AddProperty(kPropertyInputStemFormat, StemFormatOf(inputs));
        properties->AddProperty(kPropertyOutputStemFormat, StemFormatOf(outputs));
        properties->AddProperty(kPropertyNativeTypeID, static_cast<int32_t>(kNativeTypeID + static_cast<uint32_t>(layout)));
        properties->AddProperty(kPropertySecondTypeID, static_cast<int32_t>(kSecondTypeID + static_cast<uint32_t>(layout)));
        properties->AddProperty(kPropertyUsesTransport, 1);
    }
    component->AddProcessProc_Native(&MAudioPluginAAXAdapter::MAAXProcessCallback, properties, nullptr, nullptr);
    effect.AddComponent(component);
}

}  // namespace

void DescribeEffect(AAX_IEffectDescriptor& effect, MAudioPlugin& plugin)
{
    effect.AddName("Kestrune AAX (UI)");
    effect.AddName("Kestrune (UI)");
    effect.AddName("Kestrune");
    effect.AddCategory(0);
    effect.AddProcPtr(reinterpret_cast<void*>(&MAudioPluginAAXAdapter::Create), 0);
    effect.AddProcPtr(reinterpret_cast<void*>(&MAAXGUI::Create), 1);
    // Every pair 1 <= input <= output <= 8 has its number; the mono-to-
    // stereo pair and the square ones are described.
    int32_t layout = 0;
    for (int32_t output = 1; output <= 8; ++output) {
        for (int32_t input = 1; input <= output; ++input, ++layout) {
            if (output <= 2 || input == output)
                DescribeComponent(effect, plugin, input, output, layout);
        }
    }
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    return MEntryPoint(
        "AAX::GetEffectDescriptions",
        [&]() -> AAX_Result {
            EnsureModuleInstance();
            AAX_IEffectDescriptor* effect = collection != nullptr ? collection->NewDescriptor() : nullptr;
            if (effect == nullptr)
                return AAX_ERROR_NULL_OBJECT;
            // Read only for its buses and MIDI flags; no adapter holds it, so
            // it raises no instance count.
            std::unique_ptr<MVantrelAudioEffectPlugin> plugin(CreatePluginInstance());
            DescribeEffect(*effect, *plugin);
            collection->AddEffect("Kestrune", effect);
            collection->SetManufacturerName("Vantrel");
            collection->AddPackageName("Kestrune");
            collection->SetPackageVersion(kPackageVersion);
            return AAX_SUCCESS;
        },
        AAX_ERROR_NULL_OBJECT);
}
