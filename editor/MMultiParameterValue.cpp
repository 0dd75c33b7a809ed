/*
 * Formats a multiparameter's 0-to-1 value with the text the plug-in's modulation objects give for
 * it, and with the plain double format otherwise.
 */
#include "editor/MMultiParameterValue.h"

#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

MMultiParameterValue::MMultiParameterValue(MAudioEffectPluginToAudioPluginAdapter& plugin, int32_t multiParameter,
                                           double value)
    : MValueDouble(MValueBinding<double>::Own(value), 0.0, 1.0), fPlugin(plugin), fMultiParameter(multiParameter)
{
}

MString MMultiParameterValue::FormatValue()
{
    if (MModulationObjects* objects = fPlugin.GetModulationObjects()) {
        const MString text = objects->GetMultiParameterValueText(fMultiParameter, GetValue());
        if (!text.IsEmpty())
            return text;
    }
    return MValueDouble::FormatValue();
}
