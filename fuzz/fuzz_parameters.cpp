// Hosts type value texts into parameters, and stored settings name
// parameters by identifiers written by earlier versions: any text must give
// a normalised value in 0..1 that the parameter accepts, and any name must
// resolve to a parameter or to none (-1), never past the table.
//
// Input: one byte choosing the parameter (modulo the table, or outside it),
// then the text.

#include "core/MException.h"
#include "plugin/MAudioPlugin.h"
#include "plugin/MParameterClasses.h"
#include "values/MValueTexts.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const char* const kShapes[] = {"Sine", "Square", "Saw (Up)"};

struct Table {
    MPluginParameterInfo records[6];
    ParameterFloatT<ParameterBaseCustom> time, gain, frequency;
    ParameterIntT<ParameterBaseCustom> steps;
    ParameterEnumT<ParameterBaseCustom> shape;
    ParameterBoolT<ParameterBaseCustom> sync;
    MAudioPlugin plugin;

    Table()
    {
        records[0].SetFloat("Time", "Time", "", "", ConvertMillisecondsText, 0.001, 2, 0.5);
        records[1].curve = MPluginParameterInfo::CurveFourthPower;
        records[1].SetFloat("Gain", "Gain", "", "{0.2} dB", nullptr, -96, 12, 0);
        records[2].SetFloat("Frequency", "Frequency", "", "", ConvertLogFrequencyOffAtMinimumText, 1.30103, 4.30103, 3);
        records[3].SetInteger("Steps", "Steps", "", -32, 32, 4, "{0} steps", nullptr);
        records[4].SetEnum("Shape", "Shape", "", kShapes, 3, 1, nullptr, 0);
        records[5].SetBool("Sync", "Sync", "", true, 0);
        ParameterBaseCustom* parameters[] = {&time, &gain, &frequency, &steps, &shape, &sync};
        for (int i = 0; i < 6; ++i) {
            parameters[i]->Bind(&records[i], &plugin);
            parameters[i]->fOwned = 0;
            parameters[i]->fIDPrefix = i < 3 ? "LFO 1" : "Band 1";
            plugin.AddAutomationAdapter(parameters[i]);
        }
        plugin.InitializeAutomationAdapters();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static Table table;
    MAudioPlugin& plugin = table.plugin;
    const int32_t count = plugin.GetParameterCount();
    const int32_t index = data[0] < 0xF0 ? data[0] % count : int32_t(int8_t(data[0])) * 1000;
    const MString text = MString::From8Bit(reinterpret_cast<const char*>(data + 1), static_cast<int32_t>(size - 1));

    const double parsed = plugin.ParseParameterValueName(index, text);
    Check(parsed >= 0.0 && parsed <= 1.0);
    plugin.SetParameter(index, 0, parsed);
    const double stored = plugin.GetParameter(index);
    Check(stored >= 0.0 && stored <= 1.0);
    plugin.GetParameterValueName(index);

    const int32_t exact = plugin.GetParameterIndexFromID(text);
    Check(exact >= -1 && exact < count);
    MString name(text);
    MString id;
    const int32_t found = plugin.FindParameterIndex(name, &id);
    Check(found >= -1 && found < count);
    // An exact identifier leaves id alone; any other match names what it found.
    Check(found == exact || (found < 0 ? id.IsEmpty() : id == plugin.GetParameterID(found)));
    return 0;
}
