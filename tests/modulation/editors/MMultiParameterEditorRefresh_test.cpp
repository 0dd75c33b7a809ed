// The multiparameter editor's refresh after a preset click keeps its buttons
// and measures only what is on screen; the window it leaves must equal a
// window built anew on the loaded preset: the same controls, texts, states
// and sizes, and, shown, the same places and pixels. A table of preset pairs
// covers same rows, other row counts, other modes and bank counts, other
// names, and columns that were hidden during the click and are shown later.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "graphics/MBitmap.h"
#include "gui/MWindows.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MControlValue.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MTabSet.h"
#include "gui/lists/MListBox.h"
#include "modulation/editors/MMultiParameterEditor.h"
#include "presets/instances/modulation/MModulationPresets.h"
#include "tests/modulation/editors/MultiParameterEditorTestSupport.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/TestWindows.h"

namespace {

// What a preset sets: mode, bank count, the targets' parameters, the
// first bank value (later banks and targets step up from it), name, group.
struct RefreshPresetState {
    uint32_t mode;
    int32_t banks;
    std::vector<const char*> parameters;
    float base;
    const char* name;
    const char* group;
    // Bit t set: target t does not drive its parameter (its row unchecked).
    uint32_t unchecked;
};

struct RefreshPresetCase {
    const char* what;
    RefreshPresetState from;
    RefreshPresetState to;
    // After the click the user picks this mode (-1: none), which shows
    // columns the click left hidden.
    int32_t thenMode;
};

std::string RefreshDumpText(const MString& text)
{
    return ToUTF8(text);
}

// The shown part of a control tree: every visible control with what it
// shows; with geometry the places and sizes too.
void RefreshDump(MControl* control, bool geometry, int depth, std::ostringstream& out)
{
    if (!control->IsVisible())
        return;
    out << std::string(size_t(depth) * 2, ' ') << RefreshDumpText(control->GetId()) << " "
        << typeid(*control).name() << (control->IsEnabled() ? "" : " disabled") << " min "
        << control->GetMinimalSize().x << "x" << control->GetMinimalSize().y;
    // The window's own place on the screen follows where it was opened.
    if (geometry && depth > 0)
        out << " at " << control->GetPosition().x << "," << control->GetPosition().y << " size "
            << control->GetCurrentSize().x << "x" << control->GetCurrentSize().y;
    if (geometry && depth == 0)
        out << " size " << control->GetCurrentSize().x << "x" << control->GetCurrentSize().y;
    if (auto* value = dynamic_cast<MControlValue*>(control)) {
        out << " value '" << (value->GetValue() ? RefreshDumpText(value->GetValue()->GetDisplayText()) : "") << "'";
    }
    if (auto* content = dynamic_cast<MControlContent*>(control))
        out << " text '" << RefreshDumpText(content->GetContent().GetText()) << "'";
    if (auto* edit = dynamic_cast<MEdit*>(control))
        out << " edit '" << RefreshDumpText(edit->GetText()) << "'";
    if (auto* check = dynamic_cast<MCheckBox*>(control))
        out << " check " << check->GetState();
    if (auto* tabs = dynamic_cast<MTabSet*>(control))
        out << " tab " << tabs->GetSelected();
    if (auto* box = dynamic_cast<MColorBox*>(control))
        out << " opacity " << int(box->opacity);
    if (auto* list = dynamic_cast<MStringListBox*>(control)) {
        out << " current " << list->GetCurrentIndex() << " items";
        for (int32_t i = 0; i < list->GetItemCount(); ++i)
            out << " [" << RefreshDumpText(list->GetItem(i)->text) << " " << int(list->GetItem(i)->flags) << "]";
    }
    out << "\n";
    for (int32_t i = 0; i < control->GetChildCount(); ++i)
        RefreshDump(control->GetChild(i), geometry, depth + 1, out);
}

class MultiParameterEditorRefresh : public multiparameter_test::MultiParameterWindowTest {
protected:

    void SetState(const RefreshPresetState& state)
    {
        std::vector<std::vector<float>> rows;
        for (size_t t = 0; t < state.parameters.size(); ++t) {
            std::vector<float> row;
            for (int32_t b = 0; b < MMultiParameterParameter::kBankCount; ++b)
                row.push_back(std::min(1.0f, state.base + 0.1f * float(t) + 0.03f * float(b)));
            rows.push_back(row);
        }
        MMultiParameter& multi = Multi();
        // MakeBanks takes the ids as a list; the table holds them in a vector.
        const char* ids[5] = {};
        std::copy(state.parameters.begin(), state.parameters.end(), ids);
        switch (state.parameters.size()) {
        case 1: MakeBanks(state.banks, {ids[0]}, rows); break;
        case 2: MakeBanks(state.banks, {ids[0], ids[1]}, rows); break;
        case 3: MakeBanks(state.banks, {ids[0], ids[1], ids[2]}, rows); break;
        default: MakeBanks(state.banks, {ids[0], ids[1], ids[2], ids[3]}, rows); break;
        }
        for (size_t t = 0; t < state.parameters.size(); ++t)
            multi.targets[int32_t(t)].parameterEnabled = (state.unchecked >> t & 1) == 0;
        multi.mode = state.mode;
        multi.name = state.name;
        multi.group = state.group;
    }

    static void Show(MMultiParameterEditor& window, gui_test::TestWindows& windows)
    {
        window.PrepareWindowForDisplay();
        windows.system.Show(&window);
        Settle(windows);
    }
    static void Settle(gui_test::TestWindows& windows)
    {
        MGetGlobalEventProcessor()->ProcessEvents();
        windows.windows.OnTimer();
    }
    static std::string Dump(MMultiParameterEditor& window, bool geometry)
    {
        // What a display measures first; a window not shown has measured
        // only what it needed.
        if (!geometry)
            window.ComputeMinimalSizes();
        std::ostringstream out;
        RefreshDump(&window, geometry, 0, out);
        return out.str();
    }

    // The editor open on the first state, a click on the second preset,
    // then the optional mode pick; against an editor opened on the result.
    void ExpectRefreshEqualsRebuild(const RefreshPresetCase& c, bool shown)
    {
        SCOPED_TRACE(std::string(c.what) + (shown ? ", shown" : ", not shown"));
        MMultiParameter& multi = Multi();
        MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);
        SetState(c.to);
        ASSERT_TRUE(manager.AddPreset(MString(c.what) + " to"));
        MXMLItem* to = manager.GetPresets().GetSubItem(manager.GetPresets().GetSubItemCount() - 1);
        SetState(c.from);

        MMultiParameterEditor clicked(0, multi, *plugin);
        if (shown)
            Show(clicked, *gui);
        ASSERT_TRUE(manager.ApplyPreset(*to, nullptr));
        ASSERT_EQ(multi.targets.GetCount(), int32_t(c.to.parameters.size()));
        ASSERT_EQ(multi.mode, c.to.mode);
        if (c.thenMode >= 0) {
            clicked.GetModeTabs()->Select(c.thenMode, true);
            MGetGlobalEventProcessor()->ProcessEvents();
            ASSERT_EQ(multi.mode, uint32_t(c.thenMode));
        }
        if (shown)
            Settle(*gui);

        MMultiParameterEditor built(0, multi, *plugin);
        if (shown) {
            Show(built, *gui);
            // A shown window keeps its size through a smaller preset.
            built.SetSize(clicked.GetCurrentSize());
            built.Refresh();
            Settle(*gui);
        }
        EXPECT_EQ(Dump(clicked, shown), Dump(built, shown));
        if (!shown)
            return;
        MBitmap clickedShot, builtShot;
        ASSERT_TRUE(gui->system.GetScreenShot(&clicked, clickedShot));
        ASSERT_TRUE(gui->system.GetScreenShot(&built, builtShot));
        ASSERT_EQ(clickedShot.GetWidth(), builtShot.GetWidth());
        ASSERT_EQ(clickedShot.GetHeight(), builtShot.GetHeight());
        int32_t differing = 0;
        for (int32_t y = 0; y < clickedShot.GetHeight(); ++y)
            for (int32_t x = 0; x < clickedShot.GetWidth(); ++x)
                differing += clickedShot.GetRow(y)[x] != builtShot.GetRow(y)[x];
        EXPECT_EQ(differing, 0);
    }

};

const RefreshPresetCase kRefreshCases[] = {
    {"same rows, new values", {MultiParameterBanks, 4, {"Drive", "Mix", "Gain"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 4, {"Drive", "Mix", "Gain"}, 0.5f, "A", "G", 0}, -1},
    {"same rows, other parameters", {MultiParameterBanks, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 4, {"Cutoff", "Gain"}, 0.2f, "A", "G", 0}, -1},
    {"fewer rows", {MultiParameterBanks, 4, {"Drive", "Mix", "Gain"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 4, {"Cutoff"}, 0.3f, "A", "G", 0}, -1},
    {"more rows", {MultiParameterBanks, 4, {"Drive"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 4, {"Drive", "Mix", "Gain", "Cutoff"}, 0.2f, "A", "G", 0}, -1},
    {"normal to banks", {MultiParameterNormal, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 4, {"Mix", "Gain"}, 0.4f, "A", "G", 0}, -1},
    {"banks to normal", {MultiParameterBanks, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterNormal, 4, {"Gain", "Drive"}, 0.6f, "A", "G", 0}, -1},
    {"more banks", {MultiParameterBanks, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 7, {"Gain", "Mix"}, 0.2f, "A", "G", 0}, -1},
    {"fewer banks", {MultiParameterBanks, 8, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 3, {"Drive", "Cutoff"}, 0.7f, "A", "G", 0}, -1},
    {"names changed", {MultiParameterSwitch, 3, {"Drive"}, 0.1f, "Sweep", "Tone", 0},
     {MultiParameterBanks, 5, {"Cutoff", "Steps"}, 0.2f, "Width", "Space", 0}, -1},
    // The target list keeps rows that show the targets already; a row that
    // differs in its name or its check alone must still follow.
    {"same targets, only the mode", {MultiParameterBanks, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterNormal, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0}, -1},
    {"one target's name", {MultiParameterBanks, 4, {"Drive", "Mix", "Gain"}, 0.1f, "A", "G", 0},
     {MultiParameterBanks, 4, {"Drive", "Cutoff", "Gain"}, 0.1f, "A", "G", 0}, -1},
    {"one target's check", {MultiParameterNormal, 4, {"Drive", "Mix", "Gain"}, 0.1f, "A", "G", 0},
     {MultiParameterNormal, 4, {"Drive", "Mix", "Gain"}, 0.1f, "A", "G", 2}, -1},
    {"hidden during the click, shown after", {MultiParameterBanks, 4, {"Drive", "Mix"}, 0.1f, "A", "G", 0},
     {MultiParameterNormal, 6, {"Cutoff", "Gain"}, 0.5f, "A", "G", 0}, MultiParameterBanks},
};

TEST_F(MultiParameterEditorRefresh, ClickedWindowEqualsRebuiltWindowNotShown)
{
    for (const RefreshPresetCase& c : kRefreshCases)
        ExpectRefreshEqualsRebuild(c, false);
}

// Sliders, knobs and value buttons: the range controls differ by mode.
TEST_F(MultiParameterEditorRefresh, ClickedWindowEqualsRebuiltWindowShown)
{
    for (int32_t editorMode : {0, 1, 2}) {
        SCOPED_TRACE("editor mode " + std::to_string(editorMode));
        MWindows::SetEditorMode(editorMode);
        for (const RefreshPresetCase& c : kRefreshCases)
            ExpectRefreshEqualsRebuild(c, true);
    }
}

// The owner picks another target while the rows stay as they are: a click
// keeps the rows, but the list and the range controls follow the target.
TEST_F(MultiParameterEditorRefresh, KeptRowsStillFollowTheSelectedTarget)
{
    MMultiParameter& multi = Multi();
    MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);
    SetState({MultiParameterNormal, 4, {"Drive", "Mix", "Gain"}, 0.1f, "A", "G", 0});
    ASSERT_TRUE(manager.AddPreset("Same rows"));
    MMultiParameterEditor editor(0, multi, *plugin);
    Show(editor, *gui);
    ASSERT_EQ(editor.GetTargets().GetList()->GetCurrentIndex(), 0);
    editor.GetTargets().SetSelectedTarget(2);
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(editor.GetTargets().GetList()->GetCurrentIndex(), 2);
    EXPECT_EQ(RefreshDumpText(editor.GetTargets().GetParameterButton()->GetContent().GetText()), "Gain");
}

// A list scrolled away from its selected row: a refill would scroll back to
// it, so a click of the same rows must bring the row into view too.
TEST_F(MultiParameterEditorRefresh, KeptRowsScrollToTheSelectedTargetAsARefillWould)
{
    MMultiParameter& multi = Multi();
    MPresetManagerT<MMultiParameter>& manager = MultiParameterPresetManager(multi);
    {
        MLockGuard guard(multi.targets.GetLock());
        while (multi.targets.GetCount() < 24) {
            auto target = std::make_unique<MMultiParameterParameter>();
            multi.targets.BindTextCallbacks(*target);
            multi.targets.list.Add(std::move(target));
        }
        for (int32_t t = 0; t < 24; ++t) {
            multi.targets[t].BindParameter(t % plugin->GetParameterCount(), *plugin);
            multi.targets[t].parameterEnabled = true;
        }
        multi.targets.UpdateSlotRecords();
    }
    ASSERT_TRUE(manager.AddPreset("Many rows"));
    MMultiParameterEditor editor(0, multi, *plugin);
    Show(editor, *gui);
    MStringListBox& list = *editor.GetTargets().GetList();
    editor.GetTargets().SetSelectedTarget(20);
    editor.RefreshParameters();
    const int32_t scrolled = list.GetFirstVisible();
    ASSERT_GT(scrolled, 0) << "the list must be too short for its rows";
    list.SetFirstVisible(0);
    ASSERT_TRUE(manager.LoadNeighbourPreset(nullptr, 1));
    EXPECT_EQ(list.GetCurrentIndex(), 20);
    EXPECT_EQ(list.GetFirstVisible(), scrolled);
}

}  // namespace
