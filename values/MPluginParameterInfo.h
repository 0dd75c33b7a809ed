#pragma once
// The declaration record of one effect parameter, as far as the value texts
// and their converters use it; the plug-in core extends it with the rest of
// a parameter's declaration.

#include "core/MString.h"

#include <cstdint>

struct MPluginParameterInfo;

// With an empty input, writes the text to display into output; with a
// non-empty input, sets the record's value from the text.
using MParameterTextConverter = void (*)(MString& output, MPluginParameterInfo& record, const MString& input);

struct MPluginParameterInfo {
    enum Kind : int32_t {
        KindNone = 0,
        KindFloat = 1, // continuous
    };

    Kind kind = KindNone;
    MString name;
    MString id;
    MString unit;
    MString format;
    MParameterTextConverter converter = nullptr;
    double minimum = 0;
    double maximum = 1;
    double value = 0;
    // Kept equal to value by SetFloat and the converters.
    double secondValue = 0;
    double defaultValue = 0;

    // Declares a continuous parameter; the default becomes the current value.
    void SetFloat(const MString& parameterName, const MString& parameterId, const MString& unitText,
                  const MString& formatText, MParameterTextConverter converterFunction, double minimumValue,
                  double maximumValue, double defaultNumber);
    // The current value and the second value field together.
    void StoreValue(double number)
    {
        value = number;
        secondValue = number;
    }
};
