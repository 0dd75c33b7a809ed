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

// The largest distance in pixels, either way, a layout takes from a
// description (spacing, borders, bands): far beyond any screen, and small
// enough that a layout's sums of them stay within 32 bits.
constexpr int32_t kXmlMaximalDistance = 100000;

// The most rows, columns, cells and controls one GUI description makes
// together: four splitters of the largest size with room to spare, far
// beyond any skin, and small enough that no description costs more than a
// few megabytes.
constexpr int64_t kXmlMaximalRecords = 300000;

// What a menu costs the budget besides its items: it is a window of its own,
// about the memory of eight controls.
constexpr int64_t kXmlMenuRecords = 8;

// While one is alive, the records a thread's loading makes add up against
// one budget of kXmlMaximalRecords; a budget made inside another joins it.
// MControl::LoadChildrenFromXml makes one, so a whole description shares it,
// and so do the menu readers (a menu bar, its menus and their sub-menus).
class MXmlRecordBudget {
public:
    MXmlRecordBudget() noexcept;
    ~MXmlRecordBudget();
    MXmlRecordBudget(const MXmlRecordBudget&) = delete;
    MXmlRecordBudget& operator=(const MXmlRecordBudget&) = delete;

private:
    bool fOutermost;
};
// Charges the description being loaded with records it is about to make:
// past the budget an MException "The GUI description makes more than {0}
// rows, cells and controls." is thrown before any of them is made. Outside
// a budget the charge alone is held against the limit.
void ChargeXmlRecords(int64_t records);

// A layout distance, read when present and held within kXmlMaximalDistance.
inline bool ReadDistanceAttribute(const MXMLItem& element, const char* name, int32_t& value)
{
    if (!ReadIntAttribute(element, name, value))
        return false;
    value = value < -kXmlMaximalDistance ? -kXmlMaximalDistance : value > kXmlMaximalDistance ? kXmlMaximalDistance : value;
    return true;
}

// A count the loader turns into records, read when present: a value above
// `limit` is refused with an MException naming the attribute and the limit.
bool ReadCountAttribute(const MAttribute* attribute, const char* name, int32_t limit, int32_t& value);
inline bool ReadCountAttribute(const MXMLItem& element, const char* name, int32_t limit, int32_t& value)
{
    return ReadCountAttribute(element.FindAttribute(name), name, limit, value);
}
