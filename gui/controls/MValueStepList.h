#pragma once
// The list of a stepped value's steps that the value menu shows, and the
// plan of the grouped window used for long lists whose step names fall into
// groups ("Sine 1", "Sine 2", ...): one row per group behind a label, the
// buttons showing what follows the group word.

#include <vector>

#include "core/MString.h"
#include "values/MContent.h"

class MValue;

struct MValueStep {
    MContent content; // the current step in bold red
    MString groupWord;
};

// The steps of a value, built afresh at each opening.
std::vector<MValueStep> MBuildValueSteps(MValue& value);

// The group word of a step text: up to the first blank when the text begins
// with an ASCII letter, else empty.
MString MValueGroupWord(const MString& text);

// 20 or more steps with some five consecutive ones sharing a non-empty word.
bool MValueStepsWantGroupedWindow(const std::vector<MValueStep>& steps);

struct MValueMenuRow {
    MString label; // the group word, or " "
    std::vector<int32_t> steps;
    std::vector<MContent> buttons; // each step's content, shortened behind the label
};

// The rows of the grouped window (the step list's words may be cleared).
std::vector<MValueMenuRow> MPlanValueMenuRows(std::vector<MValueStep>& steps);
