#pragma once

// The OpenGL textures of bitmaps and alpha masks. An image keeps its texture
// record in its attached-texture slot; the record keeps the textures of
// sub-areas asked for separately, sorted by area. A record is loaded again
// only after the image was marked modified, or after its upload failed. Every
// operation needs the window's OpenGL context current on the calling thread.

#include <cstdint>

#include "core/MGeometry.h"
#include "core/MList.h"
#include "core/MObject.h"

class MAlphaMask;
class MBaseBitmap;
class MBitmap;

class MOpenGLTexture : public MObject {
public:
    // Generates the texture name; area (0, 0, -1, -1).
    MOpenGLTexture();
    // Deletes the texture name and every sub-texture.
    ~MOpenGLTexture() override;
    MOpenGLTexture(const MOpenGLTexture&) = delete;
    MOpenGLTexture& operator=(const MOpenGLTexture&) = delete;

    // The image's record, made and attached when missing. True when it must
    // be loaded: the image was modified since (its record is then reset: area
    // the whole image, not valid, sub-textures gone) or had none. An empty
    // image gives false and no record. The image's cache state (record,
    // modified flag) changes even through a const image.
    static bool CreateDescriptor(const MBaseBitmap& image, MOpenGLTexture*& record) noexcept;

    // The texture of the whole bitmap; with repeat one that holds it exactly
    // or resampled, so it wraps. Null for an empty bitmap or a failed upload
    // (the record then stays invalid and the next request tries again).
    static MOpenGLTexture* Get(const MBitmap& bitmap, bool repeat) noexcept;
    // A texture to draw the area of the bitmap from. Without repeat, a bitmap
    // within the largest texture size gives its whole texture and the area
    // stays; otherwise the area gets a texture of its own, and without repeat
    // the area becomes the whole of that texture's image. Null on failure.
    static MOpenGLTexture* Get(const MBitmap& bitmap, MRectT<int>& area, bool repeat) noexcept;
    // The alpha texture of the mask; null for an empty mask or a failed upload.
    static MOpenGLTexture* Get(const MAlphaMask& mask) noexcept;

    // Uploads the bitmap (32-bit or paletted). Tries the exact size while
    // textures of any size are allowed; a refusal forbids them for the rest
    // of the process. Otherwise the sides of 3 or more grow to powers of two:
    // with stretch the image is resampled to fill the texture, without it the
    // last column and row are repeated and the extent covers the image.
    // Throws "Error loading OpenGL texture: <error>" when OpenGL refuses.
    void Load(const MBitmap& source, bool stretch);
    // Uploads the coverage bytes as an alpha texture, sides powers of two and
    // at least 4, the last column and row repeated.
    void LoadAlphaMask(const MAlphaMask& mask);

    uint32_t GetName() const noexcept { return fName; }
    bool IsValid() const noexcept { return fValid; }
    MVector2DT<int> GetImageSize() const noexcept { return fImageSize; }
    MVector2DT<int> GetTextureSize() const noexcept { return fTextureSize; }
    // Texture coordinates of the image's far corner.
    MVector2DT<double> GetExtent() const noexcept { return fExtent; }
    const MRectT<int>& GetArea() const noexcept { return fArea; }
    int32_t GetSubTextureCount() const noexcept { return fSubTextures.GetCount(); }

    // --- Process-wide limits, set by the OpenGL set-up of the renderer ----

    // GL_MAX_TEXTURE_SIZE; a limit of 2048 or less forbids any-size textures.
    static void SetMaxTextureSize(int32_t size) noexcept;
    static int32_t GetMaxTextureSize() noexcept;
    // Whether textures of any size may be tried. Tests force the
    // power-of-two path by setting false (and allow it again with true).
    static void SetAnySizeTextures(bool allowed) noexcept;
    static bool GetAnySizeTextures() noexcept;
    // Test hook: the next count uploads report an OpenGL out-of-memory error.
    static void FailNextUploadsForTesting(int32_t count) noexcept;

private:
    // Checks the upload; on success sets the filters and wrapping and unbinds.
    void FinishLoad();
    // Binds the name, marks the record loading and sets the sizes.
    void BeginLoad(MVector2DT<int> imageSize);

    const MBitmap* fBitmap = nullptr;
    const MAlphaMask* fAlphaMask = nullptr;
    uint32_t fName = 0;
    bool fValid = false;
    MVector2DT<int> fImageSize;
    MVector2DT<int> fTextureSize;
    MVector2DT<double> fExtent;
    MRectT<int> fArea{0, 0, -1, -1};
    MList<MOpenGLTexture> fSubTextures;
};

// A side of a power-of-two texture: sides of 3 or more grow to the next
// power of two, 1 and 2 stay; never below minimum.
int32_t MPowerOfTwoTextureSide(int32_t side, int32_t minimum = 1) noexcept;
