#pragma once

// STML, the GUI's rich-text markup, as a tree of items: paragraphs of styled
// runs (with inline pictures), block objects (rules, rectangles, indicator
// bars) and table rows of cells, each cell again a container of items. The
// tree parses itself from markup (MSTML::SetMarkup, over the shared markup
// tokenizer), measures and lays itself out for a width, and paints itself
// through a drawer. Callers build an MSTMLContext on the stack, call Layout
// on the root with the rectangle's size and then Paint with the rectangle.
// Measuring allocates nothing.

#include <cstdint>
#include <memory>

#include "core/MArray.h"
#include "core/MGeometry.h"
#include "core/MList.h"
#include "core/MObject.h"
#include "core/MString.h"
#include "graphics/MColor.h"
#include "graphics/MSTMLBoxes.h"
#include "graphics/MTextLayout.h"
#include "io/MMLParser.h"

class MAlphaMask;
class MBitmap;
class MDrawer;
class MFont;
class MSTML;
class MSTMLObject;
class MSTMLParagraph;
class MSTMLTableRow;

// Where the standard icons (MStdIcon) come from: the style behind the drawer.
class MSTMLIconSource {
public:
    virtual ~MSTMLIconSource() = default;
    // Null when the style has no such icon.
    virtual MAlphaMask* GetStdIcon(int32_t id) = 0;
};

// A width or height without limit, for measuring.
constexpr int32_t kSTMLUnbounded = 0x7FFFFFFF;

// What one measuring or painting pass draws with; built on the caller's stack.
struct MSTMLContext {
    MSTML* tree = nullptr;            // its image table serves pictures of kind 0
    MDrawer* drawer = nullptr;        // measures and draws; its style answers fonts, colours, metrics
    int32_t defaultFont = -1;         // MStdFont of runs with font -1
    MColor defaultColor;              // colour of runs with colour -1
    MSTMLIconSource* icons = nullptr; // standard icons; none without it
};

// --- Items ---------------------------------------------------------------------

class MSTMLItem : public MObject {
public:
    MSTMLItem();
    MSTMLItem(const MSTMLItem&) = default;
    MSTMLItem& operator=(const MSTMLItem&) = delete;
    ~MSTMLItem() override;

    // A deep copy; null for the base.
    virtual MSTMLItem* Clone() const;
    // Lays the item out in the space and stores its height; returns it.
    virtual int32_t Layout(MSTMLContext& context, int32_t width, int32_t height);
    // The height the item needs at the width, and the width it then uses.
    virtual int32_t GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth);
    virtual int32_t GetMinimalWidth(MSTMLContext& context);
    // The height when nothing wraps.
    virtual int32_t GetUnwrappedHeight(MSTMLContext& context);
    // Paints the item in the rectangle (corners inclusive) with the heights of
    // the last Layout.
    virtual void Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted);
    virtual bool IsWrapping() const;

    int32_t layoutHeight = 0;  // stored by Layout
    MSTMLBoxAttributes box;    // "invert", "fillalpha", "fill"
};

class MSTMLContainer : public MSTMLItem {
public:
    MSTMLContainer() = default;
    // Clones every item.
    MSTMLContainer(const MSTMLContainer& other);
    ~MSTMLContainer() override;

    MSTMLItem* Clone() const override;
    int32_t Layout(MSTMLContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth) override;
    int32_t GetMinimalWidth(MSTMLContext& context) override;
    int32_t GetUnwrappedHeight(MSTMLContext& context) override;
    void Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted) override;
    bool IsWrapping() const override;

    // The items top to bottom, each in its stored height.
    void PaintItems(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted);

    MList<MSTMLItem> items;
};

class MSTMLTableCell : public MSTMLContainer {
public:
    MSTMLTableCell() = default;
    MSTMLTableCell(const MSTMLTableCell&) = default;
    ~MSTMLTableCell() override;

    MSTMLItem* Clone() const override;
    int32_t Layout(MSTMLContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth) override;
    int32_t GetMinimalWidth(MSTMLContext& context) override;
    int32_t GetUnwrappedHeight(MSTMLContext& context) override;
    void Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted) override;

    // Border lines and padding on each side.
    int32_t GetFrame() const { return int32_t(border) + padding; }
    bool IsPercentCell() const { return width.kind == MSTMLSize::kPercent && !autosize; }

    int32_t computedWidth = 0;                                      // set by the row
    MSTMLSize width{MSTMLSize::kPercent, 0, 0};                     // "width"
    int16_t padding = 2;                                            // "padding"
    uint8_t borderAlpha = 255;                                      // "borderalpha"
    int16_t border = 0;                                             // "border": frame lines
    MVerticalObjectLayout verticalAlignment = MVerticalObjectLayout::Top;  // "valign"
    bool autosize = false;                                          // "autosize"
};

class MSTMLTableRow : public MSTMLItem {
public:
    MSTMLTableRow() = default;
    MSTMLTableRow(const MSTMLTableRow&) = default;
    ~MSTMLTableRow() override;

    MSTMLItem* Clone() const override;
    int32_t Layout(MSTMLContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth) override;
    int32_t GetMinimalWidth(MSTMLContext& context) override;
    int32_t GetUnwrappedHeight(MSTMLContext& context) override;
    void Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted) override;
    bool IsWrapping() const override;

    int32_t GetFrame() const { return int32_t(border) + padding; }
    // Sets every cell's computed width for the available width (percent cells
    // share what the fixed cells leave); free percent cells get their share
    // written into their width once.
    void ComputeCellWidths(MSTMLContext& context, int32_t available);

    MList<MSTMLTableCell> cells;
    MSTMLSize rowHeight;         // "height"
    int16_t padding = 0;         // "padding"
    uint8_t borderAlpha = 255;   // "borderalpha"
    int16_t border = 0;          // "border"
    int16_t cellSpacing = 0;     // "cellspaces"

private:
    // The fixed cells' widths and their sum (autosize, absolute and metric cells).
    int64_t ComputeFixedWidths(MSTMLContext& context);
    // The fixed height of a row with an absolute or metric height; -1 when none.
    int32_t GetFixedHeight(MSTMLContext& context) const;
    int32_t GetSpacing() const;
};

// A styled piece of a paragraph: text, or one inline object with the
// placeholder text " ".
struct MSTMLRun {
    MSTMLRun() = default;
    MSTMLRun(const MSTMLRun& other);
    MSTMLRun& operator=(const MSTMLRun&) = delete;
    ~MSTMLRun();

    std::unique_ptr<MSTMLObject> object;
    MString text;
    int32_t font = -1;     // MStdFont; -1 the context's default
    int32_t color = -1;    // MStdColor; -1 the context's default
    uint8_t alpha = 255;   // opacity applied to the colour's alpha
    bool highlight = false;
};

class MSTMLParagraph : public MSTMLItem {
public:
    enum : uint8_t {
        kAlignMask = 3,   // 0 left, 1 centred, 2 right, 3 justified
        kSingleLine = 16,
    };

    MSTMLParagraph() = default;
    MSTMLParagraph(const MSTMLParagraph&) = default;
    ~MSTMLParagraph() override;

    MSTMLItem* Clone() const override;
    int32_t Layout(MSTMLContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth) override;
    int32_t GetMinimalWidth(MSTMLContext& context) override;
    int32_t GetUnwrappedHeight(MSTMLContext& context) override;
    void Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted) override;
    bool IsWrapping() const override;

    MList<MSTMLRun> runs;
    uint8_t format = 3;

private:
    // The line height of the first run's font: an empty paragraph's height.
    int32_t GetFirstRunLineHeight(MSTMLContext& context) const;
};

class MSTMLObject : public MSTMLItem {
public:
    MSTMLObject() = default;
    MSTMLObject(const MSTMLObject&) = default;
    ~MSTMLObject() override;

    int32_t Layout(MSTMLContext& context, int32_t width, int32_t height) override;
    int32_t GetHeightForWidth(MSTMLContext& context, int32_t width, int32_t* usedWidth) override;
    int32_t GetMinimalWidth(MSTMLContext& context) override;
    int32_t GetUnwrappedHeight(MSTMLContext& context) override;
    void Paint(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight, bool inverted) override;
    bool IsWrapping() const override;

    virtual MVector2DT<int> GetNaturalSize(MSTMLContext& context);
    virtual void PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                             bool inverted);

    // The size an inline object takes in a line: its natural size, at least
    // its absolute or metric width and height.
    MVector2DT<int> GetInlineSize(MSTMLContext& context);
    // The height of the object as a block: its natural height, at least its
    // absolute or metric height.
    int32_t GetBlockHeight(MSTMLContext& context);

    MSTMLSize objectWidth;   // "width"
    MSTMLSize objectHeight;  // "height"
    MHorizontalObjectLayout horizontalAlignment = MHorizontalObjectLayout::Left;  // "align"
    MVerticalObjectLayout verticalAlignment = MVerticalObjectLayout::Center;      // "valign"
};

class MSTMLImage : public MSTMLObject {
public:
    enum : int32_t {
        kTableImage = 0,  // the tree's image table
        kStdIcon = 1,
        kStdBitmap = 2,
    };

    MSTMLImage() = default;
    MSTMLImage(const MSTMLImage&) = default;
    ~MSTMLImage() override;

    MSTMLItem* Clone() const override;
    MVector2DT<int> GetNaturalSize(MSTMLContext& context) override;
    void PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                     bool inverted) override;

    int32_t pictureKind = kTableImage;
    int32_t pictureId = 0;
};

class MSTMLLine : public MSTMLObject {
public:
    MSTMLLine();
    MSTMLLine(const MSTMLLine&) = default;
    ~MSTMLLine() override;

    MSTMLItem* Clone() const override;
    MVector2DT<int> GetNaturalSize(MSTMLContext& context) override;
    void PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                     bool inverted) override;

    int32_t size = 1;             // "size": thickness
    int32_t color = 1;            // "color": MStdColor, "shape"
    uint8_t alpha = 200;          // "alpha"
    int32_t horizontalSpace = 6;  // "hspace"
    int32_t verticalSpace = 6;    // "vspace"
};

class MSTMLRectangle : public MSTMLObject {
public:
    MSTMLRectangle() = default;
    MSTMLRectangle(const MSTMLRectangle&) = default;
    ~MSTMLRectangle() override;

    MSTMLItem* Clone() const override;
    MVector2DT<int> GetNaturalSize(MSTMLContext& context) override;
    void PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                     bool inverted) override;

    MColor color{255, 0, 0, 255};        // "color"
    MColor borderColor{255, 255, 255, 0};  // "bordercolor"
};

class MSTMLIndicator : public MSTMLObject {
public:
    MSTMLIndicator() = default;
    MSTMLIndicator(const MSTMLIndicator&) = default;
    ~MSTMLIndicator() override;

    MSTMLItem* Clone() const override;
    MVector2DT<int> GetNaturalSize(MSTMLContext& context) override;
    void PaintObject(MSTMLContext& context, MVector2DT<int> topLeft, MVector2DT<int> bottomRight,
                     bool inverted) override;

    MColor color{255, 0, 0, 255};     // "color"
    MColor borderColor{0, 0, 0, 255}; // "bordercolor"
    double value = 0;                 // "value", "min", "max", "middle"
    double min = 0;
    double max = 1;
    double middle = 0;
};

// --- The paragraph reader --------------------------------------------------------

// Reads a paragraph's runs as layout items (characters in their run's font,
// inline objects at their inline size) and tells the style of the run the
// last item came from. Lives on the stack of one measuring or painting call.
class MSTMLTextIterator final : public MTextSource {
public:
    MSTMLTextIterator(MSTMLContext& context, const MSTMLParagraph& paragraph);

    void Seek(int32_t index) override;
    bool Read(MTextItem& item) override;

    // The style of the run that the last item read came from.
    const MSTMLRun* GetCurrentRun() const { return fRun; }
    MFont* GetCurrentFont() const { return fFont; }
    const MColor& GetCurrentColor() const { return fColor; }
    bool IsHighlighted() const { return fRun && fRun->highlight; }
    // The run's colour is the default, "text" or "shape".
    bool HasTextColor() const { return fTextColor; }

private:
    void Enter(int32_t runIndex);

    MSTMLContext& fContext;
    const MSTMLParagraph& fParagraph;
    int32_t fRunIndex = -1;  // the run the reading position is in
    int32_t fRunStart = 0;   // the index of its first character in the paragraph
    int32_t fCharIndex = 0;
    const MSTMLRun* fRun = nullptr;
    MFont* fFont = nullptr;
    MColor fColor;
    bool fTextColor = true;
};

// --- The tree and its parser --------------------------------------------------------

// A named series of recorded element events, replayed where its name is used.
struct MSTMLTagSet {
    struct Event {
        MString name;
        MAttributeList attributes;
        bool closing = false;
    };
    MString name;
    MList<Event> events;
};

class MSTML : public MSTMLContainer, public MMLParser {
public:
    static constexpr int32_t kImageTableSize = 64;
    // Tag sets replayed inside tag sets stop at this depth (a set that uses
    // itself ends there).
    static constexpr int32_t kMaxTagSetDepth = 16;
    // Element events one parse may replay from tag sets in all.
    static constexpr int32_t kMaxReplayedEvents = 20000;
    // Rows opened inside cells of open rows stop nesting at this depth.
    static constexpr int32_t kMaxRowDepth = 10;

    MSTML();
    // A deep copy of the items, the image table and the single-line flag;
    // the parse state starts afresh.
    MSTML(const MSTML& other);
    MSTML& operator=(const MSTML&) = delete;
    ~MSTML() override;

    MSTMLItem* Clone() const override;

    // Resets the parse state and appends what the markup holds to the items.
    // Malformed markup throws the tokenizer's MException; the items read
    // until then stay.
    void SetMarkup(const MString& markup);

    bool OnElement(const MString& name, MAttributeList& attributes, bool closing) override;
    bool OnText(const MString& text) override;

    // Every paragraph made afterwards is single-line.
    void SetSingleLine(bool singleLine) { fSingleLine = singleLine; }
    bool IsSingleLine() const { return fSingleLine; }

    // The image table (pictures not owned): false when it is full.
    bool SetImage(int32_t id, MBitmap* picture);
    MBitmap* FindImage(int32_t id) const;

private:
    struct ImageEntry {
        int32_t id = -1;
        MBitmap* picture = nullptr;
    };

    void ResetParseState();
    void EnsureRun();
    void NewParagraph(const MAttributeList* attributes);
    void ApplyStyle(MSTMLRun& run) const;
    void AddInlineObject(std::unique_ptr<MSTMLObject> object);
    void AddBlock(std::unique_ptr<MSTMLItem> item);
    void PushStyle(MArray<int32_t>& stack, int32_t value);
    void PopStyle(MArray<int32_t>& stack);
    void OpenRow(std::unique_ptr<MSTMLTableRow> row);
    void CloseRow();
    void ReplayTagSets(const MString& name, bool closing);
    // False for a tag that is not built in (-1).
    bool HandleBuiltIn(int32_t tag, MAttributeList& attributes, bool closing);
    int32_t ImageSlot(int32_t id) const;

    ImageEntry fImages[kImageTableSize];
    bool fSingleLine = false;

    // Parse state.
    MArray<int32_t> fFonts;
    MArray<int32_t> fColors;
    MArray<int32_t> fAlphas;
    int32_t fHighlightDepth = 0;
    MSTMLContainer* fContainer = nullptr;
    MSTMLParagraph* fParagraph = nullptr;
    MPointerList<MSTMLTableRow> fRows;
    int32_t fIgnoredRows = 0;  // rows opened beyond kMaxRowDepth, still to be closed
    MList<MSTMLTagSet> fTagSets;
    MSTMLTagSet* fDefining = nullptr;
    uint8_t fParagraphFormat = 3;
    int32_t fReplayDepth = 0;
    int32_t fReplayedEvents = 0;
};

// The tree as indented text, one item or run a line, for tests and tracing.
MString DumpSTML(const MSTMLItem& item);
