// Binding an editor control to the host parameter of the record it edits:
// a record nobody publishes, a key slot already taken, a control bound
// twice, a change while the plug-in is already sending automation, and a
// control without a free slot.

#include <gtest/gtest.h>

#include <memory>

#include "gui/MWindow.h"
#include "gui/controls/MTracker.h"
#include "modulation/MLFO.h"
#include "modulation/editors/MControlAutomation.h"
#include "plugin/MAutomationAdapter.h"
#include "plugin/MSendingAutomationScope.h"
#include "values/MValueNumber.h"
#include "tests/modulation/editors/ModulationEditorTestSupport.h"

namespace {

class ControlAutomationTest : public modulation_editor_test::PluginWindowTest<MWindow> {
protected:
    MModulationEngineConfiguration Configuration() override
    {
        MModulationEngineConfiguration configuration;
        configuration.modulators = 1;
        return configuration;
    }
    void SetUp() override
    {
        PluginWindowTest::SetUp();
        // The window is built after the base SetUp so that the plug-in exists. The tracker's value
        // is a 0..1 double bound as a variable to the Attack record's own value, so stepping the
        // control writes straight into the record. kOwnsValue hands the new MValueDouble to the
        // tracker.
        window = std::make_unique<MWindow>(nullptr, MString("ControlAutomationTest"), MString("Binding"), 0);
        control = new MTracker(window.get(), MString("Attack"),
                               new MValueDouble(MValueBinding<double>::Variable(Record(FollowerAttack).value), 0, 1),
                               MTracker::kOwnsValue);
    }
    // Indexes the first modulator, which exists only because Configuration asks for one.
    MPluginParameterInfo& Record(MLFORecord record) { return EngineOf(*plugin).modulators[0]->records[record]; }
    MAutomationAdapter* AdapterOf(MLFORecord record)
    {
        // Null when the record's parameter is not an MAutomationAdapter, i.e. when no adapter
        // publishes the record. The tests assert on this before they rely on it.
        return dynamic_cast<MAutomationAdapter*>(Record(record).parameter);
    }
    // The host's automation calls after one step of the control.
    size_t ReportsOfOneChange()
    {
        // The list is cleared first so the count covers only this step. The global event queue is
        // run before counting so that any queued reports reach the host adapter too.
        adapter.automation.clear();
        control->StepValue(1);
        MGetGlobalEventProcessor()->ProcessEvents();
        return adapter.automation.size();
    }

    MTracker* control = nullptr;
};

TEST_F(ControlAutomationTest, ARecordPublishedByNoAdapterBindsNothing)
{
    // A record built locally, so no adapter of the plug-in points at it.
    MPluginParameterInfo unpublished;
    unpublished.SetFloat("Loose", "Loose", "", "", nullptr, 0, 1, 0.5);
    // Binding still reports success here, but it leaves no automation, no attachment under the key
    // and no reports.
    EXPECT_TRUE(BindControlAutomation(plugin.get(), control, &unpublished));
    EXPECT_EQ(GetControlAutomation(control), nullptr);
    EXPECT_EQ(control->GetAttachment(kControlAutomationKey), nullptr);
    EXPECT_EQ(ReportsOfOneChange(), 0u);
}

TEST_F(ControlAutomationTest, AChangeSendsTheBoundParameterOnce)
{
    MAutomationAdapter* attack = AdapterOf(FollowerAttack);
    ASSERT_NE(attack, nullptr);
    ASSERT_TRUE(BindControlAutomation(plugin.get(), control, &Record(FollowerAttack)));
    EXPECT_EQ(GetControlAutomation(control), attack);
    adapter.automation.clear();
    control->StepValue(1);
    MGetGlobalEventProcessor()->ProcessEvents();
    ASSERT_EQ(adapter.automation.size(), 1u);
    // The report carries the adapter's first index, and its value equals the plug-in's parameter
    // after the step.
    EXPECT_EQ(adapter.automation[0].index, attack->fFirstIndex);
    EXPECT_NEAR(adapter.automation[0].value, plugin->GetParameter(attack->fFirstIndex), 1e-12);
}

TEST_F(ControlAutomationTest, ATakenHomeSlotSendsTheBindingToTheNextFreeOne)
{
    // Keys that share the binding key's home slot, ahead of it.
    for (uint32_t other : {kControlAutomationKey + 16u, kControlAutomationKey + 32u})
        ASSERT_TRUE(control->SetAttachmentValue(other, 7));
    // With two earlier keys in the home slot, the binding must land further on and still be found
    // by GetControlAutomation.
    ASSERT_TRUE(BindControlAutomation(plugin.get(), control, &Record(FollowerAttack)));
    EXPECT_EQ(GetControlAutomation(control), AdapterOf(FollowerAttack));
    EXPECT_EQ(control->GetAttachmentValue(kControlAutomationKey + 16u, -1), 7) << "the other key stays";
    EXPECT_EQ(ReportsOfOneChange(), 1u);
}

TEST_F(ControlAutomationTest, ASecondBindingReplacesTheParameterAndReportsTwice)
{
    // Both bindings succeed. The second one's adapter is the one returned afterwards.
    ASSERT_TRUE(BindControlAutomation(plugin.get(), control, &Record(FollowerAttack)));
    ASSERT_TRUE(BindControlAutomation(plugin.get(), control, &Record(FollowerRelease)));
    MAutomationAdapter* release = AdapterOf(FollowerRelease);
    EXPECT_EQ(GetControlAutomation(control), release);
    adapter.automation.clear();
    control->StepValue(1);
    MGetGlobalEventProcessor()->ProcessEvents();
    // One step yields two reports, and both name the release parameter's index.
    ASSERT_EQ(adapter.automation.size(), 2u);
    for (const auto& sent : adapter.automation)
        EXPECT_EQ(sent.index, release->fFirstIndex);
}

TEST_F(ControlAutomationTest, NothingIsSentWhileThePluginIsSendingAlready)
{
    ASSERT_TRUE(BindControlAutomation(plugin.get(), control, &Record(FollowerAttack)));
    {
        // While this scope holds the plug-in's sending flag, a step reports nothing. Once the
        // scope has closed, the same binding reports once again.
        MSendingAutomationScope sending(plugin->fSendingAutomation);
        EXPECT_EQ(ReportsOfOneChange(), 0u);
    }
    EXPECT_EQ(ReportsOfOneChange(), 1u);
}

TEST_F(ControlAutomationTest, AControlWithoutAFreeSlotIsRefused)
{
    // Sixteen distinct keys, 1000 through 16000, occupy the control's attachment slots. After that
    // the binding returns false and leaves no automation behind.
    for (uint32_t key = 1; key <= 16; ++key)
        ASSERT_TRUE(control->SetAttachmentValue(key * 1000u, 1));
    EXPECT_FALSE(BindControlAutomation(plugin.get(), control, &Record(FollowerAttack)));
    EXPECT_EQ(GetControlAutomation(control), nullptr);
    EXPECT_EQ(ReportsOfOneChange(), 0u);
}

}  // namespace
