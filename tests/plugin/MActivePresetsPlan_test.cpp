/*
 * Tests how MPlanUserControls lays out multi-parameter faces into groups, rows and controls, and
 * how MParseActivePresets reads preset entries from an XML stream. ActivePresetsPlanFace builds a
 * face from a short spec, and ActivePresetsPlanText turns a plan back into a short text. Each
 * layout case is therefore one line of input against one line of expected output. The last test
 * checks FindEntry and IsValidIndex on a filled MActivePresets.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/MException.h"
#include "io/MMemoryStream.h"
#include "plugin/MActivePresets.h"
#include "tests/support/Utf8Text.h"

namespace {

// "name:group:flags", flags "r" same row, "s" small.
MMultiParameterFace ActivePresetsPlanFace(const std::string& spec)
{
    MMultiParameterFace face;
    // The group is the text between the first and second colon; everything after the second colon
    // is flags, in any order.
    const size_t first = spec.find(':');
    const size_t second = spec.find(':', first + 1);
    face.name = FromUTF8(spec.substr(0, first));
    face.group = FromUTF8(spec.substr(first + 1, second - first - 1));
    const std::string flags = spec.substr(second + 1);
    face.sameRow = flags.find('r') != std::string::npos;
    // Faces are big unless the flags contain 's'.
    face.bigControl = flags.find('s') == std::string::npos;
    return face;
}

// The plan as text: "[caption] a b / c" per group, "+" before a spaced
// group, "()" for the container itself.
std::string ActivePresetsPlanText(const MUserControlPlan& plan)
{
    std::string text;
    for (const MUserControlPlan::Group& group : plan.groups) {
        if (!text.empty())
            text += " ";
        if (group.spacerBefore)
            text += "+";
        // A group without a panel is written as "()", the container that holds the ungrouped
        // controls.
        text += group.panel ? "[" + ToUTF8(group.caption) + "]" : "()";
        for (size_t r = 0; r < group.rows.size(); ++r) {
            // Rows after the first are set off by " /", and each control is written as its index
            // among the given faces.
            text += r ? " /" : "";
            for (const MUserControlPlan::Control& control : group.rows[r].controls)
                text += " " + std::to_string(control.multiParameter);
        }
    }
    return text;
}

struct ActivePresetsPlanCase {
    const char* what;
    std::vector<std::string> faces;
    const char* expected;
};

TEST(ActivePresetsPlan, GroupsRowsAndNamesFollowTheLayoutRules)
{
    // For example, in the sorting case faces 0 to 3 have groups b, A, B and a. Sorting without
    // regard to case keeps input order within a group, so A holds 1 and 3, and b, after a spacer,
    // holds 0 and 2. The captions come from each group's first face, and a row holds at most four
    // controls.
    const ActivePresetsPlanCase cases[] = {
        {"nothing named", {"::", "*Hidden:G:", "::r"}, ""},
        {"groups differing only in case share one panel and one row",
         {"A:Drums:", "B:drums:r", "C:DRUMS:r"}, "[Drums] 0 1 2"},
        {"a fifth control with same-row on starts a new row after four",
         {"A:G:", "B:G:r", "C:G:r", "D:G:r", "E:G:r"}, "[G] 0 1 2 3 / 4"},
        {"same-row off starts a new row", {"A:G:", "B:G:", "C:G:r"}, "[G] 0 / 1 2"},
        {"'*' and empty names get no control", {"*A:G:", "B:G:", ":G:r", "C:G:r"}, "[G] 1 3"},
        {"sorted by group, stable, without regard to case; spacer before later groups",
         {"A:b:", "B:A:", "C:B:r", "D:a:r"}, "[A] 1 3 +[b] 0 2"},
        {"ungrouped controls sit in the container before the panels",
         {"A::", "B::r", "C:Tone:"}, "() 0 1 +[Tone] 2"},
    };
    for (const ActivePresetsPlanCase& c : cases) {
        std::vector<MMultiParameterFace> faces;
        for (const std::string& spec : c.faces)
            faces.push_back(ActivePresetsPlanFace(spec));
        const MUserControlPlan plan = MPlanUserControls(faces);
        EXPECT_EQ(ActivePresetsPlanText(plan), c.expected) << c.what;
        // IsEmpty must agree with the text: it is true only where no control was planned.
        EXPECT_EQ(plan.IsEmpty(), std::string(c.expected).empty()) << c.what;
    }
}

TEST(ActivePresetsPlan, ControlsCarryTheirMultiParameterFace)
{
    std::vector<MMultiParameterFace> faces{ActivePresetsPlanFace("Cut:Tone:s"), ActivePresetsPlanFace("Boost:Tone:r")};
    // mode and switchedOn are set after the face is built, showing that they pass into the control
    // unchanged.
    faces[1].mode = MMultiParameterFace::kSwitch;
    faces[1].switchedOn = true;
    const MUserControlPlan plan = MPlanUserControls(faces);
    ASSERT_EQ(plan.GetControlCount(), 2);
    const MUserControlPlan::Row& row = plan.groups[0].rows[0];
    EXPECT_EQ(ToUTF8(row.controls[0].face.name), "Cut");
    EXPECT_FALSE(row.controls[0].face.bigControl);
    EXPECT_EQ(row.controls[1].face.mode, MMultiParameterFace::kSwitch);
    EXPECT_TRUE(row.controls[1].face.switchedOn);
}

MMemoryStream ActivePresetsStreamOf(const std::string& text)
{
    MMemoryStream stream;
    stream.Write(text.data(), static_cast<int32_t>(text.size()));
    // Rewinds so the parser reads from the first byte.
    stream.Seek(0, MStream::kFromStart);
    return stream;
}

TEST(ActivePresetsFile, EntriesAreThePrefixedNamesAndTextsInFileOrder)
{
    // The escaped markup inside the first preset comes out unescaped as its settings. The other
    // element is skipped, and a preset without a Name gets the prefix alone.
    MMemoryStream stream = ActivePresetsStreamOf(
        "<ActivePresets NamePrefix=\"Kit: \"><preset Name=\"Room\">&lt;settings Gain=\"1\"/&gt;</preset>"
        "<other Name=\"skipped\"/><preset Name=\"Hall\">two</preset><preset>three</preset></ActivePresets>");
    std::vector<MActivePresetEntry> entries;
    MParseActivePresets(stream, entries);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(ToUTF8(entries[0].name), "Kit: Room");
    EXPECT_EQ(ToUTF8(entries[0].settings), "<settings Gain=\"1\"/>");
    EXPECT_EQ(ToUTF8(entries[1].name), "Kit: Hall");
    EXPECT_EQ(ToUTF8(entries[2].name), "Kit: ");
    EXPECT_EQ(ToUTF8(entries[2].settings), "three");
}

TEST(ActivePresetsFile, DataWithoutXMLThrowsAndKeepsTheEntries)
{
    // The vector already holds an entry, to show that the throw leaves it untouched.
    std::vector<MActivePresetEntry> entries{{"Kept", "x"}};
    MMemoryStream stream = ActivePresetsStreamOf("no markup at all");
    EXPECT_THROW(MParseActivePresets(stream, entries), MException);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(ToUTF8(entries[0].name), "Kept");
}

TEST(ActivePresetsFile, FindEntryIgnoresCaseAndAnswersMinusOneForAnUnknownName)
{
    MActivePresets active;
    active.entries = {{"Room", ""}, {"Hall", ""}, {"hall", ""}};
    // Matching ignores case and returns the first match, so "HALL" finds index 1, not 2.
    EXPECT_EQ(active.FindEntry("HALL"), 1);
    EXPECT_EQ(active.FindEntry("Plate"), -1);
    // Valid indexes run from 0 to size minus one: 2 is valid, while 3 and -1 are not.
    EXPECT_TRUE(active.IsValidIndex(2));
    EXPECT_FALSE(active.IsValidIndex(3));
    EXPECT_FALSE(active.IsValidIndex(-1));
}

}  // namespace
