/*
 * MContentData holds what a displayed item shows (text, picture, an external or STML object) and
 * how it looks; MContent refers to such a record and edits it through Edit. Each setter raises a
 * flag bit, and IsEmpty and IsPlainText test those bits. ReleaseOwned frees owned objects,
 * CopyFrom clones them, and the held object is shared through a shared_ptr. ShowText and
 * ShowContent compare before they change anything and return false when nothing would change.
 */
#include "values/MContent.h"

MContentData::MContentData() = default;

MContentData::MContentData(const MContentData& other) { CopyFrom(other); }

MContentData::~MContentData() { ReleaseOwned(); }

void MContentData::ReleaseOwned() noexcept
{
    // The external object is deleted only when the owned flag is set; a borrowed one is just
    // forgotten. The STML tree is always deleted.
    if (contentFlags & ExternalOwnedFlag)
        delete external;
    external = nullptr;
    delete stml;
    stml = nullptr;
    held.reset();
}

void MContentData::Clear()
{
    // Clear leaves explicitColor, borderX, borderY and alignment as they were, so ShowText resets
    // those fields itself.
    ReleaseOwned();
    contentFlags = 0;
    text = MString();
    textLayoutFlags = LayoutVerticallyCentred;
    textOpacity = 255;
    colorIndex = 0;
    textProvider = nullptr;
    fontId = -1;
    picturePlacement = 0;
    pictureOpacity = 255;
    pictureColorIndex = 1;
    pictureKind = PictureBitmap;
    bitmap = nullptr;
    alphaMask = nullptr;
    pictureId = 0;
    pictureProvider = nullptr;
    picturePosition = 1;
    spacing = 0;
    paintCallback = nullptr;
    heldMode = HeldNone;
}

bool MContentData::ShowsSameAs(const MContentData& other) const noexcept
{
    // Compares the stored text, not a provider's output. Objects such as external and stml are
    // compared by pointer, not by content.
    return contentFlags == other.contentFlags && textLayoutFlags == other.textLayoutFlags &&
           LooksAlikeApartFromText(other) && text == other.text;
}

bool MContentData::ShowsText(const MString& shown, uint8_t layoutFlags) const noexcept
{
    static const MContentData fresh;
    // A default record supplies the expected look, so this holds only for a record that has
    // nothing but this text and the given layout.
    return contentFlags == TextFlag && textLayoutFlags == layoutFlags && LooksAlikeApartFromText(fresh) &&
           text == shown;
}

bool MContentData::LooksAlikeApartFromText(const MContentData& other) const noexcept
{
    return textOpacity == other.textOpacity && colorIndex == other.colorIndex &&
           explicitColor == other.explicitColor && textProvider == other.textProvider &&
           fontId == other.fontId && picturePlacement == other.picturePlacement &&
           pictureOpacity == other.pictureOpacity && pictureColorIndex == other.pictureColorIndex &&
           pictureKind == other.pictureKind && bitmap == other.bitmap && alphaMask == other.alphaMask &&
           pictureId == other.pictureId && pictureProvider == other.pictureProvider &&
           picturePosition == other.picturePosition && spacing == other.spacing &&
           paintCallback == other.paintCallback && external == other.external && stml == other.stml &&
           borderX == other.borderX && borderY == other.borderY && alignment == other.alignment &&
           heldMode == other.heldMode && held == other.held;
}

// Every field is copied; owned objects are cloned so that each record owns
// its own, and the held object is shared.
void MContentData::CopyFrom(const MContentData& other)
{
    if (this == &other)
        return;
    // The clones are made before ReleaseOwned, so a Clone that throws leaves this record as it
    // was.
    std::unique_ptr<MContentObject> ownExternal;
    if ((other.contentFlags & ExternalOwnedFlag) && other.external)
        ownExternal.reset(other.external->Clone());
    std::unique_ptr<MContentObject> tree(other.stml ? other.stml->Clone() : nullptr);
    ReleaseOwned();
    contentFlags = other.contentFlags;
    text = other.text;
    textLayoutFlags = other.textLayoutFlags;
    textOpacity = other.textOpacity;
    colorIndex = other.colorIndex;
    explicitColor = other.explicitColor;
    textProvider = other.textProvider;
    fontId = other.fontId;
    picturePlacement = other.picturePlacement;
    pictureOpacity = other.pictureOpacity;
    pictureColorIndex = other.pictureColorIndex;
    pictureKind = other.pictureKind;
    bitmap = other.bitmap;
    alphaMask = other.alphaMask;
    pictureId = other.pictureId;
    pictureProvider = other.pictureProvider;
    picturePosition = other.picturePosition;
    spacing = other.spacing;
    paintCallback = other.paintCallback;
    // An owned external object becomes this record's own clone; a borrowed one is shared by
    // pointer.
    external = (other.contentFlags & ExternalOwnedFlag) ? ownExternal.release() : other.external;
    stml = tree.release();
    borderX = other.borderX;
    borderY = other.borderY;
    alignment = other.alignment;
    heldMode = other.heldMode;
    // Both records now refer to the same held object; a not-owned object keeps its do-nothing
    // deleter.
    held = other.held;
}

void MContentData::SetText(const MString& value)
{
    contentFlags |= TextFlag;
    text = value;
    // GetText prefers a provider, so setting fixed text drops any provider.
    textProvider = nullptr;
}

void MContentData::SetBitmap(MBitmap* picture)
{
    bitmap = picture;
    pictureKind = PictureBitmap;
    contentFlags |= PictureFlag;
}

void MContentData::SetAlphaMask(MAlphaMask* picture)
{
    alphaMask = picture;
    pictureKind = PictureAlphaMask;
    contentFlags |= PictureFlag;
}

void MContentData::SetIcon(int32_t icon)
{
    pictureId = icon;
    pictureKind = PictureStdIcon;
    contentFlags |= PictureFlag;
}

void MContentData::SetStdBitmap(int32_t id)
{
    pictureId = id;
    pictureKind = PictureStdBitmap;
    contentFlags |= PictureFlag;
}

void MContentData::SetBorders(MVector2DT<int> borders)
{
    borderX = static_cast<int16_t>(borders.x);
    borderY = static_cast<int16_t>(borders.y);
    // Both border flags are raised together, even when only one value differs from before.
    contentFlags |= BorderXFlag | BorderYFlag;
}

void MContentData::SetHeldObject(MObject* object, bool owned)
{
    if (!object) {
        held.reset();
        heldMode = HeldNone;
        return;
    }
    if (owned)
        held.reset(object);
    else
        held = std::shared_ptr<MObject>(object, [](MObject*) {});
    heldMode = owned ? HeldOwned : HeldNotOwned;
}

void MContentData::SetExternal(MContentObject* object, bool owned)
{
    // The old object is deleted only if it was owned and is not the one being set, so setting the
    // same pointer again does not free it.
    if ((contentFlags & ExternalOwnedFlag) && external != object)
        delete external;
    external = object;
    // The owned bit is replaced rather than added to, so going from owned to borrowed clears it.
    contentFlags = static_cast<uint16_t>((contentFlags & ~ExternalOwnedFlag) | ExternalFlag | (owned ? ExternalOwnedFlag : 0));
}

void MContentData::SetSTMLObject(MContentObject* tree)
{
    // The guard frees the tree if Clear throws. Clear drops every other piece of content, so the
    // record then shows only the tree.
    std::unique_ptr<MContentObject> guard(tree);
    Clear();
    stml = guard.release();
    contentFlags |= STMLFlag;
}

MString MContentData::GetText(const MContent& content) const
{
    if (textProvider) {
        MString provided;
        textProvider(provided, content);
        return provided;
    }
    return text;
}

bool MContentData::IsEmpty(const MContent& content) const
{
    // A picture, external object or STML tree makes the record non-empty, whatever its text.
    if (contentFlags & (PictureFlag | ExternalFlag | STMLFlag))
        return false;
    if (!(contentFlags & TextFlag))
        return true;
    // With the text flag set, a provider that yields an empty string still counts as empty.
    return GetText(content).IsEmpty();
}

bool MContentData::IsPlainText(const MContent& content) const
{
    // Requires exact equality with the text flag, so any other flag, borders included, means the
    // record is not plain text.
    return contentFlags == TextFlag && !GetText(content).IsEmpty();
}

MContent::MContent(const MString& text) { Edit().SetText(text); }

MContent::MContent(const MString& text, int32_t icon)
{
    MContentData& record = Edit();
    record.SetText(text);
    record.SetIcon(icon);
}

MContent MContent::FromText(const MString& text)
{
    MContent content(text);
    content.SetTextLayoutFlags(MContentData::LayoutSingleLine | MContentData::LayoutVerticallyCentred);
    return content;
}

MString MContent::GetText() const { return HasText() ? data->GetText(*this) : MString(); }

void MContent::SetTextLayoutFlags(uint8_t flags) { Edit().textLayoutFlags = flags; }

const MContentData& MContent::Get() const
{
    static const MContentData defaults;
    // A missing record reads as the defaults without allocating one.
    return data ? *data : defaults;
}

MContentData& MContent::Edit()
{
    // A record is created on first edit; otherwise MakeUnshared runs before the record is handed
    // out for change.
    if (!data)
        Reset(new MContentData);
    else
        MakeUnshared();
    return *data;
}

bool MContent::ShowText(const MString& text, uint8_t layoutFlags)
{
    // Already showing exactly this text with these flags, so nothing changes.
    if (data && data->ShowsText(text, layoutFlags))
        return false;
    // An unshared record is refilled in place, and a shared one is replaced by a new record rather
    // than changed.
    if (data && !IsShared()) {
        // Refilled in place: Clear keeps the colour, borders and alignment.
        static const MContentData fresh;
        data->Clear();
        data->explicitColor = fresh.explicitColor;
        data->borderX = fresh.borderX;
        data->borderY = fresh.borderY;
        data->alignment = fresh.alignment;
    } else {
        Reset(new MContentData);
    }
    data->SetText(text);
    data->textLayoutFlags = layoutFlags;
    return true;
}

bool MContent::ShowContent(const MContent& other)
{
    // Nothing is copied when the other already shows the same; otherwise the assignment takes over
    // its record.
    if (ShowsSameAs(other))
        return false;
    *this = other;
    return true;
}
