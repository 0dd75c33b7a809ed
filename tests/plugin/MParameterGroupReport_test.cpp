/*
 * Checks the index-to-adapter map used by the audio-effect adapter, and how the plug-in reports a
 * parameter group to its automation adapter. The map test fills a ParameterMap with fake adapter
 * pointers, then probes indices that are stored and indices that are absent. The fixture tests
 * create the test effect wired to a FakeAdapter, which logs each automation value sent. Each
 * report is then checked against the group record found in the static map.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "plugin/MAutomationAdapter.h"
#include "plugin/MPluginInstance.h"
#include "plugin/MVantrelAudioEffectPlugin.h"
#include "tests/io/ModuleTestSupport.h"
#include "tests/plugin/PluginTestSupport.h"
#include "tests/plugin/TestEffect.h"

namespace {

TEST(ParameterGroupMap, FindsEveryIndexOfABucketByBisectionAndNothingElse)
{
    MAudioEffectPluginToAudioPluginAdapter::ParameterMap map;
    // Six entries share bucket 1, added out of order; two others elsewhere.
    const int32_t added[] = {17, 1, 41, 9, 33, 25, 2, 8};
    std::vector<char> storage(64);
    // Each index maps to its own byte inside storage, so Find's answer can be checked by address
    // alone; every added index is below 64, so each address lies within the buffer.
    auto adapterOf = [&storage](int32_t index) { return reinterpret_cast<MAutomationAdapter*>(&storage[index]); };
    for (int32_t index : added)
        map.Add(index, adapterOf(index));
    EXPECT_EQ(map.GetCount(), 8);
    for (int32_t index : added)
        EXPECT_EQ(map.Find(index), adapterOf(index)) << index;
    // The absent probes cover a gap between stored indices (10), values beyond the largest and
    // below the smallest, negatives and a far value; each must give null rather than a neighbour's
    // adapter.
    for (int32_t missing : {0, 49, 10, -7, -1, 1 << 20})
        EXPECT_EQ(map.Find(missing), nullptr) << missing;
    map.Clear();
    EXPECT_EQ(map.Find(17), nullptr);
}

class ParameterGroupReport : public DataFoldersTest {
protected:
    void SetUp() override
    {
        DataFoldersTest::SetUp();
        plugin = CreatePluginInstance(&TestEffectInterface, &TestProductDescription());
        plugin->SetAdapter(&adapter);
    }
    void TearDown() override
    {
        // The plug-in is destroyed before the base teardown undoes what its SetUp prepared.
        plugin.reset();
        DataFoldersTest::TearDown();
    }
    plugin_test::FakeAdapter adapter;
    std::unique_ptr<MVantrelAudioEffectPlugin> plugin;
};

TEST_F(ParameterGroupReport, AChangedParameterSendsEveryValueOfItsGroup)
{
    MAutomationAdapter* filter = plugin->GetStaticMap().Find(MTestEffect::kFilter);
    ASSERT_NE(filter, nullptr);
    struct Case {
        int32_t effectIndex;
        MAutomationAdapter* group;
    };
    const Case cases[] = {
        {MTestEffect::kGain, plugin->GetStaticMap().Find(MTestEffect::kGain)},
        {MTestEffect::kFilter, filter},
        {MTestEffect::kDrive, plugin->GetStaticMap().Find(MTestEffect::kDrive)},
    };
    // For each group head the log is cleared and one report must send exactly fParameterCount
    // values; entry local carries index fFirstIndex + local with the plug-in's current value, so a
    // group starting at 5 with three members must send 5, 6 and 7 in that order.
    for (const Case& c : cases) {
        ASSERT_NE(c.group, nullptr) << c.effectIndex;
        adapter.automation.clear();
        EXPECT_TRUE(plugin->ReportParameterGroup(c.effectIndex)) << c.effectIndex;
        ASSERT_EQ(adapter.automation.size(), static_cast<size_t>(c.group->fParameterCount)) << c.effectIndex;
        for (int32_t local = 0; local < c.group->fParameterCount; ++local) {
            const auto& sent = adapter.automation[static_cast<size_t>(local)];
            EXPECT_EQ(sent.index, c.group->fFirstIndex + local) << c.effectIndex;
            EXPECT_DOUBLE_EQ(sent.value, plugin->GetParameter(sent.index)) << c.effectIndex;
        }
    }
}

TEST_F(ParameterGroupReport, AnIndexInNeitherMapSendsNothing)
{
    for (int32_t index : {int32_t(MTestEffect::kHidden), int32_t(MTestEffect::kCount) + 5, -1}) {
        adapter.automation.clear();
        EXPECT_FALSE(plugin->ReportParameterGroup(index)) << index;
        EXPECT_TRUE(adapter.automation.empty()) << index;
    }
}

}  // namespace
