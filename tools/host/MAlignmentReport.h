#pragma once
// What the alignment tool prints: a table for people, one JSON object for
// programs.

#include <cstdint>
#include <iosfwd>
#include <string>

#include "tools/host/MAlignmentJob.h"

class MException;

// Sound travels 34.32 cm per millisecond: centimetres and inches up to 1 m,
// else metres and feet, one digit after the point.
std::string FormatDistance(double milliseconds);
// `digits` after the point, without the process locale.
std::string FormatFixed(double value, int32_t digits);
void PrintResultTable(const MAlignmentResult& result, std::ostream& out);
// One JSON object.
void PrintResultJSON(const MAlignmentResult& result, std::ostream& out);
std::string QuoteJSON(const std::string& text);
// The exception's message as UTF-8.
std::string ExceptionText(const MException& exception);
