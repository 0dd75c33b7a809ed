/*
 * Keeps a cursor's picture, hot spot and alpha threshold; Clear, run by SetPicture and the
 * destructor, first releases the tags built from them.
 */
#include "gui/MCursor.h"

#include "graphics/MBitmap.h"

MCursor::MCursor() = default;

MCursor::~MCursor() { Clear(); }

void MCursor::Clear() noexcept
{
    fTags.ReleaseAll();
    fPicture.reset();
    fHotSpot = {0, 0};
}

void MCursor::SetPicture(std::unique_ptr<MBitmap> picture, MVector2DT<int> hotSpot, uint8_t minimalAlpha)
{
    Clear();
    fPicture = std::move(picture);
    fHotSpot = hotSpot;
    fMinimalAlpha = minimalAlpha;
}
