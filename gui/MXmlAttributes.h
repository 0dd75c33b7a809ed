#pragma once
// The GUI dialect reads its attributes with the io layer's tables.

#include <cstdint>

#include "io/MXmlAttributeNames.h"

// The most rows or columns a description may give a grid or a splitter, and
// the longest row span: skins and user layouts stay far below it, and it
// keeps what one attribute makes small (a splitter at most 256 x 256 cells).
// A grid's columns are held to MLayoutGrid::kMaximalColumns, and a column
// span to the grid's column count.
constexpr int32_t kXmlMaximalLines = 256;

// A count the loader turns into records, read when present: a value above
// `limit` is refused with an MException naming the attribute and the limit.
bool ReadCountAttribute(const MAttribute* attribute, const char* name, int32_t limit, int32_t& value);
inline bool ReadCountAttribute(const MXMLItem& element, const char* name, int32_t limit, int32_t& value)
{
    return ReadCountAttribute(element.FindAttribute(name), name, limit, value);
}
