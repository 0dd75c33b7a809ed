/*
 * Checks that MXmlLoader builds a value from an element's "type" attribute, with a default value,
 * range and increments for each type. Attributes such as value, min, max, step, default and id
 * override those defaults. Type names match without regard to case or accents. An unknown type
 * answers nullptr, while a missing type or a bad format throws MException. RegisterValue refuses
 * names already present.
 */
#include "values/MXmlLoader.h"

#include "ValueTestSupport.h"
#include "core/MException.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"
#include "values/MValueCreators.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Owns whatever the loader returns, so each test frees its value; a nullptr result stays an empty
// pointer.
std::unique_ptr<MValue> Create(const MXmlLoader& loader,
                               std::initializer_list<std::pair<const char*, const char*>> attributes)
{
    MXMLItem item;
    SetAttributes(item, attributes);
    return std::unique_ptr<MValue>(loader.CreateValue(item));
}

TEST(XmlLoader, NumberTypesWithTheirRanges)
{
    struct Case {
        const char* type;
        double value, minimum, maximum, increment, maximalIncrement;
    };
    // Most real types get increments of a two-thousandth and a two-hundredth of their range:
    // 0..100 gives 0.05 and 0.5, and pitch's 3.75 gives 0.001875. The frequency type keeps 1 and
    // 100 instead. The frequencylog bounds are log10 20 and log10 20000.
    const Case cases[] = {
        {"int", 0, 0, 100, 1, 10},
        {"int32", 0, 0, 100, 1, 10},
        {"double", 0, 0, 100, 0.05, 0.5},
        {"stepdouble", 0, 0, 100, 0.05, 0.5},
        {"percents", 0, 0, 1, 0.0005, 0.005},
        {"signalgeneratorshape", 5, 0, 15, 0.0075, 0.075},
        {"frequency", 1000, 20, 20000, 1, 100},
        {"frequencylog", 2, 1.3010299956639813, 4.301029995663981, 0.0015, 0.015},
        {"frequencylinear", 1000, 20, 20000, 9.99, 99.9},
        {"volume", 1, 0, 1, 0.0005, 0.005},
        {"panorama", 0, -1, 1, 0.001, 0.01},
        {"pitch", 1, 0.25, 4, 0.001875, 0.01875},
        {"timems", 1, 0, 1, 0.0005, 0.005},
    };
    MXmlLoader loader;
    for (const Case& c : cases) {
        std::unique_ptr<MValue> value = Create(loader, {{"type", c.type}});
        ASSERT_TRUE(value) << c.type;
        // A value without an id is named "value".
        EXPECT_EQ(NarrowText(value->GetName()), "value");
        if (auto* integer = dynamic_cast<MValueInt*>(value.get())) {
            EXPECT_EQ(integer->GetValue(), c.value);
            EXPECT_EQ(integer->GetMaximum(), c.maximum);
            EXPECT_EQ(integer->GetIncrement(), c.increment);
            EXPECT_EQ(integer->GetMaximalIncrement(), c.maximalIncrement);
            // 0..100 in whole steps is 101 steps.
            EXPECT_EQ(integer->GetStepCount(), 101);
            continue;
        }
        // The frequency type is a different instantiation, so exactly one of these casts succeeds
        // for the non-integer rows.
        auto* real = dynamic_cast<MValueNumber<double, double, 0, 0>*>(value.get());
        auto* frequency = dynamic_cast<MValueNumber<double, double, 0, 1>*>(value.get());
        const double number = real ? real->GetValue() : frequency->GetValue();
        EXPECT_DOUBLE_EQ(number, c.value) << c.type;
        EXPECT_DOUBLE_EQ(real ? real->GetMinimum() : frequency->GetMinimum(), c.minimum) << c.type;
        EXPECT_DOUBLE_EQ(real ? real->GetMaximum() : frequency->GetMaximum(), c.maximum) << c.type;
        EXPECT_NEAR(real ? real->GetIncrement() : frequency->GetIncrement(), c.increment, 1e-12) << c.type;
        EXPECT_NEAR(real ? real->GetMaximalIncrement() : frequency->GetMaximalIncrement(), c.maximalIncrement,
                    1e-12)
            << c.type;
    }
    auto other = Create(loader, {{"type", "int64"}});
    EXPECT_NE(dynamic_cast<MValueInt64*>(other.get()), nullptr);
    other = Create(loader, {{"type", "int16"}});
    EXPECT_NE(dynamic_cast<MValueInt16*>(other.get()), nullptr);
    other = Create(loader, {{"type", "float"}});
    EXPECT_NE(dynamic_cast<MValueFloat*>(other.get()), nullptr);
    // Upper-case "PITCH" finds the pitch type.
    other = Create(loader, {{"type", "PITCH"}});
    EXPECT_EQ(NarrowText(other->FormatValue()), "+1.00");
}

TEST(XmlLoader, DefinitionsOverrideTheTable)
{
    MXmlLoader loader;
    // "value" sets both the current value and the default.
    auto log = Create(loader, {{"type", "frequencylog"}, {"value", "3"}});
    auto* logValue = static_cast<MValueFrequencyLog*>(log.get());
    EXPECT_EQ(logValue->GetValue(), 3);
    EXPECT_EQ(logValue->GetDefault(), 3);
    auto wide = Create(loader, {{"type", "double"}, {"min", "0"}, {"max", "1000"}});
    // Widening the range keeps the table's 0.05 increment; it does not become 1000/2000.
    EXPECT_EQ(static_cast<MValueDouble*>(wide.get())->GetIncrement(), 0.05);
    auto stepped = Create(loader, {{"type", "stepdouble"}, {"step", "0.5"}});
    // Step 0.5 snaps 3.3 to 3.5.
    stepped->SetFromUserText("3.3");
    EXPECT_EQ(static_cast<MValueDouble*>(stepped.get())->GetValue(), 3.5);
    // Enumerations read "value" by item name, and "id" becomes the value's name.
    auto check = Create(loader, {{"type", "checkboxstate"}, {"value", "ON"}, {"id", "enabled"}});
    auto* state = static_cast<MValueEnum<MCheckBoxState>*>(check.get());
    EXPECT_EQ(state->GetIndex(), 1);
    EXPECT_EQ(state->GetDefaultIndex(), 1);
    EXPECT_EQ(NarrowText(state->GetName()), "enabled");
    auto country = Create(loader, {{"type", "country"}, {"value", "UnitedStates"}});
    EXPECT_EQ(static_cast<MValueEnumBase*>(country.get())->GetIndex(), 225);
    // "default" sets the index in the same way as "value".
    auto language = Create(loader, {{"type", "language"}, {"default", "english"}});
    EXPECT_EQ(static_cast<MValueEnumBase*>(language.get())->GetIndex(), 31);
    auto icon = Create(loader, {{"type", "stdicon"}});
    EXPECT_EQ(static_cast<MValueEnumBase*>(icon.get())->GetCount(), 145);
}

TEST(XmlLoader, UnknownAndMissingTypes)
{
    MXmlLoader loader;
    // An unknown type answers nullptr, but a missing type throws.
    EXPECT_EQ(Create(loader, {{"type", "quaternion"}}), nullptr);
    EXPECT_THROW(Create(loader, {{"value", "1"}}), MException);
    // A malformed format gives a clear exception, and nothing leaks.
    EXPECT_THROW(Create(loader, {{"type", "double"}, {"format", "{99}"}}), MException);
    // A name already registered keeps its first creator.
    EXPECT_FALSE(loader.RegisterValue<MValueDouble>("INT"));
    // "int" still creates an integer after the refused registration under "INT".
    EXPECT_NE(dynamic_cast<MValueInt*>(Create(loader, {{"type", "int"}}).get()), nullptr);
    EXPECT_TRUE(loader.RegisterValue<MValueDouble>("real"));
    EXPECT_NE(loader.FindValueCreator("Real"), nullptr);
    // Type names match as CompareNoCase matches them, accents folded too.
    EXPECT_EQ(loader.FindValueCreator(MString(u"DOUBL\u00C9")), loader.FindValueCreator("double"));
    // Names must match whole; a longer name is not found.
    EXPECT_EQ(loader.FindValueCreator("doubles"), nullptr);
}

} // namespace
