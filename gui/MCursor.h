#pragma once
// One mouse cursor of a style: its picture with a hot spot, and the tags
// under which the window system keeps the platform cursor it builds from the
// picture when the cursor is first shown. Clearing drops both, so that a
// platform cursor made from an old picture never outlives it.

#include <cstdint>
#include <memory>

#include "core/MGeometry.h"
#include "core/MObject.h"
#include "core/MTagSet.h"

class MBitmap;

class MCursor : public MObject {
public:
    MCursor();
    ~MCursor() override;
    MCursor(const MCursor&) = delete;
    MCursor& operator=(const MCursor&) = delete;

    // Releases every tag (deleting the owned objects), then the picture; the
    // cursor stays usable and empty.
    void Clear() noexcept;

    MBitmap* GetPicture() const noexcept { return fPicture.get(); }
    // Takes ownership; the old picture and the tags built from it go.
    void SetPicture(std::unique_ptr<MBitmap> picture, MVector2DT<int> hotSpot, uint8_t minimalAlpha = 50);
    MVector2DT<int> GetHotSpot() const noexcept { return fHotSpot; }
    // Pixels of the picture less opaque than this are left out of the cursor.
    uint8_t GetMinimalAlpha() const noexcept { return fMinimalAlpha; }

    MTagSet<8>& GetTags() noexcept { return fTags; }

private:
    std::unique_ptr<MBitmap> fPicture;
    MVector2DT<int> fHotSpot{0, 0};
    uint8_t fMinimalAlpha = 50;
    MTagSet<8> fTags;
};
