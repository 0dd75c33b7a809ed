/*
 * Builds the AAX effect description the host reads when it scans the library.
 * GetEffectDescriptions makes a temporary plug-in object and passes it, with the product
 * description, to DescribeEffect. DescribeEffect adds the names, the two factories and one
 * component per described channel layout through DescribeComponent. Each component declares the
 * fields the process callback is given: audio in and out, side chain, auxiliary stems, buffer
 * length, bypass port, private data and MIDI nodes. It also carries a property map whose plug-in
 * IDs are offset by the layout's number, so each layout gets its own pair of IDs.
 */
#include <memory>
#include <string>

#include "core/MException.h"
#include "formats/aax/MAAXGUI.h"
#include "formats/aax/MAudioPluginAAXAdapter.h"
#include "io/MModule.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MProductDescription.h"
#include "plugin/MVantrelAudioEffectPlugin.h"

namespace {

// The data-in port of the master bypass carries one 4-byte value; the
// private data is the adapter's 8-byte address.
constexpr uint32_t kBypassPacketSize = 4;
constexpr int32_t kPrivateDataSize = 8;
// Auxiliary output stems reach the process procedure through the outputs'
// field; their own field index is 0.
constexpr AAX_CFieldIndex kAuxiliaryStemField = 0;

// Maps a channel count to the stem format the description declares, and counts outside 0 to 8 give
// None; for example 6 gives 5.1 and 3 gives LCR.
AAX_EStemFormat StemFormatOf(int32_t channels)
{
    static const AAX_EStemFormat kFormats[] = {AAX_eStemFormat_None, AAX_eStemFormat_Mono,    AAX_eStemFormat_Stereo,
                                               AAX_eStemFormat_LCR,  AAX_eStemFormat_Quad,    AAX_eStemFormat_5_0,
                                               AAX_eStemFormat_5_1,  AAX_eStemFormat_7_0_DTS, AAX_eStemFormat_7_1_DTS};
    return channels >= 0 && channels <= 8 ? kFormats[channels] : AAX_eStemFormat_None;
}

void DescribeComponent(AAX_IEffectDescriptor& effect, const MProductDescription& product, MAudioPlugin& plugin,
                       int32_t inputs, int32_t outputs, int32_t layout)
{
    AAX_IComponentDescriptor* component = effect.NewComponentDescriptor();
    if (component == nullptr)
        return;
    component->AddAudioIn(kAAXFieldInputs);
    // A second input bus becomes the side chain; with a single input bus none is declared.
    if (plugin.GetInputBusCount() >= 2)
        component->AddSideChainIn(kAAXFieldSideChain);
    component->AddAudioOut(kAAXFieldOutputs);
    const int32_t outputBuses = plugin.GetOutputBusCount();
    // Bus 1 is the main output, and each further bus becomes a stereo auxiliary stem named with at
    // least two digits: with 3 output buses the stems are "Output 02" and "Output 03", and bus 10
    // is named "Output 10".
    for (int32_t bus = 2; bus <= outputBuses; ++bus) {
        const std::string name = std::string("Output ") + (bus < 10 ? "0" : "") + std::to_string(bus);
        component->AddAuxOutputStem(kAuxiliaryStemField, AAX_eStemFormat_Stereo, name.c_str());
    }
    component->AddAudioBufferLength(kAAXFieldBufferLength);
    component->AddDataInPort(kAAXFieldBypass, kBypassPacketSize, AAX_eDataInPortType_Buffered);
    component->AddPrivateData(kAAXFieldPrivateData, kPrivateDataSize, AAX_ePrivateDataOptions_DefaultOptions);
    const std::string name(product.name);
    if (plugin.fAcceptsMIDIInput)
        component->AddMIDINode(kAAXFieldMIDIInput, AAX_eMIDINodeType_LocalInput, name.c_str(),
                               AAX_eMIDIChannelMask_All);
    if (plugin.fProducesMIDIOutput)
        component->AddMIDINode(kAAXFieldMIDIOutput, AAX_eMIDINodeType_LocalOutput, (name + " Out").c_str(),
                               AAX_eMIDIChannelMask_All);

    AAX_IPropertyMap* properties = component->NewPropertyMap();
    if (properties != nullptr) {
        const uint32_t k = static_cast<uint32_t>(layout);
        properties->AddProperty(AAX_eProperty_ManufacturerID, static_cast<int32_t>(product.aaxManufacturerID));
        properties->AddProperty(AAX_eProperty_ProductID, static_cast<int32_t>(product.aaxProductID));
        properties->AddProperty(AAX_eProperty_CanBypass, 1);
        properties->AddProperty(AAX_eProperty_InputStemFormat, StemFormatOf(inputs));
        properties->AddProperty(AAX_eProperty_OutputStemFormat, StemFormatOf(outputs));
        // The layout number keeps these IDs distinct per component: with base ID n, the stereo
        // layout (2 in, 2 out) gets n + 2 and the square 5.1 layout (6 in, 6 out) gets n + 20.
        properties->AddProperty(AAX_eProperty_PlugInID_Native, static_cast<int32_t>(product.aaxNativeTypeID + k));
        properties->AddProperty(AAX_eProperty_PlugInID_Second, static_cast<int32_t>(product.aaxSecondTypeID + k));
        properties->AddProperty(AAX_eProperty_UsesTransport, 1);
    }
    component->AddProcessProc_Native(&MAudioPluginAAXAdapter::MAAXProcessCallback, properties, nullptr, nullptr);
    effect.AddComponent(component);
}

}  // namespace

void DescribeEffect(AAX_IEffectDescriptor& effect, const MProductDescription& product, MAudioPlugin& plugin)
{
    const std::string name(product.name);
    effect.AddName((name + " AAX (UI)").c_str());
    effect.AddName((name + " (UI)").c_str());
    effect.AddName(name.c_str());
    effect.AddCategory(0);
    // The factories for the effect-parameters object and for the GUI object are registered under
    // ids 0 and 1.
    effect.AddProcPtr(reinterpret_cast<void*>(&MAudioPluginAAXAdapter::Create), 0);
    effect.AddProcPtr(reinterpret_cast<void*>(&MAAXGUI::Create), 1);
    // Every pair 1 <= input <= output <= 8 has its number; the mono-to-
    // stereo pair and the square ones are described.
    int32_t layout = 0;
    for (int32_t output = 1; output <= 8; ++output) {
        for (int32_t input = 1; input <= output; ++input, ++layout) {
            // Every pair advances the count, so output 1 gives layout 0, output 2 gives 1 and 2,
            // and output 3 gives 3 to 5. A square layout of n channels therefore lands at n(n+1)/2
            // - 1, for example 35 for 8 in and 8 out; only nine of the 36 numbers are described.
            if (output <= 2 || input == output)
                DescribeComponent(effect, product, plugin, input, output, layout);
        }
    }
}

AAX_Result GetEffectDescriptions(AAX_ICollection* collection)
{
    return MEntryPoint(
        "AAX::GetEffectDescriptions",
        [&]() -> AAX_Result {
            EnsureModuleInstance();
            const MProductDescription* product = GetProductDescription();
            // With no collection or no product description no descriptor is requested, and the
            // call returns AAX_ERROR_NULL_OBJECT.
            AAX_IEffectDescriptor* effect =
                collection != nullptr && product != nullptr ? collection->NewDescriptor() : nullptr;
            if (effect == nullptr)
                return AAX_ERROR_NULL_OBJECT;
            // Read only for its buses and MIDI flags; no adapter holds it, so
            // it raises no instance count.
            const std::unique_ptr<MVantrelAudioEffectPlugin> plugin = CreatePluginInstance();
            DescribeEffect(*effect, *product, *plugin);
            // The effect is registered under the product name, which also names the package.
            collection->AddEffect(product->name, effect);
            collection->SetManufacturerName(product->maker);
            collection->AddPackageName(product->name);
            collection->SetPackageVersion(static_cast<uint32_t>(product->versionNumber));
            return AAX_SUCCESS;
        },
        AAX_ERROR_NULL_OBJECT);
}
