// Values read what users type and what GUI descriptions and settings files
// hold: any text must leave every value within its range (or refuse it),
// never NaN from typed text, and a malformed format must throw MException
// at the definition, never later.
//
// Input: one byte choosing the value kind, the "format" attribute up to the
// first line feed (empty: none), then the typed text.

#include "core/MException.h"
#include "io/MXMLItem.h"
#include "values/MContent.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueCreators.h"
#include "values/MValueList.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace {

void Check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

const char* const kTypes[] = {"int",       "int16",     "int64",        "float",     "double",
                              "stepdouble", "percents", "frequency",    "frequencylog", "volume",
                              "panorama",  "pitch",     "timems",       "checkboxstate", "stdicon"};

template <class Number>
void CheckRange(MValue& value)
{
    if (auto* number = dynamic_cast<Number*>(&value)) {
        const double v = number->GetValue();
        Check(!std::isnan(v));
        Check(v >= number->GetMinimum() && v <= number->GetMaximum());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static MXmlLoader loader;
    const std::string rest(reinterpret_cast<const char*>(data + 1), size - 1);
    const size_t lineEnd = rest.find('\n');
    const std::string format = lineEnd == std::string::npos ? std::string() : rest.substr(0, lineEnd);
    const std::string typed = lineEnd == std::string::npos ? rest : rest.substr(lineEnd + 1);

    MXMLItem item;
    item.SetAttribute("type", kTypes[data[0] % std::size(kTypes)]);
    if (!format.empty())
        item.SetAttribute("format", MString::From8Bit(format.data(), static_cast<int32_t>(format.size())));
    std::unique_ptr<MValue> value;
    try {
        value.reset(loader.CreateValue(item));
    } catch (const MException&) {
        return 0;
    }
    Check(value != nullptr);
    const MString text = MString::From8Bit(typed.data(), static_cast<int32_t>(typed.size()));
    value->SetFromUserText(text);
    CheckRange<MValueNumber<double, double, 0, 0>>(*value);
    CheckRange<MValueNumber<double, double, 0, 1>>(*value);
    CheckRange<MValueInt>(*value);
    CheckRange<MValueInt64>(*value);
    value->FormatValue();
    value->GetTextAtNormalized(value->GetNormalized());
    value->SetNormalized(text.ToDouble());
    value->StepBy(static_cast<int32_t>(text.GetLength()) - 8);
    CheckRange<MValueNumber<double, double, 0, 0>>(*value);
    CheckRange<MValueInt>(*value);

    MXMLItem stored;
    value->SaveToXml(stored);
    stored.SetAttribute("value", text);
    value->LoadFromXml(stored);
    value->GetDisplayContent();

    const char* const entries[] = {"a", "b", "c"};
    MValueTextArrayList list(MValueBinding<int32_t>::Own(1), entries, 3);
    list.SetFromUserText(text);
    Check(list.GetIndex() >= 0 && list.GetIndex() < 3);
    return 0;
}
