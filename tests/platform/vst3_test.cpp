// Our VST3 declarations against the binary interface: vtable slots (a
// pointer to a virtual member holds 1 + 8 x slot in the Itanium ABI) and
// interface identifiers in their Linux byte order.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/vst3/Vst3EditController.h"

using namespace Vst3;

namespace {

// Reads a virtual member's slot from its pointer-to-member, which is two 8-byte words; only the
// first word is used. For example, FUnknown::release holds 17, and (17 - 1) / 8 gives slot 2.
template <class Method>
int64_t Slot(Method method)
{
    // Fails to compile where member pointers are not two words wide.
    static_assert(sizeof(method) == 16);
    int64_t words[2];
    std::memcpy(words, &method, sizeof(words));
    return (words[0] - 1) / 8;
}

TEST(Vst3Interfaces, VtableSlots)
{
    struct Case {
        const char* name;
        int64_t slot, expected;
    };
    // Slots 0 to 2 belong to FUnknown, so the first method of a direct descendant such as
    // IMidiMapping or IPlugFrame is at slot 3. Later slots count the methods of every base first.
    const Case cases[] = {
        {"FUnknown::release", Slot(&FUnknown::release), 2},
        {"IPluginFactory::createInstance", Slot(&IPluginFactory::createInstance), 6},
        {"IPluginFactory3::setHostContext", Slot(&IPluginFactory3::setHostContext), 9},
        {"IComponent::initialize", Slot(&IComponent::initialize), 3},
        {"IComponent::getBusInfo", Slot(&IComponent::getBusInfo), 8},
        {"IComponent::getState", Slot(&IComponent::getState), 13},
        {"IAudioProcessor::process", Slot(&IAudioProcessor::process), 9},
        {"IAudioProcessor::getTailSamples", Slot(&IAudioProcessor::getTailSamples), 10},
        {"IEditController::setComponentState", Slot(&IEditController::setComponentState), 5},
        {"IEditController::createView", Slot(&IEditController::createView), 17},
        {"IEditController2::openAboutBox", Slot(&IEditController2::openAboutBox), 5},
        {"IMidiMapping::getMidiControllerAssignment", Slot(&IMidiMapping::getMidiControllerAssignment), 3},
        {"IUnitInfo::setUnitProgramData", Slot(&IUnitInfo::setUnitProgramData), 14},
        {"IPlugView::checkSizeConstraint", Slot(&IPlugView::checkSizeConstraint), 14},
        {"IPlugFrame::resizeView", Slot(&IPlugFrame::resizeView), 3},
        {"IComponentHandler::restartComponent", Slot(&IComponentHandler::restartComponent), 6},
        {"IHostApplication::createInstance", Slot(&IHostApplication::createInstance), 4},
        {"IBStream::tell", Slot(&IBStream::tell), 6},
        {"IParameterChanges::addParameterData", Slot(&IParameterChanges::addParameterData), 5},
        {"IParamValueQueue::addPoint", Slot(&IParamValueQueue::addPoint), 6},
        {"IEventList::addEvent", Slot(&IEventList::addEvent), 5},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, c.expected) << c.name;
}

TEST(Vst3Interfaces, IdentifiersInLinuxByteOrder)
{
    struct Case {
        const InterfaceID* iid;
        uint8_t bytes[16];
    };
    const Case cases[] = {
        {&FUnknown::iid, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}},
        {&IComponent::iid, {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01, 0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02}},
        {&IPlugView::iid, {0x5B, 0xC3, 0x25, 0x07, 0xD0, 0x60, 0x49, 0xEA, 0xA6, 0x15, 0x1B, 0x52, 0x2B, 0x75, 0x5B, 0x29}},
    };
    // Each table is checked both as raw bytes and through Matches.
    for (const Case& c : cases) {
        EXPECT_EQ(std::memcmp(c.iid->bytes, c.bytes, 16), 0);
        EXPECT_TRUE(c.iid->Matches(c.bytes));
    }
    // Matches answers false for a null pointer.
    EXPECT_FALSE(IComponent::iid.Matches(nullptr));
}

TEST(Vst3Interfaces, StringsAreCutAndTerminated)
{
    char16_t wide[4] = {1, 1, 1, 1};
    // A four-slot buffer keeps three characters and a terminator. The buffers start filled with 1,
    // so a missing terminator would show.
    CopyString16(wide, 4, u"Stereo");
    EXPECT_EQ(ReadString16(wide, 4), u"Ste");
    char narrow[4] = {1, 1, 1, 1};
    CopyString8(narrow, 4, "Fx|Tools");
    EXPECT_STREQ(narrow, "Fx|");
    // GetChannelCount gives the channel count of a speaker arrangement: 8 for k80Music and 1 for
    // kMono.
    EXPECT_EQ(GetChannelCount(SpeakerArr::k80Music), 8);
    EXPECT_EQ(GetChannelCount(SpeakerArr::kMono), 1);
}

}  // namespace
