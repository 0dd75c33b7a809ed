#include "platform/opengl/OpenGLContext.h"

#include <GL/gl.h>

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

namespace {

// The pixel at (x, y) of the current buffer after clearing it to the colour.
uint32_t ClearAndRead(float red, float green, int x, int y)
{
    glClearColor(red, green, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    uint8_t pixel[4] = {};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return uint32_t(pixel[0]) | uint32_t(pixel[1]) << 8 | uint32_t(pixel[2]) << 16 | uint32_t(pixel[3]) << 24;
}

std::unique_ptr<OpenGLContext> MakeContext(int width, int height, std::string& error)
{
    return OpenGLContext::Create(width, height, &error);
}

TEST(OpenGLContextStandIn, RefusesEmptyBuffers)
{
    for (const auto& [width, height] : {std::pair{0, 10}, std::pair{10, 0}, std::pair{-3, -3}}) {
        std::string error;
        EXPECT_EQ(MakeContext(width, height, error), nullptr) << width << "x" << height;
        EXPECT_NE(error.find("at least 1"), std::string::npos) << error;
    }
}

TEST(OpenGLContextStandIn, CreateMakeCurrentSizeAndFlush)
{
    std::string error;
    auto first = MakeContext(40, 30, error);
    if (!first) {
        GTEST_SKIP() << "no headless OpenGL context (EGL, Mesa surfaceless): " << error;
    }
    EXPECT_NE(OpenGLContext::GetVersionText().find("Compatibility"), std::string::npos)
        << "immediate mode needs a compatibility profile: " << OpenGLContext::GetVersionText();
    EXPECT_FALSE(OpenGLContext::GetRendererName().empty());
    EXPECT_EQ(ClearAndRead(1.0f, 0.0f, 39, 29), 0xFF0000FFu);

    // A second context has a buffer of its own; each keeps its pixels.
    auto second = MakeContext(8, 8, error);
    ASSERT_NE(second, nullptr) << error;
    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_EQ(ClearAndRead(0.0f, 1.0f, 7, 7), 0xFF00FF00u);
    ASSERT_TRUE(first->MakeCurrent());
    uint8_t pixel[4] = {};
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);

    // Sized while current: the new buffer is current, its far corner drawable.
    ASSERT_TRUE(first->SetSize(120, 70));
    EXPECT_EQ(first->GetWidth(), 120);
    EXPECT_EQ(first->GetHeight(), 70);
    EXPECT_EQ(ClearAndRead(1.0f, 1.0f, 119, 69), 0xFF00FFFFu);
    first->Flush();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    EXPECT_FALSE(first->SetSize(0, 5));
    EXPECT_EQ(first->GetWidth(), 120);

    // Sized while another context is current: that one stays current (its
    // green is read, not the new buffer of the first).
    ASSERT_TRUE(second->MakeCurrent());
    EXPECT_EQ(ClearAndRead(0.0f, 1.0f, 0, 0), 0xFF00FF00u);
    ASSERT_TRUE(first->SetSize(16, 16));
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[1], 255);
    EXPECT_EQ(pixel[0], 0);
    OpenGLContext::ClearCurrent();
}

}  // namespace
