/*
 * Draws and measures a piece of content that is a text, a picture, both of them, or an object
 * (external or STML) that draws and measures itself. Each entry point first builds a Derived view
 * from the content and the drawer, which resolves borders, spacing, font and picture. Measuring
 * text goes through MTextMeasure, which looks up and stores results in one process-wide hash table
 * of text measures. Only one thread holds that table at a time, either for one call or for the
 * life of the outermost MTextMeasureMemo on that thread. LoadContentFromXml fills the content's
 * data from the attributes of an XML element.
 */
#include "gui/MContentDrawing.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "graphics/MTextLayout.h"
#include "gui/MDrawBitmapFitted.h"
#include "gui/MDrawPictureFitted.h"
#include "gui/MSTMLContent.h"
#include "gui/MXmlAttributes.h"
#include "values/MGUIEnumerations.h"

namespace {

constexpr int32_t kUnboundedTextHeight = 2147483645;

// What every operation derives from the content and the drawer.
struct Derived {
    // Refers into the content's own record, so a Derived must not outlive the content it was built
    // from.
    const MContentData& data;
    MDrawer& drawer;
    // Horizontal and vertical border in pixels. The content's own value is used when its flag is
    // set, else the drawer's metric; every measure adds each border twice and drawing insets by
    // it.
    int32_t bx = 0;
    int32_t by = 0;

    Derived(const MContent& content, MDrawer& target) : data(content.Get()), drawer(target)
    {
        bx = (data.contentFlags & MContentData::BorderXFlag) ? data.borderX
                                                              : drawer.GetMetric(MStdMetric::XBorderInContent);
        by = (data.contentFlags & MContentData::BorderYFlag) ? data.borderY
                                                              : drawer.GetMetric(MStdMetric::YBorderInContent);
    }
    bool Has(uint16_t flag) const { return (data.contentFlags & flag) != 0; }
    // Positions 2 and 3 stack picture and text vertically; positions 0 and 1 put them side by
    // side.
    bool Vertical() const { return data.picturePosition == 2 || data.picturePosition == 3; }
    int32_t Spacing() const
    {
        // The metric is taken on the axis the picture and text are stacked along, and the
        // content's spacing can only widen it.
        const int32_t metric = drawer.GetMetric(Vertical() ? MStdMetric::YSpaceInContent : MStdMetric::XSpaceInContent);
        return std::max(data.spacing, metric);
    }
    MFont* Font() const { return drawer.GetFont(data.fontId); }
};

// The picture's size and what it is; none for a missing or unknown kind.
struct Picture {
    MBitmap* bitmap = nullptr;
    MAlphaMask* mask = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool Exists() const { return bitmap || mask; }
};

Picture GetPicture(const MContent& content, const Derived& d)
{
    // The empty default (no bitmap, no mask, size 0 by 0) is what callers see for no PictureFlag,
    // an unknown kind, or a provider that returns null.
    Picture picture;
    if (!d.Has(MContentData::PictureFlag))
        return picture;
    switch (d.data.pictureKind) {
    case MContentData::PictureBitmap: picture.bitmap = d.data.bitmap; break;
    case MContentData::PictureAlphaMask: picture.mask = d.data.alphaMask; break;
    case MContentData::PictureStdIcon: picture.mask = d.drawer.GetIcon(d.data.pictureId); break;
    case MContentData::PictureStdBitmap: picture.bitmap = d.drawer.GetBitmap(d.data.pictureId); break;
    case MContentData::PictureCallback:
        picture.bitmap = d.data.pictureProvider ? d.data.pictureProvider(content, d.drawer) : nullptr;
        break;
    default: break;
    }
    // A bitmap's size wins; at most one of bitmap and mask is set by the switch above.
    if (picture.bitmap) {
        picture.width = picture.bitmap->GetWidth();
        picture.height = picture.bitmap->GetHeight();
    } else if (picture.mask) {
        picture.width = picture.mask->GetWidth();
        picture.height = picture.mask->GetHeight();
    }
    return picture;
}

MColor WithOpacity(MColor color, uint8_t opacity)
{
    // Scales alpha by opacity/256 after adding one to alpha, so full opacity keeps the alpha. For
    // example, opacity 255 with alpha 255 gives 255*256>>8 = 255, opacity 128 with alpha 255 gives
    // 128, and any opacity with alpha 0 gives 0.
    color.alpha = static_cast<uint8_t>((opacity * (color.alpha + 1)) >> 8);
    return color;
}

MColor TextColor(const Derived& d)
{
    // A colour index of -1 selects the colour packed in the content itself; any other index is
    // looked up in the drawer.
    const MColor color = d.data.colorIndex == -1 ? MColor::FromWord(d.data.explicitColor)
                                                 : d.drawer.GetColor(d.data.colorIndex);
    return WithOpacity(color, d.data.textOpacity);
}

void DrawPicture(const Derived& d, const Picture& picture, const MRectT<int>& cell)
{
    // Source corners are inclusive, so the rectangle spans the whole picture.
    const MRectT<int> source{0, 0, picture.width - 1, picture.height - 1};
    if (picture.mask) {
        // A mask has no colours of its own and is painted in the picture colour, faded by the
        // picture opacity.
        const MColor color = WithOpacity(d.drawer.GetColor(d.data.pictureColorIndex), d.data.pictureOpacity);
        DrawPictureFitted(d.drawer, *picture.mask, cell, source, d.data.picturePlacement, color, false);
    } else if (picture.bitmap) {
        const MColor shape = d.drawer.GetColor(1);
        // A bitmap keeps its colours; only its opacity is scaled, by the alpha of drawer colour 1,
        // with the same arithmetic as WithOpacity.
        const uint8_t opacity = static_cast<uint8_t>((d.data.pictureOpacity * (shape.alpha + 1)) >> 8);
        DrawBitmapFitted(d.drawer, *picture.bitmap, cell, source, d.data.picturePlacement, opacity, false);
    }
}

// Places a measured size in a rectangle by the alignment bits.
MRectT<int> Align(uint8_t alignment, MRectT<int> rect, int32_t width, int32_t height)
{
    // Bit 1 leaves the horizontal extent untouched, bit 2 aligns right, and otherwise the size is
    // centred. For rect x 10..109 and width 40 this gives x1 = 10 + (100-40)/2 = 40 and x2 = 79.
    if (!(alignment & 1)) {
        if (alignment & 2)
            rect.x1 = rect.x2 + 1 - width;
        else {
            rect.x1 += (rect.x2 + 1 - rect.x1 - width) / 2;
            rect.x2 = rect.x1 + width - 1;
        }
    }
    // Bits 4 and 8 do for the vertical extent what bits 1 and 2 do for the horizontal one.
    if (!(alignment & 4)) {
        if (alignment & 8)
            rect.y1 = rect.y2 + 1 - height;
        else {
            rect.y1 += (rect.y2 + 1 - rect.y1 - height) / 2;
            rect.y2 = rect.y1 + height - 1;
        }
    }
    return rect;
}

MContentObject* MainObject(const Derived& d)
{
    // External content is checked before STML, so when both flags are set the external object is
    // the one used.
    if (d.Has(MContentData::ExternalFlag))
        return d.data.external;
    if (d.Has(MContentData::STMLFlag))
        return d.data.stml;
    return nullptr;
}

bool IsObjectKind(const Derived& d) { return d.Has(MContentData::ExternalFlag) || d.Has(MContentData::STMLFlag); }

// External content with a paint callback measures 0.
bool MeasuresNothing(const Derived& d) { return d.Has(MContentData::ExternalFlag) && d.data.paintCallback; }

}  // namespace

// --- Text measuring ------------------------------------------------------------

// Measures kept across layouts, keyed by the font's measure identity (which
// no other font ever has and which changes with every change that alters a
// measure), the text, the width and the format: a window laid out again
// finds the texts it measured before. Bounded: past its entry or text limit
// the table forgets everything at once (a generation step) and fills again.
// Texts are copied into one buffer, so a borrowed text may go.
struct MTextMeasureMemo::Table {
    // One slot of the open-addressed table. It counts as occupied only while its generation equals
    // the table's, and the text is kept as a range of the shared texts buffer.
    struct Entry {
        uint64_t font = 0;
        uint32_t generation = 0;
        uint32_t hash = 0;
        uint32_t textStart = 0;
        int32_t textLength = 0;
        int32_t width = 0;
        int32_t height = 0;
        int32_t widest = 0;
        uint8_t format = 0;
    };
    // Slot counts stay powers of two (64 doubled up to 4096), so a hash can be reduced with a
    // mask.
    static constexpr size_t kFirstSlots = 64;
    // At most half of the slots hold entries.
    static constexpr size_t kMostSlots = 4096;
    static constexpr size_t kMostUnits = 65536;
    // Longer texts are measured every time rather than crowd out the rest.
    static constexpr int32_t kLongestKeptText = 4096;

    // Kept no more than half full, so a probe always reaches an unused slot and Find and FreeSlot
    // end.
    std::vector<Entry> entries;
    std::vector<char16_t> texts;
    // Entries stored in the current generation; compared against half of entries.size() before
    // each insert.
    int32_t count = 0;
    uint32_t generation = 1;

    bool Used(const Entry& entry) const { return entry.generation == generation; }

    void ForgetAll()
    {
        // Raising the generation frees every slot without touching it. If the counter wraps to 0,
        // every slot is set to 0 and counting restarts at 1, so an entry from long ago can never
        // look current again.
        if (++generation == 0) {
            for (Entry& entry : entries)
                entry.generation = 0;
            generation = 1;
        }
        count = 0;
        texts.clear();
    }

    static uint64_t Mix(uint64_t hash, uint64_t word) { return (hash ^ word) * 0x9E3779B97F4A7C15ull; }

    // Four units at a time; a borrowed byte is widened as GetChar widens it,
    // so a literal and its owned copy are one key.
    static uint32_t Hash(const MString& text, uint64_t font, int32_t width, uint8_t format)
    {
        const int32_t length = text.GetLength();
        // Width, length and format are mixed in before the text, so the same text measured at
        // another width or format gets its own hash.
        uint64_t hash = Mix(Mix(font, uint32_t(width)), uint64_t(uint32_t(length)) << 8 | format);
        auto unitsHash = [&](auto unitAt) {
            int32_t i = 0;
            // Packs four 16-bit units into each 64-bit word. Any tail of one to three units goes
            // into a final word, which is also mixed (as 0) when there is no tail.
            for (; i + 4 <= length; i += 4)
                hash = Mix(hash, uint64_t(unitAt(i)) | uint64_t(unitAt(i + 1)) << 16 |
                                     uint64_t(unitAt(i + 2)) << 32 | uint64_t(unitAt(i + 3)) << 48);
            uint64_t last = 0;
            for (int32_t shift = 0; i < length; ++i, shift += 16)
                last |= uint64_t(unitAt(i)) << shift;
            hash = Mix(hash, last);
        };
        if (const char16_t* units = text.GetUnits())
            unitsHash([units](int32_t i) { return uint16_t(units[i]); });
        else
            unitsHash([bytes = text.Get8BitText()](int32_t i) { return uint16_t(MString::Widen(bytes[i])); });
        // Folds the high bits down before truncating to 32 bits, so they still affect the slot
        // that the mask picks.
        hash ^= hash >> 29;
        return uint32_t(hash ^ (hash >> 32));
    }

    bool SameText(const Entry& entry, const MString& text) const
    {
        const int32_t length = text.GetLength();
        // Comparing lengths first keeps the read of kept units inside the range that was copied
        // for this entry.
        if (entry.textLength != length)
            return false;
        const char16_t* kept = texts.data() + entry.textStart;
        if (const char16_t* units = text.GetUnits())
            return std::equal(units, units + length, kept);
        const char* bytes = text.Get8BitText();
        for (int32_t i = 0; i < length; ++i)
            if (kept[i] != MString::Widen(bytes[i]))
                return false;
        return true;
    }

    const Entry* Find(const MString& text, uint64_t font, int32_t width, uint8_t format, uint32_t hash) const
    {
        if (entries.empty())
            return nullptr;
        const size_t mask = entries.size() - 1;
        // Linear probing from the hash's home slot. An unused slot ends the chain, which holds
        // because entries are never removed one by one, only all at once by ForgetAll.
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const Entry& entry = entries[slot];
            if (!Used(entry))
                return nullptr;
            if (entry.hash == hash && entry.font == font && entry.width == width && entry.format == format &&
                SameText(entry, text))
                return &entry;
        }
    }

    // Precondition: entries is not empty and has an unused slot, which the half-full rule in Keep
    // ensures.
    Entry& FreeSlot(uint32_t hash)
    {
        const size_t mask = entries.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask)
            if (!Used(entries[slot]))
                return entries[slot];
    }

    void Grow()
    {
        // The new vector starts with generation 0 in every slot, so all its slots are unused until
        // entries are reinserted.
        std::vector<Entry> old(entries.empty() ? kFirstSlots : entries.size() * 2);
        old.swap(entries);
        // Entries are placed again by their stored hash, and their textStart offsets stay valid
        // because the texts buffer is not touched.
        for (const Entry& entry : old)
            if (Used(entry))
                FreeSlot(entry.hash) = entry;
    }

    void Keep(const MString& text, uint64_t font, int32_t width, uint8_t format, uint32_t hash, int32_t height,
              int32_t widest)
    {
        const int32_t length = text.GetLength();
        if (length > kLongestKeptText)
            return;
        // Counts the new entry before inserting it. At the slot limit the table is emptied rather
        // than grown, so it never exceeds kMostSlots.
        if (2 * size_t(count + 1) > entries.size()) {
            if (entries.size() < kMostSlots)
                Grow();
            else
                ForgetAll();
        }
        // Checked after the slot check, since ForgetAll there may already have emptied the texts.
        if (texts.size() + size_t(length) > kMostUnits)
            ForgetAll();
        // Must follow any Grow or ForgetAll above, because both of them change which slots are
        // unused.
        Entry& entry = FreeSlot(hash);
        entry.textStart = uint32_t(texts.size());
        entry.textLength = length;
        // Stores the text as 16-bit units either way, matching how Hash and SameText read it.
        if (const char16_t* units = text.GetUnits()) {
            texts.insert(texts.end(), units, units + length);
        } else {
            const char* bytes = text.Get8BitText();
            for (int32_t i = 0; i < length; ++i)
                texts.push_back(MString::Widen(bytes[i]));
        }
        entry.font = font;
        entry.hash = hash;
        entry.width = width;
        entry.format = format;
        entry.height = height;
        entry.widest = widest;
        // Setting the generation last is what marks the slot as occupied.
        entry.generation = generation;
        ++count;
    }
};

namespace {

// The memo most recently built on this thread and still alive; each memo links to the one before
// it through fOuter.
thread_local MTextMeasureMemo* gInnermostTextMeasureMemo = nullptr;

// The one table of the process, lent to one thread at a time: whoever finds
// the slot empty measures without it. Not thread_local: a thread-local
// destructor would keep the library loaded until the thread ends.
struct KeptTextMeasures {
    MTextMeasureMemo::Table table;
    // Holds the table's address while nobody has it and null while a thread has it; exchange and
    // store hand it over.
    std::atomic<MTextMeasureMemo::Table*> lendable{&table};
    // Layouts run by later static destructors measure without the table.
    ~KeptTextMeasures() { lendable.store(nullptr); }
} gKeptTextMeasures;

// Borrows the table for one measure when no memo holds it for the thread.
class BorrowedTextMeasureTable {
public:
    // Takes the table if it is free. If another thread or memo holds it, fTable is null and the
    // call measures without it.
    BorrowedTextMeasureTable() : fTable(gKeptTextMeasures.lendable.exchange(nullptr, std::memory_order_acquire)) {}
    ~BorrowedTextMeasureTable()
    {
        // Returns the table only if this object actually took it.
        if (fTable)
            gKeptTextMeasures.lendable.store(fTable, std::memory_order_release);
    }
    BorrowedTextMeasureTable(const BorrowedTextMeasureTable&) = delete;
    BorrowedTextMeasureTable& operator=(const BorrowedTextMeasureTable&) = delete;
    MTextMeasureMemo::Table* Get() const { return fTable; }

private:
    MTextMeasureMemo::Table* fTable;
};

int32_t MeasureTextHeightForWidth(const MString& text, MFont& font, int32_t width, uint8_t format, int32_t& widest)
{
    // Lays out the text in a box as wide as width, with a bottom far enough down that height never
    // limits the lines.
    MPlainTextIterator iterator(text, font);
    MTextLayout layout;
    LayoutTextLines(layout, {0, 0, width - 1, 2147483646}, iterator, format);
    widest = layout.widestLine;
    return layout.totalHeight;
}

int32_t MeasureTextWithTable(MTextMeasureMemo::Table* table, const MString& text, MFont& font, int32_t width,
                             uint8_t format, int32_t* widest)
{
    int32_t widestLine = 0;
    int32_t height = 0;
    // With no table every call lays the text out again; the result is the same as with the table.
    if (!table) {
        height = MeasureTextHeightForWidth(text, font, width, format, widestLine);
    } else {
        // The font's measure identity stands for the font in the key, so a font changed in a way
        // that alters measures misses the old entries.
        const uint64_t identity = font.GetMeasureIdentity();
        const uint32_t hash = MTextMeasureMemo::Table::Hash(text, identity, width, format);
        if (const MTextMeasureMemo::Table::Entry* kept = table->Find(text, identity, width, format, hash)) {
            height = kept->height;
            widestLine = kept->widest;
        } else {
            height = MeasureTextHeightForWidth(text, font, width, format, widestLine);
            table->Keep(text, identity, width, format, hash, height, widestLine);
        }
    }
    // widest is optional; callers that only need the height pass null.
    if (widest)
        *widest = widestLine;
    return height;
}

} // namespace

// Memos nest in LIFO order on one thread. The destructor restores the previous innermost memo, so
// a memo must be destroyed on the thread that built it, before any memo built earlier.
MTextMeasureMemo::MTextMeasureMemo() : fOuter(gInnermostTextMeasureMemo)
{
    // An inner memo works with the outer one's table; the outermost takes
    // the table for as long as it lives.
    fTable = fOuter ? fOuter->fTable : gKeptTextMeasures.lendable.exchange(nullptr, std::memory_order_acquire);
    gInnermostTextMeasureMemo = this;
}

MTextMeasureMemo::~MTextMeasureMemo()
{
    gInnermostTextMeasureMemo = fOuter;
    // Only the outermost memo took the table, so only it gives it back.
    if (!fOuter && fTable)
        gKeptTextMeasures.lendable.store(fTable, std::memory_order_release);
}

// Its memo's table, else one borrowed for the call.
template <typename Use> void MTextMeasureMemo::WithTable(Use use)
{
    // A live memo whose table is null makes the call run without a table rather than try to
    // borrow; the memo's thread already shows the table was out when it was built.
    if (const MTextMeasureMemo* memo = gInnermostTextMeasureMemo) {
        use(memo->fTable);
        return;
    }
    const BorrowedTextMeasureTable borrowed;
    use(borrowed.Get());
}

MTextMeasureMemo::KeptUse MTextMeasureMemo::GetKeptUse()
{
    KeptUse use;
    // If no table is reachable, use is returned as it was constructed.
    WithTable([&use](const Table* table) {
        if (table) {
            use.entries = table->count;
            use.units = int32_t(table->texts.size());
            use.slots = int32_t(table->entries.size());
        }
    });
    return use;
}

void MTextMeasureMemo::ForgetKept()
{
    WithTable([](Table* table) {
        if (table) {
            // Besides forgetting the entries, swapping with empty vectors releases their memory.
            // The next Keep then sees an empty table and grows it from kFirstSlots.
            table->ForgetAll();
            std::vector<Table::Entry>().swap(table->entries);
            std::vector<char16_t>().swap(table->texts);
        }
    });
}

int32_t MTextMeasure::HeightForWidth(const MString& text, MFont& font, int32_t width, uint8_t format,
                                     int32_t* widest)
{
    int32_t height = 0;
    // The only text-measuring path that uses the kept table; WidthForHeight and MinimalWidth lay
    // out every time.
    MTextMeasureMemo::WithTable([&](MTextMeasureMemo::Table* table) {
        height = MeasureTextWithTable(table, text, font, width, format, widest);
    });
    return height;
}

int32_t MTextMeasure::WidthForHeight(const MString& text, MFont& font, int32_t height, uint8_t format,
                                     int32_t* passes)
{
    int32_t count = 0;
    // Lays the text out with the given right edge and returns its total height, writing the widest
    // line into width; count records every layout for passes.
    auto layOut = [&](int32_t right, uint8_t flags, int32_t& width) {
        ++count;
        MPlainTextIterator iterator(text, font);
        MTextLayout layout;
        LayoutTextLines(layout, {0, 0, right, kUnboundedTextHeight + 1}, iterator, flags);
        width = layout.widestLine;
        return layout.totalHeight;
    };
    int32_t result = 0;
    // A single line cannot trade width for height, so its width is that of the line laid out
    // without a limit.
    if (format & kTextSingleLine) {
        layOut(kUnboundedTextHeight, 0, result);
    } else {
        MPlainTextIterator words(text, font);
        // The widest word is a lower bound, since no wrap can make the text narrower. The
        // unwrapped width in hi is an upper bound on the width needed.
        int32_t lo = GetWidestParagraphWord(words);
        int32_t hi = 0;
        layOut(kUnboundedTextHeight, 0, hi);
        while (hi - lo >= 2) {
            const int32_t mid = lo + (hi - lo) / 2;
            int32_t width = 0;
            if (layOut(mid - 1, 0, width) > height)
                lo = mid;
            else
                hi = width;
        }
        result = hi;
    }
    if (passes)
        *passes = count;
    return result;
}

int32_t MTextMeasure::MinimalWidth(const MString& text, MFont& font, uint8_t format)
{
    // For a single line the minimum is the whole line; otherwise wrapping can go down to the
    // widest word.
    if (format & kTextSingleLine) {
        int32_t width = 0;
        MPlainTextIterator iterator(text, font);
        MTextLayout layout;
        LayoutTextLines(layout, {0, 0, kUnboundedTextHeight, kUnboundedTextHeight}, iterator, format);
        width = layout.widestLine;
        return width;
    }
    MPlainTextIterator words(text, font);
    return GetWidestParagraphWord(words);
}

// --- Drawing -------------------------------------------------------------------

void DrawContent(const MContent& content, MDrawer& drawer, const MRectT<int>& rect)
{
    const Derived d(content, drawer);
    MRectT<int> placed = rect;
    // Left-top content fills the whole rectangle. Any other alignment first measures the height at
    // the rectangle's width, then the width that height needs, clamps both to the rectangle, and
    // places that box.
    if (d.data.alignment != MAlignment::LeftTop) {
        int32_t height = GetContentHeight(content, drawer, rect.x2 + 1 - rect.x1, nullptr);
        int32_t width = GetContentWidth(content, drawer, height);
        width = std::min(width, rect.x2 + 1 - rect.x1);
        height = std::min(height, rect.y2 + 1 - rect.y1);
        placed = Align(d.data.alignment, rect, width, height);
        // The ink of a line's last letter may reach past its advance: a
        // left-aligned text placed to its measured width keeps room for it.
        if (d.Has(MContentData::TextFlag) && (d.data.textLayoutFlags & kTextAlignMask) == kTextAlignLeft)
            placed.x2 = std::min(rect.x2, placed.x2 + 2);
    }
    // Inner area after the borders; object content, text and picture are all placed within it.
    const MRectT<int> inner{placed.x1 + d.bx, placed.y1 + d.by, placed.x2 - d.bx, placed.y2 - d.by};

    const MRectT<int> savedClip = drawer.GetClipRect();
    // Clipping uses the given rectangle, not the aligned box, intersected with the clip already
    // set.
    const MRectT<int> clip{std::max(savedClip.x1, rect.x1), std::max(savedClip.y1, rect.y1),
                           std::min(savedClip.x2, rect.x2), std::min(savedClip.y2, rect.y2)};
    if (clip.IsEmpty())
        return;
    drawer.SetClipRect(clip);
    // Restores the caller's clip on every return below.
    struct RestoreClip {
        MDrawer& drawer;
        MRectT<int> clip;
        ~RestoreClip() { drawer.SetClipRect(clip); }
    } restore{drawer, savedClip};

    if (d.Has(MContentData::ExternalFlag)) {
        // A paint callback takes precedence over the external object's own Draw.
        if (d.data.paintCallback)
            d.data.paintCallback(content, drawer, inner);
        else if (d.data.external)
            d.data.external->Draw(content, drawer, inner);
        return;
    }
    if (d.Has(MContentData::STMLFlag)) {
        if (d.data.stml)
            d.data.stml->Draw(content, drawer, inner);
        return;
    }
    const bool hasText = d.Has(MContentData::TextFlag);
    const Picture picture = GetPicture(content, d);
    MFont* font = d.Font();
    // A picture that does not exist (no icon) takes no room, as measuring
    // counts it.
    if (hasText && !picture.Exists()) {
        // Without a font the text is skipped, silently.
        if (font)
            drawer.AlignedTextOut(*font, inner, d.data.GetText(content), d.data.textLayoutFlags, TextColor(d),
                                  MColorOp::Alphablend);
        return;
    }
    if (!hasText) {
        DrawPicture(d, picture, inner);
        return;
    }
    // The text gets what remains of the inner area after the picture and the spacing. For l 0, r
    // 99, pw 16 and sp 4, position 0 gives text x 0..79 and picture x 84..99, leaving a 4-pixel
    // gap.
    const int32_t pw = picture.width, ph = picture.height, sp = d.Spacing();
    const int32_t l = inner.x1, t = inner.y1, r = inner.x2, b = inner.y2;
    MRectT<int> textRect, pictureRect;
    switch (d.data.picturePosition) {
    case 0: textRect = {l, t, r - (sp + pw), b}; pictureRect = {r + 1 - pw, t, r, b}; break;
    case 1: textRect = {l + sp + pw, t, r, b}; pictureRect = {l, t, l + pw - 1, b}; break;
    case 2: textRect = {l, t, r, b - (sp + ph)}; pictureRect = {l, b + 1 - ph, r, b}; break;
    case 3: textRect = {l, t + sp + ph, r, b}; pictureRect = {l, t, r, t + ph - 1}; break;
    // A position outside 0..3 draws nothing beyond the clip change.
    default: return;
    }
    // A missing font drops only the text; the picture is still drawn in its own cell.
    if (font)
        drawer.AlignedTextOut(*font, textRect, d.data.GetText(content), d.data.textLayoutFlags, TextColor(d),
                              MColorOp::Alphablend);
    DrawPicture(d, picture, pictureRect);
}

// --- Measuring -----------------------------------------------------------------

void GetContentExtent(const MContent& content, MDrawer& drawer, int32_t& width, int32_t& height)
{
    const Derived d(content, drawer);
    width = height = 0;
    // Gives the natural, unwrapped size. Object kinds ask their object, except external content
    // with a paint callback, which stays 0 by 0.
    if (IsObjectKind(d)) {
        if (!MeasuresNothing(d))
            if (MContentObject* object = MainObject(d))
                object->GetExtent(content, drawer, width, height);
    } else {
        const Picture picture = GetPicture(content, d);
        int32_t tw = 0, th = 0;
        const bool hasText = d.Has(MContentData::TextFlag);
        if (hasText)
            if (MFont* font = d.Font()) {
                const MString text = d.data.GetText(content);
                // Text height is one line height, even when the text is empty, which still
                // reserves a line.
                th = font->GetLineHeight();
                if (!text.IsEmpty())
                    MTextMeasure::HeightForWidth(text, *font, kUnboundedTextHeight, kTextSingleLine, &tw);
            }
        if (hasText && picture.Exists()) {
            const int32_t sp = d.Spacing();
            if (d.Vertical()) {
                width = std::max(tw, picture.width);
                height = picture.height + th + sp;
            } else {
                width = picture.width + tw + sp;
                height = std::max(th, picture.height);
            }
        } else if (hasText) {
            width = tw;
            height = th;
        } else if (picture.Exists()) {
            width = picture.width;
            height = picture.height;
        }
    }
    // Empty content keeps width 0 but still gets the vertical borders. With by 3 and nothing in
    // it, the result is 0 by 6.
    if (width > 0)
        width += 2 * d.bx;
    height += 2 * d.by;
}

int32_t GetContentHeight(const MContent& content, MDrawer& drawer, int32_t width, int32_t* usedWidth)
{
    const Derived d(content, drawer);
    // The borders are taken off the width before the text is measured and added back to both
    // results. The same holds in the other measures.
    const int32_t available = width - 2 * d.bx;
    int32_t height = 0, used = 0;
    if (IsObjectKind(d)) {
        if (!MeasuresNothing(d))
            if (MContentObject* object = MainObject(d))
                height = object->GetHeight(content, drawer, available, &used);
    } else {
        const Picture picture = GetPicture(content, d);
        height = picture.height;
        used = picture.width;
        // With no text flag the text is empty, so only the picture size counts.
        const MString text = d.Has(MContentData::TextFlag) ? d.data.GetText(content) : MString();
        MFont* font = d.Font();
        if (!text.IsEmpty() && font) {
            const uint8_t format = d.data.textLayoutFlags;
            const int32_t sp = d.Spacing();
            int32_t textWidth = 0;
            if (picture.Exists() && d.Vertical()) {
                height = picture.height + sp + MTextMeasure::HeightForWidth(text, *font, available, format, &textWidth);
                used = std::max(picture.width, textWidth);
            } else if (picture.Exists()) {
                // Side by side, the text wraps in the width left after the picture and spacing,
                // and the taller of the two sets the height.
                const int32_t textHeight =
                    MTextMeasure::HeightForWidth(text, *font, available - sp - picture.width, format, &textWidth);
                height = std::max(picture.height, textHeight);
                used = picture.width + sp + textWidth;
            } else {
                height = MTextMeasure::HeightForWidth(text, *font, available, format, &textWidth);
                used = textWidth;
            }
        }
    }
    // Checked after the branches, so external content with a paint callback reports 0 even for
    // height and used width, with no borders added.
    if (MeasuresNothing(d)) {
        if (usedWidth)
            *usedWidth = 0;
        return 0;
    }
    if (usedWidth)
        *usedWidth = used + 2 * d.bx;
    return height + 2 * d.by;
}

int32_t GetContentWidth(const MContent& content, MDrawer& drawer, int32_t height)
{
    const Derived d(content, drawer);
    // The inverse of GetContentHeight: given a height, it returns the width needed.
    const int32_t available = height - 2 * d.by;
    int32_t width = 0;
    if (IsObjectKind(d)) {
        if (!MeasuresNothing(d))
            if (MContentObject* object = MainObject(d))
                width = object->GetWidth(content, drawer, available);
    } else {
        const Picture picture = GetPicture(content, d);
        width = picture.width;
        const MString text = d.Has(MContentData::TextFlag) ? d.data.GetText(content) : MString();
        MFont* font = d.Font();
        if (!text.IsEmpty() && font) {
            const uint8_t format = d.data.textLayoutFlags;
            const int32_t sp = d.Spacing();
            // Stacked, the text must fit in the height left after the picture and spacing; the
            // wider of text and picture wins.
            if (picture.Exists() && d.Vertical())
                width = std::max(picture.width,
                                 MTextMeasure::WidthForHeight(text, *font, available - sp - picture.height, format));
            else if (picture.Exists())
                width = picture.width + sp + MTextMeasure::WidthForHeight(text, *font, available, format);
            else
                width = MTextMeasure::WidthForHeight(text, *font, available, format);
        }
    }
    return MeasuresNothing(d) ? 0 : width + 2 * d.bx;
}

int32_t GetContentMinimalWidth(const MContent& content, MDrawer& drawer)
{
    const Derived d(content, drawer);
    int32_t width = 0;
    if (IsObjectKind(d)) {
        if (!MeasuresNothing(d))
            if (MContentObject* object = MainObject(d))
                width = object->GetMinimalWidth(content, drawer);
    } else {
        const Picture picture = GetPicture(content, d);
        const MString text = d.Has(MContentData::TextFlag) ? d.data.GetText(content) : MString();
        MFont* font = d.Font();
        if (text.IsEmpty() || !font) {
            width = picture.width;
        } else {
            const int32_t minimal = MTextMeasure::MinimalWidth(text, *font, d.data.textLayoutFlags);
            if (d.Vertical())
                width = std::max(minimal, picture.width);
            else
                width = minimal + picture.width + (picture.Exists() ? d.Spacing() : 0);
        }
    }
    return MeasuresNothing(d) ? 0 : width + 2 * d.bx;
}

int32_t GetContentUnwrappedHeight(const MContent& content, MDrawer& drawer)
{
    const Derived d(content, drawer);
    int32_t height = 0;
    if (IsObjectKind(d)) {
        if (!MeasuresNothing(d))
            if (MContentObject* object = MainObject(d))
                height = object->GetUnwrappedHeight(content, drawer);
    } else {
        const Picture picture = GetPicture(content, d);
        MFont* font = d.Font();
        if (!d.Has(MContentData::TextFlag) || !font) {
            height = picture.height;
        } else {
            // Laid out with format 0 at an unbounded width, so only explicit line breaks in the
            // text make more than one line.
            const int32_t th = MTextMeasure::HeightForWidth(d.data.GetText(content), *font, kUnboundedTextHeight + 1, 0, nullptr);
            if (d.Vertical())
                height = th + picture.height + (picture.Exists() ? d.Spacing() : 0);
            else
                height = std::max(th, picture.height);
        }
    }
    return MeasuresNothing(d) ? 0 : height + 2 * d.by;
}

bool IsContentWrapping(const MContent& content, MDrawer& drawer)
{
    const Derived d(content, drawer);
    if (IsObjectKind(d)) {
        if (MeasuresNothing(d))
            return false;
        MContentObject* object = MainObject(d);
        // An object kind with no object reports false.
        return object && object->IsWrapping(drawer);
    }
    // Text wraps unless laid out as a single line; a picture alone never wraps.
    if (d.Has(MContentData::TextFlag))
        return !(d.data.textLayoutFlags & kTextSingleLine);
    return false;
}

// --- XML -------------------------------------------------------------------------

namespace {

// Indexes into the names below, in the same order, so the two lists must change together.
enum ContentXmlAttribute : int32_t {
    kContentXmlStml, kContentXmlText, kContentXmlIcon, kContentXmlBitmap, kContentXmlFont,
    kContentXmlAlignment, kContentXmlBorderX, kContentXmlBorderY, kContentXmlSpacing,
    kContentXmlAttributeCount
};

} // namespace

void LoadContentFromXml(MContent& content, const MXMLItem& element)
{
    static const MXmlAttributeNames names{"stml", "text", "icon", "bitmap", "font",
                                          "alignment", "borderx", "bordery", "spacebetweentextandbitmap"};
    const MXmlFoundAttributes<kContentXmlAttributeCount> found(names, element);
    // Nothing to read: the content stays as it is, without a record of its own.
    if (!found.AnyBesides(0))
        return;
    // Edit is reached only after the check above, so an element without these attributes leaves
    // the content unchanged.
    MContentData& data = content.Edit();
    // An STML attribute excludes text, icon and bitmap. An icon takes precedence over a bitmap.
    if (const MAttribute* stml = found[kContentXmlStml]) {
        SetContentSTML(content, stml->value);
    } else {
        if (const MAttribute* text = found[kContentXmlText])
            data.SetText(text->value);
        if (const MAttribute* icon = found[kContentXmlIcon])
            data.SetIcon(MStdIcon::EnumFromName(icon->value));
        else if (const MAttribute* bitmap = found[kContentXmlBitmap])
            data.SetStdBitmap(MStdBitmap::EnumFromName(bitmap->value));
    }
    if (const MAttribute* font = found[kContentXmlFont])
        data.fontId = MStdFont::EnumFromName(font->value);
    if (const MAttribute* alignment = found[kContentXmlAlignment])
        data.alignment = static_cast<uint8_t>(MAlignment::EnumFromName(alignment->value));
    int32_t value = 0;
    // Setting the flag makes Derived use this border instead of the drawer's metric. The value is
    // narrowed to int16_t.
    if (found.ReadInt(kContentXmlBorderX, value)) {
        data.borderX = static_cast<int16_t>(value);
        data.contentFlags |= MContentData::BorderXFlag;
    }
    if (found.ReadInt(kContentXmlBorderY, value)) {
        data.borderY = static_cast<int16_t>(value);
        data.contentFlags |= MContentData::BorderYFlag;
    }
    found.ReadInt(kContentXmlSpacing, data.spacing);
}
