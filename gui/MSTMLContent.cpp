/*
 * Wraps a parsed STML tree in a content drawing object, so a content can measure and paint markup
 * with its own font and colour. SetContentSTML parses markup into a new tree, and
 * SetContentSTMLObject wraps a tree it is given; both hand the wrapping object to the content, and
 * GetContentSTML reads the tree back out. Every measuring call builds a fresh context from the
 * drawer and the content's font. Draw lays the tree out to the target rectangle and then paints it
 * within that same call, so painting always uses the layout just computed.
 */
#include "gui/MSTMLContent.h"

#include <memory>

#include "graphics/MDrawer.h"
#include "gui/MSTML.h"
#include "values/MGUIEnumerations.h"

namespace {

// Adapts the drawer's standard-icon lookup to the icon source that the tree uses. It holds a
// reference, so it must not outlive the drawer; in each use here it lives on the stack of the call
// that was given the drawer.
class DrawerIcons final : public MSTMLIconSource {
public:
    explicit DrawerIcons(MDrawer& drawer) : fDrawer(drawer) {}
    MAlphaMask* GetStdIcon(int32_t id) override { return fDrawer.GetIcon(id); }

private:
    MDrawer& fDrawer;
};

// The tree as a content's drawing object.
class STMLObject final : public MContentObject {
public:
    explicit STMLObject(std::unique_ptr<MSTML> tree) : fTree(std::move(tree)) {}

    MSTML* GetTree() const { return fTree.get(); }

    MContentObject* Clone() const override
    {
        // Deep copy: the tree's Clone result is cast back to MSTML and owned by the new object.
        return new STMLObject(std::unique_ptr<MSTML>(static_cast<MSTML*>(fTree->Clone())));
    }

    void Draw(const MContent& content, MDrawer& drawer, const MRectT<int>& rect) override
    {
        const MContentData& data = content.Get();
        MColor color = drawer.GetColor(0);
        // A colour index of -1 means the explicit colour is used, with its alpha scaled by the
        // text opacity. For example, opacity 128 on alpha 255 gives 128*256>>8 = 128. An explicit
        // colour whose own alpha is 0 leaves drawer colour 0 in place.
        if (data.colorIndex == -1) {
            MColor own = MColor::FromWord(data.explicitColor);
            own.alpha = static_cast<uint8_t>((data.textOpacity * (own.alpha + 1)) >> 8);
            if (MColor::FromWord(data.explicitColor).alpha != 0)
                color = own;
        }
        DrawerIcons icons(drawer);
        MSTMLContext context{fTree.get(), &drawer, data.fontId, color, &icons};
        // Rectangle corners are inclusive, so x1=10 and x2=19 give a width of 10. Layout must run
        // before Paint, because Paint places items by the heights that Layout stores.
        fTree->Layout(context, rect.x2 + 1 - rect.x1, rect.y2 + 1 - rect.y1);
        fTree->Paint(context, {rect.x1, rect.y1}, {rect.x2, rect.y2}, false);
    }

    void GetExtent(const MContent& content, MDrawer& drawer, int32_t& width, int32_t& height) override
    {
        // The extent is the one-line height, then the narrowest width at which the wrapped text
        // still fits that height.
        height = GetUnwrappedHeight(content, drawer);
        width = GetWidth(content, drawer, height);
    }

    bool IsWrapping(MDrawer&) override { return fTree->IsWrapping(); }

    int32_t GetWidth(const MContent& content, MDrawer& drawer, int32_t height) override
    {
        Measuring m(*this, content, drawer);
        int32_t lo = fTree->GetMinimalWidth(m.context);
        int32_t hi = 0;
        fTree->GetHeightForWidth(m.context, kSTMLUnbounded, &hi);
        if (hi - lo < 2)
            return hi;
        // Binary search from the minimal width up to the width the unbounded layout uses. lo only
        // moves to widths whose wrapped height exceeds the target, and hi only to widths that fit,
        // so hi is returned. For example, with lo 40, hi 100 and target 30, mid 70 wraps to 45, so
        // lo becomes 70; the search repeats until lo and hi are one apart.
        while (hi - lo >= 2) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (fTree->GetHeightForWidth(m.context, mid, nullptr) > height)
                lo = mid;
            else
                hi = mid;
        }
        return hi;
    }

    int32_t GetHeight(const MContent& content, MDrawer& drawer, int32_t width, int32_t* usedWidth) override
    {
        Measuring m(*this, content, drawer);
        return fTree->GetHeightForWidth(m.context, width, usedWidth);
    }

    int32_t GetMinimalWidth(const MContent& content, MDrawer& drawer) override
    {
        Measuring m(*this, content, drawer);
        return fTree->GetMinimalWidth(m.context);
    }

    int32_t GetUnwrappedHeight(const MContent& content, MDrawer& drawer) override
    {
        Measuring m(*this, content, drawer);
        return fTree->GetUnwrappedHeight(m.context);
    }

private:
    // The measuring context: the normal font when the content has none, and
    // the style's text colour.
    struct Measuring {
        // A content font of -1 is measured with font 0. icons is declared before context, so it is
        // constructed first and the context's pointer to it is already valid; swapping the two
        // members would break that.
        Measuring(STMLObject& object, const MContent& content, MDrawer& drawer)
            : icons(drawer),
              context{object.fTree.get(), &drawer, content.Get().fontId == -1 ? 0 : content.Get().fontId,
                      drawer.GetColor(0), &icons}
        {
        }
        DrawerIcons icons;
        MSTMLContext context;
    };

    std::unique_ptr<MSTML> fTree;
};

}  // namespace

void SetContentSTML(MContent& content, const MString& markup)
{
    // The single-line flag is read before the content is edited.
    const bool singleLine = (content.Get().textLayoutFlags & MContentData::LayoutSingleLine) != 0;
    auto tree = std::make_unique<MSTML>();
    tree->SetSingleLine(singleLine);
    tree->SetMarkup(markup);
    auto object = std::make_unique<STMLObject>(std::move(tree));
    // After release, the content receives the raw pointer and this function no longer deletes it.
    content.Edit().SetSTMLObject(object.release());
}

void SetContentSTMLObject(MContent& content, MSTML* tree)
{
    // The tree is owned from this point, so it is deleted if building the wrapper throws.
    auto owned = std::unique_ptr<MSTML>(tree);
    auto object = std::make_unique<STMLObject>(std::move(owned));
    content.Edit().SetSTMLObject(object.release());
}

MSTML* GetContentSTML(const MContent& content)
{
    const MContentData& data = content.Get();
    if (!(data.contentFlags & MContentData::STMLFlag) || !data.stml)
        return nullptr;
    // The cast relies on both setters in this file storing an STMLObject.
    return static_cast<STMLObject*>(data.stml)->GetTree();
}
