// STML over outside bytes: parsing either builds a tree or fails with the
// tokenizer's MException (keeping what it read), and any tree measures,
// lays out and paints into a small bitmap without fault; a copy of the tree
// dumps the same text as the tree.
#include "core/MBuffer.h"
#include "core/MException.h"
#include "core/MString.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"
#include "graphics/MDrawerToMBitmap.h"
#include "graphics/MFont.h"
#include "gui/MSTML.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>

namespace {

// Every character advances 6 and is a 5 x 9 block; blanks have no pixels.
class BlockFont : public MFont {
public:
    int32_t GetAscent() const override { return 8; }
    int32_t GetLineHeight() const override { return 11; }
    const MGlyph& GetGlyph(char16_t character) override
    {
        MGlyph& glyph = character > 32 ? fBlock : fBlank;
        if (!glyph.valid) {
            glyph.valid = true;
            glyph.advanceX = 6;
            glyph.top = 1;
            if (&glyph == &fBlock) {
                fMask.SetSize({5, 9});
                fMask.Fill(200);
                fMask.BuildSpans();
                glyph.mask = &fMask;
            }
        }
        return glyph;
    }

private:
    MGlyph fBlock, fBlank;
    MAlphaMask fMask;
};

// A software drawer with a style's answers: zoom x2, metrics 3 + index.
class StyledDrawer : public MDrawerToMBitmap {
public:
    explicit StyledDrawer(MBitmap* target) : MDrawerToMBitmap(target) { fPicture.Fill(MColor(1, 2, 3, 200)); }
    MBitmap* GetBitmap(int32_t id) override { return id == 1 ? &fPicture : nullptr; }
    MFont* GetFont(int32_t) override { return &fFont; }
    MColor GetColor(int32_t id) override { return MColor(uint8_t(id * 40), 20, 30, 255); }
    MColor AdjustColor(const MColor& color) override { return color; }
    int32_t GetMetric(int32_t id) override { return 3 + id; }
    int32_t ScaleX(int32_t value) override { return int32_t(int64_t(value) * 2 > INT32_MAX ? INT32_MAX : value * 2LL); }
    int32_t ScaleY(int32_t value) override { return value; }

private:
    BlockFont fFont;
    MBitmap fPicture{MVector2DT<int>{4, 3}};
};

class Icons : public MSTMLIconSource {
public:
    Icons()
    {
        fIcon.SetSize({5, 7});
        fIcon.Fill(255);
    }
    MAlphaMask* GetStdIcon(int32_t id) override { return id % 2 ? &fIcon : nullptr; }

private:
    MAlphaMask fIcon;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1 << 16)
        return 0;
    MCHARBuffer bytes;
    bytes.CopyFrom(data, int32_t(size));
    MString markup;
    try {
        markup.AssignFromUTF8(bytes);
    } catch (const MException&) {
        return 0;
    }
    MSTML tree;
    tree.SetSingleLine(size % 5 == 0);
    MBitmap picture({2, 2});
    tree.SetImage(0, &picture);
    try {
        tree.SetMarkup(markup);
    } catch (const MException&) {
    }
    MBitmap target({48, 40});
    StyledDrawer drawer(&target);
    Icons icons;
    MSTMLContext context;
    context.tree = &tree;
    context.drawer = &drawer;
    context.icons = &icons;
    int32_t used = 0;
    tree.GetHeightForWidth(context, 40, &used);
    tree.GetHeightForWidth(context, 0x7FFFFFFF, &used);
    tree.GetMinimalWidth(context);
    tree.GetUnwrappedHeight(context);
    tree.IsWrapping();
    for (const bool inverted : {false, true}) {
        tree.Layout(context, 48, 40);
        tree.Paint(context, {0, 0}, {47, 39}, inverted);
    }
    tree.Layout(context, 3, -5);
    tree.Paint(context, {-20, 30}, {10, 20}, false);
    const MSTML copy(tree);
    const MString dump = DumpSTML(tree);
    if (!(DumpSTML(copy) == dump))
        std::abort();
    return 0;
}
