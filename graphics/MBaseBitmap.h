#pragma once

// What every image of the GUI has: a size, a clip rectangle, a modified flag,
// tags other parts attach data with, and the GPU texture made from it.

#include <cstdint>
#include <memory>

#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MTagSet.h"

class MBaseBitmap : public MObject {
public:
    MBaseBitmap() = default;
    MBaseBitmap(const MBaseBitmap&) = delete;
    MBaseBitmap& operator=(const MBaseBitmap&) = delete;
    ~MBaseBitmap() override;

    int32_t GetWidth() const noexcept { return fSize.x; }
    int32_t GetHeight() const noexcept { return fSize.y; }
    MVector2DT<int> GetSize() const noexcept { return fSize; }
    bool IsEmpty() const noexcept { return fSize.x < 1 || fSize.y < 1; }

    // Inclusive on all sides; (0, 0, -1, -1) is empty. Sizing makes it whole.
    const MRectT<int>& GetClip() const noexcept { return fClip; }
    void SetClip(const MRectT<int>& clip) noexcept { fClip = clip; }
    MRectT<int> GetWholeRect() const noexcept { return {0, 0, fSize.x - 1, fSize.y - 1}; }

    // Set by whole-image changes, read and cleared by the texture cache.
    bool IsModified() const noexcept { return fModified; }
    void SetModified(bool modified) noexcept { fModified = modified; }

    MTagSet<8>& GetTags() noexcept { return fTags; }

    // The GPU texture record made from this image, owned; null when none.
    MObject* GetAttachedTexture() const noexcept { return fAttachedTexture.get(); }
    void SetAttachedTexture(std::unique_ptr<MObject> texture) noexcept { fAttachedTexture = std::move(texture); }
    std::unique_ptr<MObject> TakeAttachedTexture() noexcept { return std::move(fAttachedTexture); }

    // Size 0 x 0, clip empty.
    void Reset() noexcept;

    // Intersects rect with the clip in place; true when nothing is left.
    bool ClipRect(MRectT<int>& rect) const noexcept;
    // Narrows a copy of the source area that starts at sourcePosition into
    // rect so that it stays inside this image's clip and inside the source;
    // true when nothing is left.
    bool ClipBlit(MRectT<int>& rect, const MBaseBitmap& source, MVector2DT<int>& sourcePosition) const noexcept;

protected:
    // Sets the size and makes the clip whole (empty for an empty size).
    void SetSizeAndWholeClip(MVector2DT<int> size) noexcept;
    void DropAttachedTexture() noexcept { fAttachedTexture.reset(); }

private:
    MVector2DT<int> fSize;
    MRectT<int> fClip{0, 0, -1, -1};
    bool fModified = false;
    MTagSet<8> fTags;
    std::unique_ptr<MObject> fAttachedTexture;
};

// ClipBlit against any clip, for a source of the size: drawers without a
// target image clip their block transfers with it.
bool MClipBlit(const MRectT<int>& clip, MRectT<int>& rect, MVector2DT<int> sourceSize,
               MVector2DT<int>& position) noexcept;

// Bytes for an image of width x height cells of cellSize bytes; throws
// "Out of memory." for sizes no storage can hold.
uint64_t MImageByteCount(MVector2DT<int> size, uint64_t cellSize);
