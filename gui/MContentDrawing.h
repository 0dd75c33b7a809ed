#pragma once
// How a content is painted into a rectangle and measured for layouts: its
// natural extent, the height for a width, the width for a height, the
// minimal width and the unwrapped height. Fonts, colours, metrics and
// pictures come from the drawer's style. Also the content's XML form.

#include <cstdint>

#include "core/MGeometry.h"
#include "values/MContent.h"

class MDrawer;
class MXMLItem;

void DrawContent(const MContent& content, MDrawer& drawer, const MRectT<int>& rect);
void GetContentExtent(const MContent& content, MDrawer& drawer, int32_t& width, int32_t& height);
// The height when laid out to a width; usedWidth (may be null) gets the
// width actually used.
int32_t GetContentHeight(const MContent& content, MDrawer& drawer, int32_t width, int32_t* usedWidth);
// The narrowest width that keeps the content within a height.
int32_t GetContentWidth(const MContent& content, MDrawer& drawer, int32_t height);
int32_t GetContentMinimalWidth(const MContent& content, MDrawer& drawer);
int32_t GetContentUnwrappedHeight(const MContent& content, MDrawer& drawer);
bool IsContentWrapping(const MContent& content, MDrawer& drawer);

// Text measuring in a font with the content's layout flags.
struct MTextMeasure {
    // Lays the text out to a width: its height and, in width, the widest line.
    static int32_t HeightForWidth(const MString& text, class MFont& font, int32_t width, uint8_t format,
                                  int32_t* widest);
    // The narrowest width whose layout stays within the height, found by
    // bisection between the longest word and the unbroken width. passes (may
    // be null) counts the layouts made.
    static int32_t WidthForHeight(const MString& text, MFont& font, int32_t height, uint8_t format,
                                  int32_t* passes = nullptr);
    static int32_t MinimalWidth(const MString& text, MFont& font, uint8_t format);
};

// HeightForWidth keeps what it measured across layouts, keyed by the font's
// measure identity, the text, the width and the format, in one bounded
// table that serves one thread at a time (a thread that finds it in use
// measures without it). While a memo lives on a thread, that thread holds the
// table without asking for it at each measure: a window's layout measures
// many texts. Memos nest; the outermost one holds the table.
class MTextMeasureMemo {
public:
    MTextMeasureMemo();
    ~MTextMeasureMemo();
    MTextMeasureMemo(const MTextMeasureMemo&) = delete;
    MTextMeasureMemo& operator=(const MTextMeasureMemo&) = delete;

    // What the kept table holds: entries, the text units they keep and the
    // slots they take (all 0 while another thread holds the table).
    struct KeptUse {
        int32_t entries = 0;
        int32_t units = 0;
        int32_t slots = 0;
    };
    static KeptUse GetKeptUse();
    // Forgets every kept measure and gives the table's memory back, unless
    // another thread holds the table.
    static void ForgetKept();

    // The kept measures.
    struct Table;

private:
    friend struct MTextMeasure;
    // Runs use with the table this thread may use now (null when none).
    template <typename Use> static void WithTable(Use use);
    Table* fTable;
    MTextMeasureMemo* fOuter;
};

// Reads the content attributes of one element ("stml", "text", "icon",
// "bitmap", "font", "alignment", "borderx", "bordery",
// "spacebetweentextandbitmap"), each only when present. An unknown
// alignment name throws; what was read before stays set.
void LoadContentFromXml(MContent& content, const MXMLItem& element);
