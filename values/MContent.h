#pragma once
// What a control displays, as a handle over shared, counted content data: a
// plain text, a markup tree or an object that draws itself, optionally with
// a picture beside the text, and the font, colours, alignment, borders and
// spacing it is drawn with. Copies share one record until one of them
// changes. Drawing, measuring, markup and the XML form are the GUI core's
// (gui/MContentDrawing.h).

#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MRefCountedObject.h"
#include "core/MString.h"

#include <cstdint>
#include <memory>

class MAlphaMask;
class MBitmap;
class MContent;
class MDrawer;

// An object that draws and measures itself inside a content (and the markup
// tree, which the GUI core wraps in one). Clone is called when a content
// that owns the object is copied.
class MContentObject : public MObject {
public:
    virtual MContentObject* Clone() const = 0;
    virtual void Draw(const MContent& content, MDrawer& drawer, const MRectT<int>& rect) = 0;
    virtual void GetExtent(const MContent& content, MDrawer& drawer, int32_t& width, int32_t& height) = 0;
    virtual bool IsWrapping(MDrawer& drawer) = 0;
    virtual int32_t GetWidth(const MContent& content, MDrawer& drawer, int32_t height) = 0;
    virtual int32_t GetHeight(const MContent& content, MDrawer& drawer, int32_t width, int32_t* usedWidth) = 0;
    virtual int32_t GetMinimalWidth(const MContent& content, MDrawer& drawer) = 0;
    virtual int32_t GetUnwrappedHeight(const MContent& content, MDrawer& drawer) = 0;
};

struct MContentData {
    enum : uint16_t {
        TextFlag = 0x01,
        PictureFlag = 0x02,
        ExternalFlag = 0x04,
        STMLFlag = 0x08,
        ExternalOwnedFlag = 0x10,
        BorderXFlag = 0x20,
        BorderYFlag = 0x40,
    };
    enum : uint8_t {
        LayoutVerticallyCentred = 0x08,
        LayoutSingleLine = 0x10, // one line, no wrapping
    };
    enum PictureKind : int32_t {
        PictureBitmap = 0,
        PictureAlphaMask = 1,
        PictureStdIcon = 2,
        PictureStdBitmap = 3,
        PictureCallback = 4,
    };
    enum HeldMode : int32_t {
        HeldNotOwned = 0,
        HeldNone = 1,
        HeldOwned = 2,
    };
    using TextProvider = void (*)(MString& text, const MContent& content);
    using PictureProvider = MBitmap* (*)(const MContent& content, MDrawer& drawer);
    using PaintCallback = void (*)(const MContent& content, MDrawer& drawer, const MRectT<int>& rect);

    MContentData();
    MContentData(const MContentData& other);
    MContentData& operator=(const MContentData&) = delete;
    ~MContentData();

    int32_t referenceCount = 1;
    uint16_t contentFlags = 0;
    MString text;
    uint8_t textLayoutFlags = LayoutVerticallyCentred;
    uint8_t textOpacity = 255;
    int32_t colorIndex = 0; // an MStdColor, or -1 for the explicit colour
    uint32_t explicitColor = 0xFFFFFFFFu;
    TextProvider textProvider = nullptr;
    int32_t fontId = -1;
    uint8_t picturePlacement = 0;
    uint8_t pictureOpacity = 255;
    int32_t pictureColorIndex = 1;
    int32_t pictureKind = PictureBitmap;
    // The picture by kind: a borrowed bitmap or mask, a standard id, or the
    // callback that gives the bitmap.
    MBitmap* bitmap = nullptr;
    MAlphaMask* alphaMask = nullptr;
    int32_t pictureId = 0;
    PictureProvider pictureProvider = nullptr;
    int32_t picturePosition = 1; // 0 right of the text, 1 left, 2 below, 3 above
    int32_t spacing = 0;
    PaintCallback paintCallback = nullptr;
    MContentObject* external = nullptr; // owned under ExternalOwnedFlag
    MContentObject* stml = nullptr;     // the markup tree, always owned
    int16_t borderX = 0;
    int16_t borderY = 0;
    uint8_t alignment = 5; // MAlignment "left,top"
    int32_t heldMode = HeldNone;
    // The held object lives while any content that shows it does: copies
    // share it, whichever of them was told to own it.
    std::shared_ptr<MObject> held;

    // Back to the defaults, except the explicit colour, the border values and
    // the alignment; releases the owned objects.
    void Clear();
    void CopyFrom(const MContentData& other);
    // Shows the same as the other record: every field but the reference
    // count equal, objects compared by identity (so owned copies differ).
    bool ShowsSameAs(const MContentData& other) const noexcept;
    // Shows what a fresh plain-text record of the text with these layout
    // flags shows: every other field at its default.
    bool ShowsText(const MString& shown, uint8_t layoutFlags) const noexcept;

    void SetText(const MString& value);
    void SetBitmap(MBitmap* picture);
    void SetAlphaMask(MAlphaMask* picture);
    void SetIcon(int32_t icon);
    void SetStdBitmap(int32_t id);
    void SetBorders(MVector2DT<int> borders);
    // Holds the object; owned means it is deleted once no content shows it.
    void SetHeldObject(MObject* object, bool owned);
    // Takes an external object; owned ones are cloned with the content.
    void SetExternal(MContentObject* object, bool owned);
    // Clears the content and takes the markup tree.
    void SetSTMLObject(MContentObject* tree);

    // The text, from the provider when one is set.
    MString GetText(const MContent& content) const;
    bool IsEmpty(const MContent& content) const;
    bool IsPlainText(const MContent& content) const;

private:
    void ReleaseOwned() noexcept;
    // Every field but the content flags, the text and its layout flags equal.
    bool LooksAlikeApartFromText(const MContentData& other) const noexcept;
};

class MContent : public MRefCountedObject<MContentData> {
public:
    // An empty content; the record is made at the first change.
    MContent() = default;
    MContent(const MString& text);
    MContent(const MString& text, int32_t icon);
    // A plain-text content: single line, vertically centred (flags 0x18).
    static MContent FromText(const MString& text);

    bool HasText() const { return data && (data->contentFlags & MContentData::TextFlag) != 0; }
    // The text (from the provider when one is set), or the empty text.
    MString GetText() const;
    uint8_t GetTextLayoutFlags() const { return data ? data->textLayoutFlags : 0; }
    // Detaches shared data first (copy on write).
    void SetTextLayoutFlags(uint8_t flags);

    // Read access; a content without a record reads as the defaults.
    const MContentData& Get() const;
    // Write access: a shared record is copied first, a missing one made.
    MContentData& Edit();
    bool IsEmpty() const { return Get().IsEmpty(*this); }
    bool IsPlainText() const { return Get().IsPlainText(*this); }
    // Whether both show the same; a shared record is the same at once.
    bool ShowsSameAs(const MContent& other) const noexcept
    {
        return data == other.data || Get().ShowsSameAs(other.Get());
    }
    // Becomes a plain-text content of the text with these layout flags
    // (what FromText gives, flags set), keeping its record while it shows
    // that already and refilling it in place while no other handle shares
    // it. True when what it shows changed.
    bool ShowText(const MString& text, uint8_t layoutFlags);
    // Whether ShowText (text, layoutFlags) would change nothing.
    bool ShowsText(const MString& text, uint8_t layoutFlags) const noexcept
    {
        return data && data->ShowsText(text, layoutFlags);
    }
    // Becomes the other content unless it shows the same already; true when
    // it changed.
    bool ShowContent(const MContent& other);
};
