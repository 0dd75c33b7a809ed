/*
 * Builds the STML item tree from markup events. The tokenizer calls OnElement and OnText, and
 * MSTML keeps parse state between those calls: stacks of font, colour and alpha whose tops style
 * each new run, the container that receives items, the open paragraph, and the stack of open rows.
 * The container is null between a row's cells, and content arriving there is dropped. Built-in
 * tags are found by name and handled in HandleBuiltIn; any other tag replays the tag sets recorded
 * under its name, within depth and event limits. The file also reads element attributes into
 * items, clones every item type, and keeps a 64-slot image table keyed by picture id.
 */
#include "gui/MSTML.h"

#include <algorithm>

#include "core/MNameHashTable.h"
#include "values/MGUIEnumerations.h"

namespace {

// --- Names -------------------------------------------------------------------

enum Tag : int32_t {
    kTagB, kTagI, kTagS, kTagL1, kTagL2, kTagL3, kTagL4, kTagNormal,
    kTagCd, kTagCred, kTagCgreen, kTagCblue, kTagCi, kTagAlpha,
    kTagLeft, kTagCenter, kTagRight, kTagJustify, kTagP, kTagHeader1, kTagHeader2,
    kTagTr, kTagTd, kTagLi, kTagImg, kTagHline, kTagRectangle, kTagIndicator, kTagTagset,
};
// Each name's position must equal its Tag value, because FindTag returns the table index and
// HandleBuiltIn switches on it as a Tag.
constexpr const char* kTagNames[] = {
    "b", "i", "s", "l1", "l2", "l3", "l4", "normal",
    "cd", "cred", "cgreen", "cblue", "ci", "alpha",
    "left", "center", "right", "justify", "p", "header1", "header2",
    "tr", "td", "li", "img", "hline", "rectangle", "indicator", "tagset",
};

// The values double as indices into kAttributeNames, so the enum and that array must keep the same
// order.
enum Attribute : int32_t {
    kAttrWidth, kAttrHeight, kAttrAlign, kAttrValign, kAttrId, kAttrNumber, kAttrIcon, kAttrBitmap,
    kAttrSize, kAttrColor, kAttrAlpha, kAttrHspace, kAttrVspace, kAttrBordercolor,
    kAttrValue, kAttrMin, kAttrMax, kAttrMiddle, kAttrPadding, kAttrAutosize, kAttrBorder,
    kAttrBorderalpha, kAttrCellspaces, kAttrSingleline, kAttrName,
};
constexpr const char* kAttributeNames[] = {
    "width", "height", "align", "valign", "id", "number", "icon", "bitmap",
    "size", "color", "alpha", "hspace", "vspace", "bordercolor",
    "value", "min", "max", "middle", "padding", "autosize", "border",
    "borderalpha", "cellspaces", "singleline", "name",
};

// The table is built once, on the first call. Unknown names give -1, which HandleBuiltIn sends to
// its default case and so to tag-set replay.
int32_t FindTag(const MString& name)
{
    // The table size comes from the name array, so adding a name to the array without a matching
    // enum value shifts nothing until code switches on that index.
    static MNameHashTableT<int32_t(std::size(kTagNames))> table(kTagNames);
    return EnumFromName(table, name, -1);
}

int32_t FindAttribute(const MString& name)
{
    static MNameHashTableT<int32_t(std::size(kAttributeNames))> table(kAttributeNames);
    return EnumFromName(table, name, -1);
}

// Calls handle(attribute index, value) for every attribute the table knows,
// in the order written.
template <typename Handle>
void ForEachAttribute(const MAttributeList& attributes, Handle handle)
{
    for (const MAttribute* attribute : attributes)
        if (attribute)
            if (const int32_t index = FindAttribute(attribute->name); index >= 0)
                handle(index, attribute->value);
}

// Pixel counts and counts of lines: decimal, held in 16 bits so that no
// later sum of them can wrap.
int16_t ReadShort(const MString& text)
{
    // Out-of-range values saturate instead of wrapping; for example "70000" becomes 32767 and
    // "-70000" becomes -32768.
    return int16_t(std::clamp<int64_t>(text.ToInteger(10), INT16_MIN, INT16_MAX));
}

uint8_t ReadHexByte(const MString& text)
{
    // Reads base 16, so "ff" gives 255 and "80" gives 128.
    return uint8_t(text.ToInteger(16));
}

MColor ReadColor(const MString& text)
{
    MColor color;
    MColor::FromHexText(color, text);
    return color;
}

// --- Attribute readers -----------------------------------------------------------

void ReadParagraphAttributes(MSTMLParagraph& paragraph, const MAttributeList& attributes)
{
    // A nonzero "singleline" sets the flag and zero clears it, overriding the value NewParagraph
    // took from fSingleLine. When the attribute repeats, the last one in the list wins.
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        if (index == kAttrSingleline) {
            if (value.ToInteger(10) != 0)
                paragraph.format |= MSTMLParagraph::kSingleLine;
            else
                paragraph.format &= uint8_t(~MSTMLParagraph::kSingleLine);
        }
    });
    // The box attributes are read after the paragraph's own attributes, from the same list.
    ParseSTMLBoxAttributes(paragraph.box, attributes);
}

void ReadCellAttributes(MSTMLTableCell& cell, const MAttributeList& attributes)
{
    // Attributes that cells do not use are skipped by the default case; the box attributes are
    // read afterwards from the same list.
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        switch (index) {
        case kAttrWidth: cell.width = ParseSTMLSize(value); break;
        case kAttrValign: cell.verticalAlignment = ParseVerticalObjectLayout(value); break;
        case kAttrPadding: cell.padding = ReadShort(value); break;
        case kAttrAutosize: cell.autosize = value.ToInteger(10) != 0; break;
        case kAttrBorder: cell.border = ReadShort(value); break;
        case kAttrBorderalpha: cell.borderAlpha = ReadHexByte(value); break;
        default: break;
        }
    });
    ParseSTMLBoxAttributes(cell.box, attributes);
}

void ReadRowAttributes(MSTMLTableRow& row, const MAttributeList& attributes)
{
    // Rows take no box attributes here; only their size, spacing and border fields are read.
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        switch (index) {
        case kAttrHeight: row.rowHeight = ParseSTMLSize(value); break;
        case kAttrPadding: row.padding = ReadShort(value); break;
        case kAttrCellspaces: row.cellSpacing = ReadShort(value); break;
        case kAttrBorder: row.border = ReadShort(value); break;
        case kAttrBorderalpha: row.borderAlpha = ReadHexByte(value); break;
        default: break;
        }
    });
}

void ReadObjectAttributes(MSTMLObject& object, const MAttributeList& attributes)
{
    // Shared by every object maker, which reads its own attributes afterwards in a second pass
    // over the list.
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        switch (index) {
        case kAttrWidth: object.objectWidth = ParseSTMLSize(value); break;
        case kAttrHeight: object.objectHeight = ParseSTMLSize(value); break;
        case kAttrAlign: object.horizontalAlignment = ParseHorizontalObjectLayout(value); break;
        case kAttrValign: object.verticalAlignment = ParseVerticalObjectLayout(value); break;
        default: break;
        }
    });
}

std::unique_ptr<MSTMLImage> MakeImage(const MAttributeList& attributes)
{
    auto image = std::make_unique<MSTMLImage>();
    ReadObjectAttributes(*image, attributes);
    // "id", "number", "icon" and "bitmap" each set both the kind and the id, so the one written
    // last decides which picture the image shows.
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        switch (index) {
        case kAttrId:
            image->pictureKind = MSTMLImage::kTableImage;
            image->pictureId = int32_t(MakeImageId(value));
            break;
        case kAttrNumber:
            image->pictureKind = MSTMLImage::kTableImage;
            image->pictureId = int32_t(value.ToInteger(10));
            break;
        case kAttrIcon:
            image->pictureKind = MSTMLImage::kStdIcon;
            image->pictureId = MStdIcon::EnumFromName(value);
            break;
        case kAttrBitmap:
            image->pictureKind = MSTMLImage::kStdBitmap;
            image->pictureId = MStdBitmap::EnumFromName(value);
            break;
        default: break;
        }
    });
    return image;
}

std::unique_ptr<MSTMLLine> MakeLine(const MAttributeList& attributes)
{
    auto line = std::make_unique<MSTMLLine>();
    ReadObjectAttributes(*line, attributes);
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        switch (index) {
        case kAttrSize: line->size = ReadShort(value); break;
        // The colour is a named standard colour, unlike rectangles and indicators, which read hex
        // colour text.
        case kAttrColor: line->color = MStdColor::EnumFromName(value); break;
        case kAttrAlpha: line->alpha = uint8_t(value.ToInteger(10)); break;
        case kAttrHspace: line->horizontalSpace = ReadShort(value); break;
        case kAttrVspace: line->verticalSpace = ReadShort(value); break;
        default: break;
        }
    });
    return line;
}

std::unique_ptr<MSTMLRectangle> MakeRectangle(const MAttributeList& attributes)
{
    auto rectangle = std::make_unique<MSTMLRectangle>();
    ReadObjectAttributes(*rectangle, attributes);
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        if (index == kAttrColor)
            rectangle->color = ReadColor(value);
        else if (index == kAttrBordercolor)
            rectangle->borderColor = ReadColor(value);
    });
    return rectangle;
}

std::unique_ptr<MSTMLIndicator> MakeIndicator(const MAttributeList& attributes)
{
    auto indicator = std::make_unique<MSTMLIndicator>();
    ReadObjectAttributes(*indicator, attributes);
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        switch (index) {
        case kAttrColor: indicator->color = ReadColor(value); break;
        case kAttrBordercolor: indicator->borderColor = ReadColor(value); break;
        // Values are read as floating point; nothing here orders min, middle and max or clamps
        // value between them.
        case kAttrValue: indicator->value = value.ToDouble(); break;
        case kAttrMin: indicator->min = value.ToDouble(); break;
        case kAttrMax: indicator->max = value.ToDouble(); break;
        case kAttrMiddle: indicator->middle = value.ToDouble(); break;
        default: break;
        }
    });
    return indicator;
}

// The value of the last attribute of that kind; false when there is none.
bool LastAttribute(const MAttributeList& attributes, int32_t wanted, MString& found)
{
    // Walks the whole list rather than stopping at the first match, so a repeated attribute yields
    // its last value.
    bool present = false;
    ForEachAttribute(attributes, [&](int32_t index, const MString& value) {
        if (index == wanted) {
            found = value;
            present = true;
        }
    });
    return present;
}

}  // namespace

// --- Items -------------------------------------------------------------------

MSTMLItem::MSTMLItem()
{
    box.fill = MColor(255, 255, 255, 0);
}

MSTMLItem::~MSTMLItem() = default;
MSTMLContainer::~MSTMLContainer() = default;
MSTMLTableCell::~MSTMLTableCell() = default;
MSTMLTableRow::~MSTMLTableRow() = default;
MSTMLParagraph::~MSTMLParagraph() = default;
MSTMLObject::~MSTMLObject() = default;
MSTMLImage::~MSTMLImage() = default;
MSTMLLine::~MSTMLLine() = default;
MSTMLRectangle::~MSTMLRectangle() = default;
MSTMLIndicator::~MSTMLIndicator() = default;

MSTMLContainer::MSTMLContainer(const MSTMLContainer& other) : MSTMLItem(other)
{
    // Every non-null source item is cloned into a new owner, so the copy and the source share no
    // items.
    items.ReservePow2(other.items.GetCount());
    for (const MSTMLItem* item : other.items)
        if (item)
            items.Add(std::unique_ptr<MSTMLItem>(item->Clone()));
}

MSTMLItem* MSTMLItem::Clone() const { return nullptr; }
MSTMLItem* MSTMLContainer::Clone() const { return new MSTMLContainer(*this); }
MSTMLItem* MSTMLTableCell::Clone() const { return new MSTMLTableCell(*this); }
MSTMLItem* MSTMLTableRow::Clone() const { return new MSTMLTableRow(*this); }
MSTMLItem* MSTMLParagraph::Clone() const { return new MSTMLParagraph(*this); }
MSTMLItem* MSTMLImage::Clone() const { return new MSTMLImage(*this); }
MSTMLItem* MSTMLLine::Clone() const { return new MSTMLLine(*this); }
MSTMLItem* MSTMLRectangle::Clone() const { return new MSTMLRectangle(*this); }
MSTMLItem* MSTMLIndicator::Clone() const { return new MSTMLIndicator(*this); }
MSTMLItem* MSTML::Clone() const { return new MSTML(*this); }

MSTMLLine::MSTMLLine()
{
    // A line is full width (100 percent) unless a "width" attribute changes it.
    objectWidth = {MSTMLSize::kPercent, 100, 0};
}

MSTMLRun::MSTMLRun(const MSTMLRun& other)
    : text(other.text), font(other.font), color(other.color), alpha(other.alpha), highlight(other.highlight)
{
    // The inline object is deep-copied through Clone. The cast assumes the clone has the object's
    // own dynamic type.
    if (other.object)
        object.reset(static_cast<MSTMLObject*>(other.object->Clone()));
}

MSTMLRun::~MSTMLRun() = default;

// --- The tree ------------------------------------------------------------------

MSTML::MSTML()
{
    ResetParseState();
}

// The parser base is constructed fresh, not copied. The image entries are copied as pointers, so
// both trees show the same bitmaps.
MSTML::MSTML(const MSTML& other) : MSTMLContainer(other), MMLParser(), fSingleLine(other.fSingleLine)
{
    std::copy(std::begin(other.fImages), std::end(other.fImages), std::begin(fImages));
    // Resetting here makes fContainer point at this copy rather than at the source tree.
    ResetParseState();
}

MSTML::~MSTML() = default;

int32_t MSTML::ImageSlot(int32_t id) const
{
    const uint32_t word = uint32_t(id);
    // Folds the id's four bytes with XOR into six bits. For example, id 0x0102 gives 0x02 ^ 0x01 =
    // 3, which is slot 3.
    return int32_t((word ^ word >> 8 ^ word >> 16 ^ word >> 24) & (kImageTableSize - 1));
}

bool MSTML::SetImage(int32_t id, MBitmap* picture)
{
    const int32_t start = ImageSlot(id);
    int32_t slot = start;
    do {
        // Linear probing: an entry with the same id is replaced, and otherwise the first empty
        // slot (id -1) is taken.
        if (fImages[slot].id == id || fImages[slot].id == -1) {
            fImages[slot] = {id, picture};
            return true;
        }
        slot = (slot + 1) & (kImageTableSize - 1);
    } while (slot != start);
    // All 64 slots were visited without a match or a free slot.
    return false;
}

MBitmap* MSTML::FindImage(int32_t id) const
{
    const int32_t start = ImageSlot(id);
    int32_t slot = start;
    // The probe does not stop at an empty slot; it walks the whole ring, so an absent id costs 64
    // checks.
    do {
        if (fImages[slot].id == id)
            return fImages[slot].picture;
        slot = (slot + 1) & (kImageTableSize - 1);
    } while (slot != start);
    return nullptr;
}

void MSTML::ResetParseState()
{
    fFonts.Clear(false, false);
    // Each style stack keeps a base entry that PopStyle never removes: font -1 and colour -1 (the
    // context's defaults) and alpha 255. ApplyStyle can therefore always read a top entry.
    fFonts.Add(-1);
    fColors.Clear(false, false);
    fColors.Add(-1);
    fAlphas.Clear(false, false);
    fAlphas.Add(255);
    fHighlightDepth = 0;
    fContainer = this;
    fParagraph = nullptr;
    fRows.Clear(false, false);
    fIgnoredRows = 0;
    fTagSets.ClearPointerArray(false, true);
    fDefining = nullptr;
    // Format 3 is justified alignment in kAlignMask terms, with the single-line bit clear.
    fParagraphFormat = 3;
    fReplayDepth = 0;
    fReplayedEvents = 0;
}

void MSTML::SetMarkup(const MString& markup)
{
    // The parse state is reset, but the items are not cleared, so each call appends to what
    // earlier markup built.
    ResetParseState();
    MMLSource source(markup);
    Parse(source);
}

void MSTML::ApplyStyle(MSTMLRun& run) const
{
    run.font = fFonts[fFonts.GetCount() - 1];
    run.color = fColors[fColors.GetCount() - 1];
    run.alpha = uint8_t(fAlphas[fAlphas.GetCount() - 1]);
    // Runs are highlighted while any <ci> is open, however deeply nested.
    run.highlight = fHighlightDepth > 0;
}

void MSTML::NewParagraph(const MAttributeList* attributes)
{
    auto paragraph = std::make_unique<MSTMLParagraph>();
    // Keeps the alignment bits of the current format and replaces the single-line bit with
    // fSingleLine. For example, format 1 with fSingleLine set gives 1 | 16 = 17.
    paragraph->format = uint8_t((fParagraphFormat & ~MSTMLParagraph::kSingleLine) |
                                (fSingleLine ? MSTMLParagraph::kSingleLine : 0));
    if (attributes)
        ReadParagraphAttributes(*paragraph, *attributes);
    // Every paragraph starts with one empty run in the current style, so OnText always has a last
    // run to append to.
    auto run = std::make_unique<MSTMLRun>();
    ApplyStyle(*run);
    paragraph->runs.Add(std::move(run));
    fParagraph = paragraph.get();
    // Callers must ensure fContainer is non-null; the paragraph is added to whichever container is
    // current.
    fContainer->items.Add(std::move(paragraph));
}

void MSTML::EnsureRun()
{
    if (!fParagraph) {
        NewParagraph(nullptr);
        return;
    }
    MList<MSTMLRun>& runs = fParagraph->runs;
    // An empty last run is reused and only restyled, so a run of style tags before any text leaves
    // one run instead of several empty ones.
    if (runs.IsEmpty() || !runs[runs.GetCount() - 1]->text.IsEmpty())
        runs.Add(std::make_unique<MSTMLRun>());
    ApplyStyle(*runs[runs.GetCount() - 1]);
}

void MSTML::AddInlineObject(std::unique_ptr<MSTMLObject> object)
{
    // The object is dropped when no container is open, as inside a row but outside its cells.
    if (!fContainer)
        return;
    EnsureRun();
    MSTMLRun& run = *fParagraph->runs[fParagraph->runs.GetCount() - 1];
    // The placeholder " " makes the run non-empty, so the following EnsureRun starts a fresh run
    // after the object.
    run.text = " ";
    run.object = std::move(object);
    EnsureRun();
}

void MSTML::AddBlock(std::unique_ptr<MSTMLItem> item)
{
    fContainer->items.Add(std::move(item));
}

void MSTML::PushStyle(MArray<int32_t>& stack, int32_t value)
{
    stack.Add(value);
    // A new run is prepared so that text after the tag gets the new top style instead of joining
    // the previous run.
    if (fContainer)
        EnsureRun();
}

void MSTML::PopStyle(MArray<int32_t>& stack)
{
    // Closing tags without a matching opener cannot pop the base entry.
    if (stack.GetCount() > 1)
        stack.RemoveAt(stack.GetCount() - 1, false, false);
    if (fContainer)
        EnsureRun();
}

void MSTML::OpenRow(std::unique_ptr<MSTMLTableRow> row)
{
    // fRows only points at open rows; the container's item list owns them.
    fRows.Add(row.get());
    fContainer->items.Add(std::move(row));
    // Until a <td> (or the text cell of <li>) opens, text and objects are dropped because there is
    // no container.
    fContainer = nullptr;
    fParagraph = nullptr;
}

void MSTML::CloseRow()
{
    // A close that matches an ignored opening only balances the counter and leaves the real open
    // rows alone.
    if (fIgnoredRows > 0) {
        --fIgnoredRows;
        return;
    }
    if (fRows.IsEmpty())
        return;
    fRows.RemoveAt(fRows.GetCount() - 1, false, false);
    fParagraph = nullptr;
    if (fRows.IsEmpty()) {
        fContainer = this;
    } else {
        MSTMLTableRow& top = *fRows[fRows.GetCount() - 1];
        // Returns to the last cell of the enclosing row, or to no container when that row has no
        // cells yet. Leaving the outermost row returns to the tree itself.
        fContainer = top.cells.IsEmpty() ? nullptr : top.cells[top.cells.GetCount() - 1];
    }
}

bool MSTML::HandleBuiltIn(int32_t tag, MAttributeList& attributes, bool closing)
{
    switch (tag) {
    case kTagB:
    case kTagI:
    case kTagS:
    case kTagL1:
    case kTagL2:
    case kTagL3:
    case kTagL4:
    case kTagNormal: {
        // Indexed by tag - kTagB, so the order must follow the Tag enum from b to normal; for
        // example, b pushes font 1 and normal pushes 0.
        static constexpr int32_t kFonts[] = {1, 2, 3, 4, 5, 6, 7, 0};
        if (closing)
            PopStyle(fFonts);
        else
            PushStyle(fFonts, kFonts[tag - kTagB]);
        return true;
    }
    case kTagCd:
    case kTagCred:
    case kTagCgreen:
    case kTagCblue: {
        // Indexed by tag - kTagCd, following the enum order cd, cred, cgreen, cblue.
        static constexpr int32_t kColors[] = {0, 2, 3, 4};
        if (closing)
            PopStyle(fColors);
        else
            PushStyle(fColors, kColors[tag - kTagCd]);
        return true;
    }
    case kTagCi:
        // Closing never takes the depth below zero.
        fHighlightDepth = closing ? std::max(fHighlightDepth - 1, 0) : fHighlightDepth + 1;
        if (fContainer)
            EnsureRun();
        return true;
    case kTagAlpha:
        if (closing) {
            PopStyle(fAlphas);
        } else {
            MString value;
            const bool present = LastAttribute(attributes, kAttrValue, value);
            // Without a "value" attribute the alpha is 255. The cast keeps the low eight bits of
            // the decimal number, so "300" gives 44.
            PushStyle(fAlphas, present ? int32_t(uint8_t(value.ToInteger(10))) : 255);
        }
        return true;
    case kTagLeft:
    case kTagCenter:
    case kTagRight:
    case kTagJustify:
    case kTagP:
        // A closing tag ends the paragraph, so the next text or style change starts a new one.
        if (closing) {
            fParagraph = nullptr;
        } else {
            if (tag != kTagP)
                fParagraphFormat = uint8_t(tag - kTagLeft);
            if (fContainer)
                NewParagraph(&attributes);
        }
        return true;
    case kTagHeader1:
    case kTagHeader2:
        if (closing) {
            PopStyle(fFonts);
            if (fContainer) {
                NewParagraph(&attributes);
                NewParagraph(&attributes);
            }
        } else {
            // On opening, a blank paragraph is inserted only when a paragraph is already open, so
            // a heading at the very start gets no leading gap.
            if (fParagraph && fContainer) {
                NewParagraph(&attributes);
                NewParagraph(&attributes);
            }
            // The first header pushes font 4 and the second pushes font 5. Closing pops either of
            // them with the same PopStyle.
            PushStyle(fFonts, tag == kTagHeader1 ? 4 : 5);
        }
        return true;
    case kTagTr:
        if (closing) {
            CloseRow();
        } else if (!fContainer || fIgnoredRows > 0 || fRows.GetCount() >= kMaxRowDepth) {
            ++fIgnoredRows;  // its cells' contents stay in the cell open now
        } else {
            auto row = std::make_unique<MSTMLTableRow>();
            ReadRowAttributes(*row, attributes);
            OpenRow(std::move(row));
        }
        return true;
    case kTagTd:
        // Cells outside any row, or inside ignored rows, are skipped entirely.
        if (fIgnoredRows > 0 || fRows.IsEmpty())
            return true;
        if (closing) {
            // After </td>, text is dropped until the next cell or the row's close.
            if (!fRows[fRows.GetCount() - 1]->cells.IsEmpty()) {
                fContainer = nullptr;
                fParagraph = nullptr;
            }
        } else {
            auto cell = std::make_unique<MSTMLTableCell>();
            ReadCellAttributes(*cell, attributes);
            fContainer = cell.get();
            fParagraph = nullptr;
            fRows[fRows.GetCount() - 1]->cells.Add(std::move(cell));
        }
        return true;
    case kTagLi:
        if (closing) {
            // A list item is a row, so </li> closes it exactly as </tr> does.
            CloseRow();
        } else if (!fContainer || fIgnoredRows > 0 || fRows.GetCount() >= kMaxRowDepth) {
            ++fIgnoredRows;
        } else {
            MString sizeText;
            // Without a "size" attribute the size is 2. Size 1 picks bullet1, size 2 picks
            // bullet2, and any other size picks bullet3.
            const int64_t size = LastAttribute(attributes, kAttrSize, sizeText) ? sizeText.ToInteger(10) : 2;
            auto row = std::make_unique<MSTMLTableRow>();
            auto bullet = std::make_unique<MSTMLTableCell>();
            bullet->autosize = true;
            bullet->verticalAlignment = MVerticalObjectLayout::Center;
            auto image = std::make_unique<MSTMLImage>();
            image->pictureKind = MSTMLImage::kStdIcon;
            image->pictureId = MStdIcon::EnumFromName(size == 1 ? "bullet1" : size == 2 ? "bullet2" : "bullet3");
            bullet->items.Add(std::move(image));
            row->cells.Add(std::move(bullet));
            auto text = std::make_unique<MSTMLTableCell>();
            MSTMLTableCell* textCell = text.get();
            row->cells.Add(std::move(text));
            OpenRow(std::move(row));
            // OpenRow cleared the container, so the list item's content goes straight into the
            // text cell without a <td>.
            fContainer = textCell;
        }
        return true;
    case kTagImg:
        if (!closing && fContainer)
            AddInlineObject(MakeImage(attributes));
        return true;
    case kTagHline:
        if (!closing && fContainer) {
            AddBlock(MakeLine(attributes));
            // Text after the line starts a new paragraph below it instead of joining the one
            // above.
            fParagraph = nullptr;
        }
        return true;
    case kTagRectangle:
        if (!closing && fContainer)
            AddBlock(MakeRectangle(attributes));
        return true;
    case kTagIndicator:
        if (!closing && fContainer)
            AddBlock(MakeIndicator(attributes));
        return true;
    default:
        return false;
    }
}

void MSTML::ReplayTagSets(const MString& name, bool closing)
{
    // Together with the guard below, this stops a set that uses itself, directly or through other
    // sets, at kMaxTagSetDepth.
    if (fReplayDepth >= kMaxTagSetDepth)
        return;
    ++fReplayDepth;
    struct DepthGuard {
        int32_t& depth;
        // The destructor restores the depth on every return, including the early return when the
        // event limit is reached.
        ~DepthGuard() { --depth; }
    } guard{fReplayDepth};
    // Sets defined while replaying are appended; the count read first keeps
    // the walk to the sets that existed.
    const int32_t setCount = fTagSets.GetCount();
    for (int32_t s = 0; s < setCount; ++s) {
        const MSTMLTagSet& set = *fTagSets[s];
        // Names match case-insensitively, and every set with the name is replayed in definition
        // order.
        if (MString::CompareNoCase(set.name, name) != 0)
            continue;
        const int32_t count = set.events.GetCount();
        for (int32_t k = 0; k < count; ++k) {
            // Opening replays the events in order. Closing replays them backwards, turning each
            // opening event into a closing one and skipping recorded closes; for example, a set of
            // <b><cred> closes as </cred></b>.
            const MSTMLTagSet::Event& event = *set.events[closing ? count - 1 - k : k];
            if (closing && event.closing)
                continue;
            // The count is shared by the whole parse and reset only by ResetParseState, so once
            // the limit is passed, no further replay in that parse runs.
            if (++fReplayedEvents > kMaxReplayedEvents)
                return;
            // The attributes are copied because OnElement takes a non-const list and must not
            // change the recorded event.
            MAttributeList attributes(event.attributes);
            OnElement(event.name, attributes, closing);
        }
    }
}

bool MSTML::OnElement(const MString& name, MAttributeList& attributes, bool closing)
{
    const int32_t tag = FindTag(name);
    if (tag == kTagTagset) {
        if (closing) {
            fDefining = nullptr;
        } else {
            auto set = std::make_unique<MSTMLTagSet>();
            // A tag set without "name" keeps an empty name.
            LastAttribute(attributes, kAttrName, set->name);
            fDefining = set.get();
            fTagSets.Add(std::move(set));
        }
        return false;
    }
    // While a set is being defined, every element except tagset, opening or closing, is recorded
    // and not applied.
    if (fDefining) {
        auto event = std::make_unique<MSTMLTagSet::Event>();
        event->name = name;
        event->attributes = attributes;
        event->closing = closing;
        fDefining->events.Add(std::move(event));
        return false;
    }
    if (!HandleBuiltIn(tag, attributes, closing))
        ReplayTagSets(name, closing);
    return false;
}

bool MSTML::OnText(const MString& text)
{
    if (!fContainer)
        return false;
    if (!fParagraph)
        EnsureRun();
    MSTMLRun& run = *fParagraph->runs[fParagraph->runs.GetCount() - 1];
    int32_t start = 0;
    // Leading characters below 33 (spaces and control characters) are stripped only at the start
    // of a paragraph, while its only run is still empty. For example, "\n  Hi" becomes "Hi".
    if (fParagraph->runs.GetCount() == 1 && run.text.IsEmpty())
        while (start < text.GetLength() && text[start] < 33)
            ++start;
    // Text that is entirely whitespace at a paragraph start adds nothing.
    if (start >= text.GetLength())
        return false;
    const MString piece = start == 0 ? text : text.Mid(start, MString::kWholeText);
    if (run.text.IsEmpty())
        run.text = piece;  // shares the tokenizer's text
    else
        run.text += piece;
    return false;
}
