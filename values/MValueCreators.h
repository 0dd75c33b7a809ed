/*
 * Value<T>::Create asks MValueCreation<T>::Make for a fresh value with its own storage, lets it
 * read its definition element, and passes ownership to the caller as a raw pointer. RegisterValue
 * adds one such creator per type name. MNumberCreation fills in constructor arguments for number
 * classes. Classes that need fractional arguments or extra setup have their own specialisation.
 */
#pragma once
// How the GUI loader makes each value class: a value that keeps its own
// number, with the class's initial value and range, which the definition
// element then overrides.

#include "values/MLocaleEnumerations.h"
#include "values/MValueEnum.h"
#include "values/MValueUnits.h"
#include "values/MXmlLoader.h"

#include <memory>

// This is only declared, so a class without a specialisation cannot be used with Value<T> or
// RegisterValue: the code does not compile.
template <class T>
struct MValueCreation;

template <class T>
class MXmlLoader::Value : public MXmlLoader::ValueCreator {
public:
    using ValueCreator::ValueCreator;
    MValue* Create(MXMLItem& item) override
    {
        // The unique_ptr frees the value if reading the definition throws; release then hands
        // ownership to the caller.
        std::unique_ptr<T> value = MValueCreation<T>::Make();
        value->LoadDefinitionFromXml(item);
        return value.release();
    }
};

template <class T>
bool MXmlLoader::RegisterValue(const char* typeName)
{
    // Whatever RegisterValueCreator returns is passed back unchanged.
    return RegisterValueCreator(std::make_unique<Value<T>>(typeName));
}

// A number class made with an initial value and a range.
template <class T, int initial, int minimum, int maximum>
struct MNumberCreation {
    static std::unique_ptr<T> Make()
    {
        using Number = typename T::ValueType;
        // The int template arguments are converted to the class's ValueType. For example,
        // MValueFrequency starts at 1000 within 20 to 20000.
        return std::make_unique<T>(MValueBinding<Number>::Own(initial), minimum, maximum);
    }
};

template <> struct MValueCreation<MValueInt> : MNumberCreation<MValueInt, 0, 0, 100> {};
template <> struct MValueCreation<MValueInt64> : MNumberCreation<MValueInt64, 0, 0, 100> {};
template <> struct MValueCreation<MValueInt16> : MNumberCreation<MValueInt16, 0, 0, 100> {};
template <> struct MValueCreation<MValueFloat> : MNumberCreation<MValueFloat, 0, 0, 100> {};
template <> struct MValueCreation<MValueDouble> : MNumberCreation<MValueDouble, 0, 0, 100> {};
// Template arguments are ints, so ranges and settings that need fractions use the hand-written
// specialisations below.
template <> struct MValueCreation<MValuePercents> : MNumberCreation<MValuePercents, 0, 0, 1> {};
template <> struct MValueCreation<MValueSignalGeneratorShape> : MNumberCreation<MValueSignalGeneratorShape, 5, 0, 15> {};
template <> struct MValueCreation<MValueFrequency> : MNumberCreation<MValueFrequency, 1000, 20, 20000> {};
template <> struct MValueCreation<MValueFrequencyLinear> : MNumberCreation<MValueFrequencyLinear, 1000, 20, 20000> {};
template <> struct MValueCreation<MValueVolume> : MNumberCreation<MValueVolume, 1, 0, 1> {};
template <> struct MValueCreation<MValuePan> : MNumberCreation<MValuePan, 0, -1, 1> {};
template <> struct MValueCreation<MValueTimeMS> : MNumberCreation<MValueTimeMS, 1, 0, 1> {};

template <>
struct MValueCreation<MValueStepDouble> {
    static std::unique_ptr<MValueStepDouble> Make()
    {
        auto value = std::make_unique<MValueStepDouble>(MValueBinding<double>::Own(0), 0, 100);
        // The step size of 0.01 cannot be a template argument, so it is set after construction.
        value->SetStepSize(0.01);
        return value;
    }
};

template <>
struct MValueCreation<MValueFrequencyLog> {
    // log10 of 20 Hz and of 20 kHz; 2 is 100 Hz.
    static std::unique_ptr<MValueFrequencyLog> Make()
    {
        return std::make_unique<MValueFrequencyLog>(MValueBinding<double>::Own(2), 1.3010299956639813,
                                                    4.301029995663981);
    }
};

template <>
struct MValueCreation<MValuePitch> {
    static std::unique_ptr<MValuePitch> Make()
    {
        // The 0.25 minimum is not an int, so this class needs its own Make.
        return std::make_unique<MValuePitch>(MValueBinding<double>::Own(1), 0.25, 4);
    }
};

template <class Enumeration>
struct MValueCreation<MValueEnum<Enumeration>> {
    static std::unique_ptr<MValueEnum<Enumeration>> Make()
    {
        // Starts at index 0; the MValueIndex constructor then clamps it to the entry count and
        // takes it as the default.
        return std::make_unique<MValueEnum<Enumeration>>(MValueBinding<int32_t>::Own(0));
    }
};
