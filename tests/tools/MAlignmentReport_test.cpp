/*
 * Checks two formatting helpers of the alignment report against fixed expected strings.
 * FormatDistance turns a delay in milliseconds into a metric and imperial distance, and QuoteJSON
 * wraps text in JSON quotes with escapes.
 */
#include "tools/host/MAlignmentReport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(MAlignmentReport, DistancesAsTheProductsLogShowsThem)
{
    struct Case {
        int32_t samples;
        double rate;
        const char* text;
    };
    const Case cases[] = {
        {11, 44100.0, "8.6 cm / 3.4 inch"},
        {301, 48000.0, "2.2 m / 7.1 ft"},
        {139, 48000.0, "99.4 cm / 39.1 inch"},  // still below 1 m
        {140, 48000.0, "1.0 m / 3.3 ft"},
        {0, 48000.0, "0.0 cm / 0.0 inch"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatDistance(c.samples * 1000.0 / c.rate), c.text) << c.samples;
}

TEST(MAlignmentReport, JSONStrings)
{
    struct Case {
        std::string text;
        const char* quoted;
    };
    const Case cases[] = {
        {"a.wav", "\"a.wav\""},
        {"say \"hi\"\\", "\"say \\\"hi\\\"\\\\\""},
        {std::string("tab\tnew\nnul", 11) + std::string(1, '\0'), "\"tab\\u0009new\\u000anul\\u0000\""},
        {"caf\xc3\xa9", "\"caf\xc3\xa9\""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(QuoteJSON(c.text), c.quoted);
}

}  // namespace
