/*
 * Builds and caches OpenGL textures for bitmaps and alpha masks. CreateDescriptor finds or
 * attaches the record in the image's texture slot and says whether it must be loaded. The Get
 * overloads hand back a cached record or call Load or LoadAlphaMask, which always run BeginLoad,
 * then the upload, then FinishLoad. While gAnySizeTextures allows it, an upload tries the exact
 * size; otherwise it pads or resamples to power-of-two sides and stores the covered fraction of
 * the texture in fExtent. The limits and the test hook are file-wide globals shared by every
 * record.
 */
#include "graphics/opengl/MOpenGLTexture.h"

#include <GL/glew.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "core/MException.h"
#include "graphics/MAlphaMask.h"
#include "graphics/MBitmap.h"

namespace {

// Written by the renderer's OpenGL set-up and by the first refused exact-size
// upload, on the GUI thread.
int32_t gMaxTextureSize = 0x7FFFFFFF;
// Starts true. It turns false when SetMaxTextureSize gets 2048 or less, or when an exact-size
// upload in Load is refused; only SetAnySizeTextures turns it on again.
bool gAnySizeTextures = true;
// How many uploads UploadError still reports as GL_OUT_OF_MEMORY; each injected failure takes one
// off.
int32_t gFailedUploadsToInject = 0;

// Sorted by x1, then y1, x2, y2, each as a signed difference.
int CompareAreas(const MRectT<int>& a, const MRectT<int>& b)
{
    // Returns -1, 0 or 1, comparing x1 first: {0, 9, 9, 9} sorts before {1, 0, 0, 0}.
    if (a.x1 != b.x1)
        return a.x1 < b.x1 ? -1 : 1;
    if (a.y1 != b.y1)
        return a.y1 < b.y1 ? -1 : 1;
    if (a.x2 != b.x2)
        return a.x2 < b.x2 ? -1 : 1;
    if (a.y2 != b.y2)
        return a.y2 < b.y2 ? -1 : 1;
    return 0;
}

// Rows of cells padded to the texture's size: row y holds the source row
// min(y, height - 1) and then its last cell repeated, so linear filtering at
// the image's edges never reads undefined texels.
template <typename Cell, typename ReadRow>
std::vector<Cell> PaddedCells(MVector2DT<int> imageSize, MVector2DT<int> textureSize, ReadRow readRow)
{
    // Both sides of imageSize must be at least 1; CreateDescriptor rejects empty images. Example:
    // a 5x3 image in an 8x4 texture gives rows 0 to 2 from the source and row 3 as a copy of
    // source row 2, and columns 5 to 7 of each row repeat column 4.
    std::vector<Cell> cells(size_t(textureSize.x) * size_t(textureSize.y));
    for (int32_t y = 0; y < textureSize.y; ++y) {
        Cell* row = cells.data() + size_t(y) * size_t(textureSize.x);
        readRow(std::min(y, imageSize.y - 1), row);
        // Reads row[imageSize.x - 1] after readRow has written it, so the fill must come second.
        std::fill(row + imageSize.x, row + textureSize.x, row[imageSize.x - 1]);
    }
    return cells;
}

// The bitmap's pixels as RGBA words, rows top to bottom: the storage itself
// for a 32-bit image, a converted copy for a paletted one.
const uint32_t* RGBAPixels(const MBitmap& bitmap, std::vector<uint32_t>& scratch)
{
    // A 32-bit bitmap's own storage is returned and scratch is left alone.
    if (!bitmap.IsPaletted())
        return bitmap.GetPixels();
    const int32_t width = bitmap.GetWidth();
    scratch.resize(size_t(width) * size_t(bitmap.GetHeight()));
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
        uint32_t* row = scratch.data() + size_t(y) * size_t(width);
        // ReadRowRGBA may hand back a pointer other than row; copying it into scratch keeps the
        // rows contiguous.
        const uint32_t* read = bitmap.ReadRowRGBA(0, y, width, row);
        if (read != row)
            std::copy(read, read + width, row);
    }
    return scratch.data();
}

void UploadRGBA(MVector2DT<int> size, const void* pixels)
{
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
}

// What gluErrorString says of the codes an upload can report.
const char* ErrorText(GLenum error)
{
    switch (error) {
    case GL_INVALID_ENUM: return "invalid enumerant";
    case GL_INVALID_VALUE: return "invalid value";
    case GL_INVALID_OPERATION: return "invalid operation";
    case GL_STACK_OVERFLOW: return "stack overflow";
    case GL_STACK_UNDERFLOW: return "stack underflow";
    case GL_OUT_OF_MEMORY: return "out of memory";
    case GL_INVALID_FRAMEBUFFER_OPERATION: return "invalid framebuffer operation";
    default: return "unknown error";
    }
}

// The upload's error, or the injected one of the test hook.
GLenum UploadError()
{
    // The real error is read first, so a genuine failure is reported without using up the
    // injection count.
    const GLenum error = glGetError();
    if (error == GL_NO_ERROR && gFailedUploadsToInject > 0) {
        --gFailedUploadsToInject;
        return GL_OUT_OF_MEMORY;
    }
    return error;
}

}  // namespace

// Sides below 3, including 0 and negative ones, stay as given. From 3 the result doubles up from
// 4: 3 gives 4, 5 gives 8, 65 gives 128. Doubling stops at 2^30, so the shift cannot overflow. The
// minimum comes last, so side 2 with minimum 4 gives 4.
int32_t MPowerOfTwoTextureSide(int32_t side, int32_t minimum) noexcept
{
    int32_t result = side;
    if (side >= 3) {
        result = 4;
        while (result < side && result <= (INT32_MAX >> 1))
            result <<= 1;
    }
    return std::max(result, minimum);
}

MOpenGLTexture::MOpenGLTexture()
{
    GLuint name = 0;
    glGenTextures(1, &name);
    // Discards any pending error so that a later upload check does not report it.
    glGetError();
    fName = name;
}

MOpenGLTexture::~MOpenGLTexture()
{
    fSubTextures.ClearPointerArray(false, true);
    // A name of 0 means no texture was generated, and nothing is deleted.
    if (fName != 0) {
        const GLuint name = fName;
        glDeleteTextures(1, &name);
    }
}

void MOpenGLTexture::SetMaxTextureSize(int32_t size) noexcept
{
    gMaxTextureSize = size;
    // A larger limit leaves the flag as it was; it never turns it back on.
    if (size <= 2048)
        gAnySizeTextures = false;
}

int32_t MOpenGLTexture::GetMaxTextureSize() noexcept
{
    return gMaxTextureSize;
}

void MOpenGLTexture::SetAnySizeTextures(bool allowed) noexcept
{
    gAnySizeTextures = allowed;
}

bool MOpenGLTexture::GetAnySizeTextures() noexcept
{
    return gAnySizeTextures;
}

void MOpenGLTexture::FailNextUploadsForTesting(int32_t count) noexcept
{
    gFailedUploadsToInject = count;
}

bool MOpenGLTexture::CreateDescriptor(const MBaseBitmap& constImage, MOpenGLTexture*& record) noexcept
{
    record = nullptr;
    // The record and the modified flag are the image's texture cache.
    MBaseBitmap& image = const_cast<MBaseBitmap&>(constImage);
    // No record is returned, so every Get gives null for an empty image.
    if (image.GetWidth() < 1 || image.GetHeight() < 1)
        return false;
    auto* attached = static_cast<MOpenGLTexture*>(image.GetAttachedTexture());
    // The cached record is reused; false means no reload is requested, though Get still checks
    // fValid.
    if (!image.IsModified() && attached) {
        record = attached;
        return false;
    }
    return MEntryPoint(
        "MOpenGLTexture::CreateDescriptor",
        [&] {
            // The modified flag is cleared first. The reset record has fValid false, so the
            // caller's Get loads it.
            image.SetModified(false);
            if (!attached) {
                auto made = std::make_unique<MOpenGLTexture>();
                attached = made.get();
                image.SetAttachedTexture(std::move(made));
            }
            attached->fArea = image.GetWholeRect();
            attached->fValid = false;
            // Sub-textures were cut from the old pixels and are dropped.
            attached->fSubTextures.ClearPointerArray(false, true);
            record = attached;
            return true;
        },
        false);
}

MOpenGLTexture* MOpenGLTexture::Get(const MBitmap& bitmap, bool repeat) noexcept
{
    MOpenGLTexture* record = nullptr;
    const bool load = CreateDescriptor(bitmap, record);
    if (!record)
        return nullptr;
    // A wrapped texture must hold the image edge to edge: a padded one left by
    // an earlier unwrapped use is loaded again, resampled.
    const bool wraps = record->fExtent == MVector2DT<double>(1.0, 1.0);
    // An invalid record, one just reset, or a padded record asked to repeat is loaded again,
    // resampled when repeat is set.
    if (!load && record->fValid && (!repeat || wraps))
        return record;
    record->fBitmap = &bitmap;
    // A failed upload leaves fValid false, because BeginLoad cleared it, so null is returned and
    // the next call tries again.
    MEntryPoint("MOpenGLTexture::Get (create texture)", [&] { record->Load(bitmap, repeat); });
    return record->fValid ? record : nullptr;
}

MOpenGLTexture* MOpenGLTexture::Get(const MBitmap& bitmap, MRectT<int>& area, bool repeat) noexcept
{
    if (area == bitmap.GetWholeRect())
        return Get(bitmap, repeat);
    // The drawer samples the area out of the whole texture, and the area is left unchanged.
    if (!repeat && bitmap.GetWidth() <= gMaxTextureSize && bitmap.GetHeight() <= gMaxTextureSize)
        return Get(bitmap, false);
    return MEntryPoint(
        "MOpenGLTexture::Get",
        [&]() -> MOpenGLTexture* {
            MOpenGLTexture* record = nullptr;
            // The reload flag is not needed here: a modified image has already had its
            // sub-textures cleared by CreateDescriptor.
            CreateDescriptor(bitmap, record);
            // An area outside the bitmap would read past its pixels.
            const MRectT<int> whole = bitmap.GetWholeRect();
            if (!record || area.IsEmpty() || area.x1 < whole.x1 || area.y1 < whole.y1 || area.x2 > whole.x2 ||
                area.y2 > whole.y2)
                return nullptr;
            MList<MOpenGLTexture>& list = record->fSubTextures;
            // A negative index means no sub-texture has this exact area yet.
            const int32_t found = list.FindSorted(
                area, [](const MOpenGLTexture* item, const MRectT<int>& key) { return CompareAreas(item->fArea, key); });
            MOpenGLTexture* sub = found >= 0 ? list[found] : nullptr;
            // A sub-texture whose earlier upload failed is also loaded again.
            if (!sub || !sub->fValid) {
                if (!sub) {
                    auto made = std::make_unique<MOpenGLTexture>();
                    made->fBitmap = &bitmap;
                    made->fArea = area;
                    sub = made.get();
                    list.InsertSorted(std::move(made), [](const MOpenGLTexture* a, const MOpenGLTexture* b) {
                        return CompareAreas(a->fArea, b->fArea);
                    });
                }
                // Area {2, 3, 5, 4} gives a 4x2 bitmap copied from pixel (2, 3).
                MBitmap part({area.x2 - area.x1 + 1, area.y2 - area.y1 + 1});
                part.CopyRect(part.GetWholeRect(), bitmap, {area.x1, area.y1});
                sub->Load(part, repeat);
            }
            // The area is moved into the sub-texture's own coordinates: {2, 3, 5, 4} becomes {0,
            // 0, 3, 1}.
            if (!repeat)
                area = {0, 0, sub->fImageSize.x - 1, sub->fImageSize.y - 1};
            return sub;
        },
        static_cast<MOpenGLTexture*>(nullptr));
}

MOpenGLTexture* MOpenGLTexture::Get(const MAlphaMask& mask) noexcept
{
    MOpenGLTexture* record = nullptr;
    const bool load = CreateDescriptor(mask, record);
    if (!record)
        return nullptr;
    // Masks are always padded, so no repeat case exists and a valid record is reused as it is.
    if (!load && record->fValid)
        return record;
    record->fAlphaMask = &mask;
    MEntryPoint("MOpenGLTexture::Get (create texture alphamask)", [&] { record->LoadAlphaMask(mask); });
    return record->fValid ? record : nullptr;
}

void MOpenGLTexture::BeginLoad(MVector2DT<int> imageSize)
{
    // Valid only once the upload is through: a failed one leaves the record
    // to be loaded again on its next use.
    fValid = false;
    // Discards stale errors so that the check in FinishLoad sees only this upload's error.
    glBindTexture(GL_TEXTURE_2D, fName);
    glGetError();
    // Rows are read tightly packed, with no padding expected between rows.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // Starts from an exact-size texture covering the whole image; the power-of-two paths change
    // these values.
    fImageSize = fTextureSize = imageSize;
    fExtent = {1.0, 1.0};
}

void MOpenGLTexture::Load(const MBitmap& source, bool stretch)
{
    BeginLoad(source.GetSize());
    std::vector<uint32_t> scratch;
    const uint32_t* pixels = RGBAPixels(source, scratch);
    if (gAnySizeTextures) {
        UploadRGBA(fImageSize, pixels);
        // Only glGetError decides here, so the test hook never forbids exact sizes; its injected
        // error is reported by FinishLoad.
        if (glGetError() == GL_NO_ERROR) {
            FinishLoad();
            return;
        }
        // The refusal forbids exact sizes for the whole process, and the same image falls through
        // to the power-of-two upload.
        gAnySizeTextures = false;
    }
    // A 100x30 image gets a 128x32 texture; a 2x2 image stays 2x2.
    fTextureSize = {MPowerOfTwoTextureSide(fImageSize.x), MPowerOfTwoTextureSide(fImageSize.y)};
    if (stretch) {
        MBitmap resized;
        // Resampling fills the whole texture, so the extent stays (1, 1) and the image wraps edge
        // to edge.
        resized.ResizeFrom(source, fTextureSize);
        UploadRGBA(fTextureSize, resized.GetPixels());
    } else {
        const int32_t width = fImageSize.x;
        const std::vector<uint32_t> cells =
            PaddedCells<uint32_t>(fImageSize, fTextureSize, [&](int32_t y, uint32_t* row) {
                std::copy(pixels + size_t(y) * size_t(width), pixels + size_t(y + 1) * size_t(width), row);
            });
        UploadRGBA(fTextureSize, cells.data());
        // A 100x30 image in a 128x32 texture gives an extent of (0.78125, 0.9375).
        fExtent = {double(fImageSize.x) / fTextureSize.x, double(fImageSize.y) / fTextureSize.y};
    }
    FinishLoad();
}

void MOpenGLTexture::LoadAlphaMask(const MAlphaMask& mask)
{
    BeginLoad(mask.GetSize());
    // The minimum is 4 on each side: a 3x1 mask gets a 4x4 texture with an extent of (0.75, 0.25).
    fTextureSize = {MPowerOfTwoTextureSide(fImageSize.x, 4), MPowerOfTwoTextureSide(fImageSize.y, 4)};
    fExtent = {double(fImageSize.x) / fTextureSize.x, double(fImageSize.y) / fTextureSize.y};
    const std::vector<uint8_t> cells = PaddedCells<uint8_t>(fImageSize, fTextureSize, [&](int32_t y, uint8_t* row) {
        const uint8_t* from = mask.GetRow(y);
        std::copy(from, from + fImageSize.x, row);
    });
    // One coverage byte per texel.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, fTextureSize.x, fTextureSize.y, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 cells.data());
    FinishLoad();
}

void MOpenGLTexture::FinishLoad()
{
    // On failure the texture is unbound and fValid stays false, so the record is loaded again on
    // its next use.
    if (const GLenum error = UploadError(); error != GL_NO_ERROR) {
        glBindTexture(GL_TEXTURE_2D, 0);
        MThrowUntranslated(MString("Error loading OpenGL texture: ") + ErrorText(error));
    }
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    // Repeat wrapping lets exact-size and resampled textures tile.
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameterf(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
    // Errors from setting parameters are discarded and do not fail the load.
    glGetError();
    glBindTexture(GL_TEXTURE_2D, 0);
    glGetError();
    fValid = true;
}
