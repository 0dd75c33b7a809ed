#pragma once

// The OpenGL tests' harness: a fixture with a headless context current (the
// tests skip, saying why, where EGL cannot make one), the texture limits
// restored after each test, texture read-back, and the folder of the goldens
// of the Mesa version that renders.

#include <GL/gl.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "graphics/opengl/MOpenGLTexture.h"
#include "platform/opengl/OpenGLContext.h"

namespace GLTest {

class ContextTest : public ::testing::Test {
protected:
    static constexpr int kWidth = 96;
    static constexpr int kHeight = 64;

    void SetUp() override
    {
        fContext = SharedContext();
        if (!fContext) {
            GTEST_SKIP() << "no headless OpenGL context (EGL, Mesa surfaceless): " << SharedContextError();
        }
        ASSERT_TRUE(fContext->MakeCurrent());
        ASSERT_TRUE(fContext->SetSize(kWidth, kHeight));
        GLint largest = 0;
        glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
        fLargestTexture = largest;
        MOpenGLTexture::SetMaxTextureSize(largest);
        MOpenGLTexture::SetAnySizeTextures(true);
    }
    void TearDown() override
    {
        MOpenGLTexture::SetMaxTextureSize(0x7FFFFFFF);
        MOpenGLTexture::SetAnySizeTextures(true);
        MOpenGLTexture::FailNextUploadsForTesting(0);
    }

    OpenGLContext* fContext = nullptr;
    int32_t fLargestTexture = 0;

private:
    // One context for the whole executable, kept to its end: the renderer
    // compiles its state variants once instead of once per test.
    static OpenGLContext* SharedContext()
    {
        static OpenGLContext* const context = [] {
            // Mesa's software renderer unless the caller chose otherwise: the
            // goldens and tolerances are the same on every machine.
            setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
            return OpenGLContext::Create(kWidth, kHeight, &SharedContextError()).release();
        }();
        return context;
    }
    static std::string& SharedContextError()
    {
        static std::string error;
        return error;
    }
};

// The texture's texels, rows as OpenGL holds them (first row first).
inline std::vector<uint8_t> ReadTexture(const MOpenGLTexture& texture, GLenum format)
{
    const MVector2DT<int> size = texture.GetTextureSize();
    const size_t cell = format == GL_ALPHA ? 1 : 4;
    std::vector<uint8_t> texels(size_t(size.x) * size_t(size.y) * cell);
    glBindTexture(GL_TEXTURE_2D, texture.GetName());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, format, GL_UNSIGNED_BYTE, texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return texels;
}

inline std::vector<uint32_t> ReadTextureWords(const MOpenGLTexture& texture)
{
    const std::vector<uint8_t> bytes = ReadTexture(texture, GL_RGBA);
    std::vector<uint32_t> words(bytes.size() / 4);
    for (size_t i = 0; i < words.size(); ++i)
        words[i] = MColor(bytes[4 * i], bytes[4 * i + 1], bytes[4 * i + 2], bytes[4 * i + 3]).ToWord();
    return words;
}

// "mesa-22.3.6-llvmpipe": the Mesa version and the renderer's first word, so
// each renderer and version keeps goldens of its own.
inline std::string GoldenFolder()
{
    auto text = [](GLenum name) {
        const GLubyte* value = glGetString(name);
        return std::string(value ? reinterpret_cast<const char*>(value) : "");
    };
    const std::string version = text(GL_VERSION), renderer = text(GL_RENDERER);
    std::string mesa = "other";
    if (const size_t at = version.find("Mesa "); at != std::string::npos)
        mesa = "mesa-" + version.substr(at + 5, version.find(' ', at + 5) - (at + 5));
    std::string folder = mesa + "-" + renderer.substr(0, renderer.find(' '));
    for (char& c : folder)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '.' && c != '-')
            c = '_';
    return folder;
}

}  // namespace GLTest
