/*
 * Builds the value menu's step list and, for long lists whose step texts share a leading word,
 * plans a grouped window of labelled rows. MBuildValueSteps marks the current step and gives each
 * step its group word. MValueStepsWantGroupedWindow decides from those words whether grouping is
 * worth it. MPlanValueMenuRows then places the steps in rows, may clear the words of lone steps,
 * and shortens the button texts.
 */
#include "gui/controls/MValueStepList.h"

#include "gui/controls/MControlValue.h"
#include "values/MStorable.h"

namespace {

constexpr int32_t kStepBoldFont = 1;
constexpr int32_t kStepRedColor = 2;
// Grouping needs at least 20 steps containing a run of 5 consecutive equal words.
constexpr int32_t kStepRunForGroups = 5;
constexpr int32_t kStepsForGroups = 20;

bool ValueStepIsAsciiLetter(char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); }

// Empty words never match, so steps without a group word never form a group.
bool ValueStepSameWord(const MString& a, const MString& b)
{
    return !a.IsEmpty() && MString::CompareNoCase(a, b) == 0;
}

} // namespace

// "Sine 1" gives "Sine", "Noise" gives "Noise", and "3 dB" gives nothing.
MString MValueGroupWord(const MString& text)
{
    if (text.IsEmpty() || !ValueStepIsAsciiLetter(text[0]))
        return MString();
    const int32_t blank = text.Find(MString(" "));
    return blank < 0 ? text : text.Mid(0, blank);
}

std::vector<MValueStep> MBuildValueSteps(MValue& value)
{
    const int32_t count = value.GetStepCount();
    const int32_t current = MGetValueStepIndex(value);
    std::vector<MValueStep> steps;
    steps.reserve(count > 0 ? size_t(count) : 0);
    for (int32_t i = 0; i < count; ++i) {
        MValueStep step;
        step.content = value.GetStepText(i);
        if (i == current) {
            MContentData& data = step.content.Edit();
            data.fontId = kStepBoldFont;
            data.colorIndex = kStepRedColor;
        }
        step.groupWord = MValueGroupWord(step.content.GetText());
        steps.push_back(step);
    }
    return steps;
}

bool MValueStepsWantGroupedWindow(const std::vector<MValueStep>& steps)
{
    if (steps.size() < size_t(kStepsForGroups))
        return false;
    int32_t run = 1;
    for (size_t i = 1; i < steps.size(); ++i) {
        // The run restarts at each change of word: five equal words from step 0 on return true at
        // step 4.
        run = ValueStepSameWord(steps[i].groupWord, steps[i - 1].groupWord) ? run + 1 : 1;
        if (run >= kStepRunForGroups)
            return true;
    }
    return false;
}

std::vector<MValueMenuRow> MPlanValueMenuRows(std::vector<MValueStep>& steps)
{
    std::vector<MValueMenuRow> rows;
    int32_t further = 0; // buttons in the current row after its first
    const size_t count = steps.size();
    for (size_t i = 0; i < count; ++i) {
        MString& word = steps[i].groupWord;
        const bool nextShares = i + 1 < count && ValueStepSameWord(word, steps[i + 1].groupWord);
        bool newRow;
        // A step sharing its predecessor's word joins that row. After a one-button row, a step
        // starts a row only if it heads a group; otherwise it loses its word and joins that row.
        // Any other step starts a row, blank-labelled unless the next step shares its word. So
        // Sine, Sine, Saw, Noise, Pulse give rows Sine (two steps), blank (Saw, Noise) and blank
        // (Pulse).
        if (i > 0 && ValueStepSameWord(word, steps[i - 1].groupWord)) {
            newRow = false;
        } else if (i > 0 && further == 0) {
            newRow = nextShares;
            if (!newRow)
                word = MString();
        } else {
            newRow = true;
        }
        if (newRow) {
            MValueMenuRow row;
            row.label = nextShares ? word : MString(" ");
            rows.push_back(row);
            further = 0;
        } else {
            ++further;
        }
        // Only behind a label that shows the word: a button cut under a
        // blank label would lose its group's name.
        MContent shown = steps[i].content;
        const int32_t cut = word.GetLength() + 1;
        if (ValueStepSameWord(word, rows.back().label) && shown.IsPlainText()) {
            const MString text = shown.GetText();
            // Only an uppercase letter or digit after the word and blank allows the cut: under
            // Sine, "Sine 1" shows "1", while "Sine wave" stays whole.
            const char16_t after = text.GetLength() > cut ? text[cut] : u'\0';
            if ((after >= u'A' && after <= u'Z') || (after >= u'0' && after <= u'9'))
                shown.Edit().SetText(text.Mid(cut, text.GetLength() - cut));
        }
        rows.back().steps.push_back(int32_t(i));
        rows.back().buttons.push_back(shown);
    }
    return rows;
}
