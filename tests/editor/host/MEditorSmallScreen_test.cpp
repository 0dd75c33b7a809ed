// The product's editor on a small screen, read as a user reads it: the
// built VST 2 library opens it in a host's X window on a display of its own
// of 800x600, where the editor retreats to fit the screen; a screenshot
// of the editor, its ink enlarged, goes to tesseract, which must find the
// caption's title whole, the parameter labels and their values. The display
// of that size is this test's own Xvfb; the editor runs in a child process
// of this executable that is pointed at it.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "platform/vst2/Vst2ABI.h"
#include "tests/support/PngInMemory.h"
#include "tests/support/OwnDisplay.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros come after every framework header.
#include <X11/Xlib.h>

#include "tests/formats/X11TestHost.h"

namespace {

constexpr const char* kChildSwitch = "KESTRUNE_SMALL_SCREEN_CHILD";

// What must be read on the editor: the caption's title, parameter labels and
// values of the first page.
const char* const kExpectedWords[] = {"KESTRUNE", "GROUP",   "ALGORITHM", "MAXIMUM DELAY", "NOISE FLOOR",
                                      "Standard with phase", "samples"};

Vst2::VstIntPtr SmallScreenHostCallback(Vst2::AEffect*, Vst2::VstInt32 opcode, Vst2::VstInt32, Vst2::VstIntPtr,
                                        void* ptr, float)
{
    if (opcode == Vst2::audioMasterVersion)
        return 2400;
    if (opcode == Vst2::audioMasterGetProductString) {
        std::strcpy(static_cast<char*>(ptr), "Small screen host");
        return 1;
    }
    return 0;
}

Vst2::VstIntPtr SmallScreenDispatch(Vst2::AEffect* effect, Vst2::VstInt32 opcode, void* ptr = nullptr)
{
    return effect->dispatcher(effect, opcode, 0, 0, ptr, 0.0f);
}

// The picture as tesseract reads a screen best: dark ink on white,
// enlarged three times with bilinear filtering. The screen shows light text
// on dark grounds and dark on light, inside boxes and bars: a pixel is ink
// where it stands out from the ground around it (the median of the 11x11
// pixels about it) by more than 40 grey levels, whichever way. Text too
// faint for that is left out, as a user would miss it. Where a bar's edge
// runs through a value's text the ink test cuts letters, so the picture is
// also given plain (asGrey: the enlarged grey levels, which tesseract
// thresholds by itself) and either reading counts.
MBitmap InkForReading(const std::vector<uint32_t>& pixels, int width, int height, bool asGrey = false)
{
    constexpr int kScale = 3, kGroundRadius = 5, kInk = 40;
    std::vector<double> grey(pixels.size()), ground(pixels.size());
    for (size_t i = 0; i < pixels.size(); ++i) {
        const uint32_t p = pixels[i];
        grey[i] = 0.299 * double(p & 0xFF) + 0.587 * double((p >> 8) & 0xFF) + 0.114 * double((p >> 16) & 0xFF);
    }
    const auto at = [&](const std::vector<double>& plane, int x, int y) {
        return plane[size_t(std::clamp(y, 0, height - 1)) * size_t(width) + size_t(std::clamp(x, 0, width - 1))];
    };
    std::vector<double> window;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            window.clear();
            for (int dy = -kGroundRadius; dy <= kGroundRadius; ++dy)
                for (int dx = -kGroundRadius; dx <= kGroundRadius; ++dx)
                    window.push_back(at(grey, x + dx, y + dy));
            std::nth_element(window.begin(), window.begin() + window.size() / 2, window.end());
            ground[size_t(y) * size_t(width) + size_t(x)] = window[window.size() / 2];
        }
    const auto enlarged = [&](const std::vector<double>& plane, double sx, double sy) {
        const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
        const double fx = sx - x0, fy = sy - y0;
        return (1 - fy) * ((1 - fx) * at(plane, x0, y0) + fx * at(plane, x0 + 1, y0)) +
               fy * ((1 - fx) * at(plane, x0, y0 + 1) + fx * at(plane, x0 + 1, y0 + 1));
    };
    MBitmap bitmap;
    bitmap.SetSize({width * kScale, height * kScale});
    auto* out = static_cast<uint32_t*>(bitmap.GetPixels());
    for (int y = 0; y < height * kScale; ++y) {
        const double sy = (y + 0.5) / kScale - 0.5;
        for (int x = 0; x < width * kScale; ++x) {
            const double sx = (x + 0.5) / kScale - 0.5;
            if (asGrey) {
                const uint32_t level = uint32_t(std::clamp(enlarged(grey, sx, sy), 0.0, 255.0) + 0.5);
                *out++ = 0xFF000000u | level << 16 | level << 8 | level;
                continue;
            }
            const bool ink = std::abs(enlarged(grey, sx, sy) - enlarged(ground, sx, sy)) > kInk;
            *out++ = ink ? 0xFF000000u : 0xFFFFFFFFu;
        }
    }
    return bitmap;
}

// What the command printed; status gets its wait status (-1 when it did not run).
std::string RunAndRead(const std::string& command, int* status = nullptr)
{
    std::string output;
    int ended = -1;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ended = pclose(pipe);
    }
    if (status)
        *status = ended;
    return output;
}

// Tesseract's lines joined by single spaces, so that a label that wraps or
// two words a wide gap apart still read as the words.
std::string Normalised(const std::string& text)
{
    std::string out;
    for (const char c : text) {
        const bool space = c == ' ' || c == '\n' || c == '\t' || c == '\f';
        if (space) {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// The child's side: the host on the display it was pointed at.
void ReadTheEditorOnTheDisplay()
{
    std::optional<X11TestHost> opened;
    X11TestHost::OpenRetrying(opened);
    ASSERT_NE(opened->GetDisplay(), nullptr);
    X11TestHost& host = *opened;
    Display* display = host.GetDisplay();
    const int screenWidth = DisplayWidth(display, DefaultScreen(display));
    const int screenHeight = DisplayHeight(display, DefaultScreen(display));
    const std::string screen = std::to_string(screenWidth) + "x" + std::to_string(screenHeight);
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    void* library = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<Vst2::AEffect* (*)(Vst2::audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    Vst2::AEffect* effect = entry(&SmallScreenHostCallback);
    ASSERT_NE(effect, nullptr);
    SmallScreenDispatch(effect, Vst2::effOpen);
    Vst2::ERect* rect = nullptr;
    ASSERT_NE(SmallScreenDispatch(effect, Vst2::effEditGetRect, &rect), 0);
    ASSERT_NE(rect, nullptr);
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    EXPECT_LE(width, screenWidth) << "the editor is wider than the " << screen << " screen";
    EXPECT_LE(height, screenHeight) << "the editor is taller than the " << screen << " screen";
    const Window parent = host.MakeParent(width, height);
    ASSERT_EQ(SmallScreenDispatch(effect, Vst2::effEditOpen, reinterpret_cast<void*>(parent)), 1);
    std::vector<Window> children;
    const auto idle = [&] { SmallScreenDispatch(effect, Vst2::effEditIdle); };
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return (children = host.Children(parent)).size() == 1; }, idle));
    host.ParkPointer();
    const std::vector<uint32_t> pixels = host.Settled(children[0], idle);
    ASSERT_FALSE(pixels.empty()) << "the editor did not paint on the " << screen << " screen";
    const X11TestHost::Shown shown = host.Show(children[0]);

    const std::string picture = (std::filesystem::temp_directory_path() /
                                 ("kestrune-small-screen-" + screen + "-" + std::to_string(getpid()) + ".png"))
                                    .string();
    const std::string greyPicture = picture.substr(0, picture.size() - 4) + "-grey.png";
    test_png::WriteFileBytes(picture, test_png::EncodePNG(InkForReading(pixels, shown.width, shown.height)));
    test_png::WriteFileBytes(greyPicture, test_png::EncodePNG(InkForReading(pixels, shown.width, shown.height, true)));
    // One thread: tesseract's thread pool spins for minutes on a busy machine.
    const auto readPicture = [](const std::string& path) {
        return Normalised(RunAndRead("OMP_THREAD_LIMIT=1 tesseract '" + path + "' stdout 2>/dev/null"));
    };
    const std::string read = readPicture(picture) + " | " + readPicture(greyPicture);
    bool allRead = true;
    for (const char* word : kExpectedWords) {
        const bool found = read.find(word) != std::string::npos;
        allRead = allRead && found;
        EXPECT_TRUE(found) << "\"" << word << "\" is not read on the " << screen << " screen (pictures " << picture
                           << ", " << greyPicture << "); tesseract read: " << read;
    }
    if (allRead) {
        std::filesystem::remove(picture);
        std::filesystem::remove(greyPicture);
    }
    SmallScreenDispatch(effect, Vst2::effEditClose);
    SmallScreenDispatch(effect, Vst2::effClose);
}

TEST(EditorOnASmallScreen, TesseractReadsTheTitleLabelsAndValues)
{
    if (std::getenv(kChildSwitch))
        GTEST_SKIP() << "the child's side runs here";
    if (std::system("command -v tesseract > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no tesseract (Debian package tesseract-ocr) to read the screen with";
    if (std::system("command -v Xvfb > /dev/null 2>&1") != 0)
        GTEST_SKIP() << "no Xvfb to start a display of the small screen's size";
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The smallest screen the style set plans for; the retreat's sizes on
    // it and on 1024x768 are checked headless too.
    OwnDisplay display(800, 600);
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const std::string command = "DISPLAY=" + display.Name() + " " + kChildSwitch + "=1 " + self +
                                " --gtest_filter=EditorOnASmallScreen.ChildSide 2>&1";
    int status = -1;
    const std::string output = RunAndRead(command, &status);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test"), std::string::npos) << output;
}

TEST(EditorOnASmallScreen, ChildSide)
{
    if (!std::getenv(kChildSwitch))
        GTEST_SKIP() << "runs in the child of TesseractReadsTheTitleLabelsAndValues, on its display";
    ReadTheEditorOnTheDisplay();
}

}  // namespace
