#include "values/MPluginParameterInfo.h"

void MPluginParameterInfo::SetFloat(const MString& parameterName, const MString& parameterId, const MString& unitText,
                                    const MString& formatText, MParameterTextConverter converterFunction,
                                    double minimumValue, double maximumValue, double defaultNumber)
{
    kind = KindFloat;
    name = parameterName;
    id = parameterId;
    unit = unitText;
    format = formatText;
    converter = converterFunction;
    minimum = minimumValue;
    maximum = maximumValue;
    defaultValue = defaultNumber;
    StoreValue(defaultNumber);
}
