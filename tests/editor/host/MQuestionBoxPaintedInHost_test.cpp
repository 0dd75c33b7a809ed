// The question ABCD morphing's OK asks ("Preset A is currently selected ...
// Would you like to select preset E ...?"), asked twenty times in one editor
// session in a Linux host: openbox on a display of the test's own where it
// is installed (else the display as it is). The host opens the product's
// editor through the VST 2 adapter (linked in, so that a timer of the
// editor's thread can tell where the buttons are and copy what a window
// painted) in its own top-level window and idles it from its own thread. A
// user at the display (XTest) clicks the editor's Morph button, then the
// morph window's OK; the box maps where the morph window was. A second after
// it maps, the box shows on the screen what it painted into its back
// buffer, pixel for pixel: an unpainted box shows the morph pad's stale
// pixels or garbage there. The window manager's close then answers No, so
// the next OK asks again. The run is a process of its own: the window system
// is chosen once per process.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MWindows.h"
#include "gui/x11/MWindowSystemX11.h"
#include "platform/carbon/EventLoop.h"
#include "tests/editor/host/RunAloneAndExit.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"

// Xlib's macros last, after every framework header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "tests/editor/host/ModalHostSupport.h"
#include "tests/formats/X11TestHost.h"

namespace {

// Set in the run's process when it runs on the display of the test's own
// with openbox on it.
constexpr char kQuestionManagedSwitch[] = "KESTRUNE_TEST_QUESTION_UNDER_OPENBOX";
constexpr int kQuestionRounds = 20;

// What one of our windows painted into its back buffer, copied on the GUI
// thread by a one-shot main-loop timer (the box's modal run fires it), as
// words with red in the low byte and alpha 255.
class QuestionPainted {
public:
    explicit QuestionPainted(unsigned long id) : fId(id)
    {
        InstallEventLoopTimer(GetMainEventLoop(), 0, 0, &Take, this, &fTimer);
    }
    ~QuestionPainted() { RemoveEventLoopTimer(fTimer); }
    QuestionPainted(const QuestionPainted&) = delete;
    QuestionPainted& operator=(const QuestionPainted&) = delete;

    // Empty when the GUI thread did not copy it in time or knows no such window.
    std::vector<uint32_t> Wait(int& width, int& height)
    {
        if (!X11TestHost::WaitFor([this] { return fDone.load(); }, {}, kModalPatience))
            return {};
        width = fWidth;
        height = fHeight;
        return fPixels;
    }

private:
    static void Take(EventLoopTimerRef, void* self) { static_cast<QuestionPainted*>(self)->Copy(); }
    void Copy()
    {
        MWindows* windows = MWindows::Get();
        for (int32_t i = 0; windows && i < windows->GetWindows().GetCount(); ++i) {
            MControl* window = windows->GetWindows()[i];
            auto* system = dynamic_cast<MWindowSystemX11*>(window->GetWindowSystem());
            MBitmap bitmap;
            if (system && system->GetWindowId(window) == fId && system->GetScreenShot(window, bitmap)) {
                fWidth = bitmap.GetWidth();
                fHeight = bitmap.GetHeight();
                for (int32_t y = 0; y < fHeight; ++y)
                    fPixels.insert(fPixels.end(), bitmap.GetRow(y), bitmap.GetRow(y) + fWidth);
            }
        }
        fDone.store(true);
    }

    unsigned long fId;
    EventLoopTimerRef fTimer = nullptr;
    std::atomic<bool> fDone{false};
    int fWidth = 0, fHeight = 0;
    std::vector<uint32_t> fPixels;
};

// The window's pixels as the server holds them, read where the window
// stands: a raise would expose it and have it paint.
std::vector<uint32_t> QuestionOnScreen(Display* display, Window window, int width, int height)
{
    XImage* image = XGetImage(display, window, 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    const auto channel = [](unsigned long pixel, unsigned long mask) {
        int shift = 0;
        while (mask != 0 && ((mask >> shift) & 1) == 0)
            ++shift;
        return uint32_t((pixel & mask) >> shift) & 0xFF;
    };
    std::vector<uint32_t> pixels;
    pixels.reserve(size_t(width) * size_t(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            pixels.push_back(channel(pixel, image->red_mask) | channel(pixel, image->green_mask) << 8 |
                             channel(pixel, image->blue_mask) << 16 | 0xFF000000u);
        }
    XDestroyImage(image);
    return pixels;
}

// One morph and its question: the box a second after it mapped against what
// it painted. The box is closed again by the window manager (No).
void AskOnce(X11TestHost& display, ModalProbe& probe, ModalHostIdle& idle, const ModalProbedWindow& editor)
{
    display.ParkPointer();
    std::vector<ModalProbedWindow> before = probe.Windows();
    const auto morph = editor.points.find("Morph");
    ASSERT_NE(morph, editor.points.end());
    display.Click(editor.id, morph->second.first, morph->second.second);
    ModalProbedWindow pad;
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return ModalNewWindow(display, probe, before, pad); }, {}, kModalPatience))
        << "ABCD morphing did not open";
    const auto ok = pad.points.find("okbutton");
    ASSERT_NE(ok, pad.points.end()) << "the morph window has no OK";
    // Placed by the window manager and with the keyboard: a click now lands
    // where the probe saw the button.
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return display.Focus() == pad.id; }, {}, kModalPatience));
    before = probe.Windows();
    // The pointer stays on OK: a move right after the press would have the
    // release land elsewhere, which no button takes for a click.
    display.Click(pad.id, ok->second.first, ok->second.second);
    unsigned long box = 0;
    ASSERT_TRUE(X11TestHost::WaitFor([&] {
        for (const ModalProbedWindow& window : probe.Windows())
            if (window.id != pad.id && display.Show(window.id).viewable &&
                std::none_of(before.begin(), before.end(), [&](const auto& old) { return old.id == window.id; }))
                box = window.id;
        return box != 0;
    }, {}, kModalPatience)) << "OK asked nothing";
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const X11TestHost::Shown shown = display.Show(box);
    ASSERT_TRUE(shown.viewable);
    const std::vector<uint32_t> screen = QuestionOnScreen(display.GetDisplay(), box, shown.width, shown.height);
    int width = 0, height = 0;
    const std::vector<uint32_t> painted = QuestionPainted(box).Wait(width, height);
    ASSERT_EQ(width, shown.width);
    ASSERT_EQ(height, shown.height);
    ASSERT_TRUE(X11TestHost::HasColours(painted, 8)) << "the box painted nothing of its own";
    ASSERT_EQ(screen.size(), painted.size());
    size_t differing = 0, first = screen.size();
    for (size_t i = 0; i < screen.size(); ++i)
        if (screen[i] != painted[i]) {
            first = std::min(first, i);
            ++differing;
        }
    EXPECT_EQ(differing, 0u) << "pixels of " << screen.size() << " differ a second after the box mapped, the first at ("
                             << first % size_t(width) << ", " << first / size_t(width) << ")";
    const int64_t asked = ModalHostIdle::Now();
    display.SendClose(box);
    ModalExpectClosed(display, idle, box, asked);
}

void RunQuestionBoxes()
{
    ModalScenario scenario(std::chrono::seconds(400));
    gui_test::WriteEarlierStyleSettings();
    ASSERT_NE(scenario.GetDisplay(), nullptr);
    X11TestHost& display = *scenario.GetDisplay();
    ModalHostEditor editor(display);
    ASSERT_TRUE(editor.IsOpen());
    ModalProbe& probe = editor.GetProbe();
    ModalHostIdle idle(editor.GetEffect());
    ModalProbedWindow main;
    ASSERT_TRUE(ModalShownEditor(display, probe, "Morph", main)) << "the editor did not show";
    for (int round = 1; round <= kQuestionRounds; ++round) {
        SCOPED_TRACE("question " + std::to_string(round));
        AskOnce(display, probe, idle, main);
        ModalTakeAwayWhatStayed(display, probe);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

TEST(QuestionBoxInHost, ShowsWhatItPaintedASecondAfterItMapsEveryTimeInOneSession)
{
    if (const std::string unavailable = ModalHostUnavailable(); !unavailable.empty())
        GTEST_SKIP() << unavailable;
    RunAloneUnderOpenbox(kQuestionManagedSwitch, &RunQuestionBoxes, "the boxes");
}

}  // namespace
