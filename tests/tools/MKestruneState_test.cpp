/*
 * Checks MKestruneState, which is built from the bytes of an XML state chunk. It must read integer
 * and number keys from the root "settings" element or from a child element, fall back to a given
 * default for absent keys, and throw MException for chunks it does not accept. Values changed with
 * the setters must come back after Encode and a reparse.
 */
#include "tools/host/MKestruneState.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/MException.h"

namespace {

// Copies the characters only, with no terminating zero, as the state chunk is given as raw bytes.
std::vector<uint8_t> Bytes(const std::string& text)
{
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Overwrites the stack where the callers' buffers were, so a value that was
// only borrowed from one shows.
__attribute__((noinline)) void ScribbleStack()
{
    // volatile keeps the compiler from dropping the writes, which are never read.
    volatile char scribble[4096];
    for (size_t i = 0; i < sizeof(scribble); ++i)
        scribble[i] = char(0xa5);
}

TEST(MKestruneState, ReadsTheEffectsKeysWhereverTheyAre)
{
    struct Case {
        const char* name;
        const char* xml;
        int64_t requested;
    };
    const Case cases[] = {
        {"on the settings", "<settings RequestedDelay=\"7\" parameterMaxDelay=\"0.02\"/>", 7},
        {"on a child", "<settings Version=\"1\"><Effect RequestedDelay=\"-3\" parameterMaxDelay=\"0.02\"/></settings>", -3},
    };
    for (const Case& c : cases) {
        const MKestruneState state(Bytes(c.xml));
        EXPECT_EQ(state.GetInteger("RequestedDelay"), c.requested) << c.name;
        EXPECT_DOUBLE_EQ(state.GetNumber("parameterMaxDelay"), 0.02) << c.name;
        // MainTrack is absent in both documents, so the second argument, 5, must come back.
        EXPECT_EQ(state.GetInteger("MainTrack", 5), 5) << c.name;
    }
}

TEST(MKestruneState, RefusesWhatIsNoProductState)
{
    // These are an empty chunk, a root element other than "settings", a settings element carrying
    // only a key the other tests do not read, and bytes that are not XML at all.
    const char* const chunks[] = {
        "",
        "<preset RequestedDelay=\"1\"/>",
        "<settings parameterDelay=\"1\"/>",
        "\x78\x9c garbage",
    };
    for (const char* chunk : chunks)
        EXPECT_THROW(MKestruneState(Bytes(chunk)), MException) << chunk;
}

TEST(MKestruneState, ChangedKeysSurviveTheRoundTrip)
{
    MKestruneState state(Bytes("<settings RequestedDelay=\"0\" MainTrack=\"0\"/>"));
    {
        const std::string text = "Standard with phase";
        std::string key = "MainTrack";
        state.SetInteger(key.c_str(), 1);
        key = "parameterAlgorithmEnum";
        state.SetText(key.c_str(), text.c_str());
        state.SetNumber("parameterMaxDelay", 0.005);
        state.SetNumber("parameterNoiseFloor", 1.0 / 3.0);
    }
    ScribbleStack();
    const MKestruneState back(state.Encode());
    EXPECT_EQ(back.GetInteger("MainTrack"), 1);
    EXPECT_DOUBLE_EQ(back.GetNumber("parameterMaxDelay"), 0.005);
    // Twelve digits after the point.
    EXPECT_NEAR(back.GetNumber("parameterNoiseFloor"), 1.0 / 3.0, 1e-12);
    // A second reparse is made so that both encodings being compared come from parsed states.
    MKestruneState again(back.Encode());
    again.SetText("parameterAlgorithmEnum", "Standard");
    // Changing one text key must change the encoded bytes, so Encode reflects a SetText made on a
    // reread state.
    EXPECT_NE(again.Encode(), back.Encode());
}

}  // namespace
