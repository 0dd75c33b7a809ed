// Putting a 1024 x 768 back buffer on an X11 window: our put (conversion of
// the framework's pixels to the visual, then XShm or XPutImage) beside
// Xlib's XPutImage of the same picture already in the visual's format. Both
// wait for the server (XSync), so its work counts on both sides. Needs a
// display (Xvfb).

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/x11/X11Display.h"

namespace {

constexpr int32_t kPutWidth = 1024, kPutHeight = 768;

struct PutFixture {
    std::shared_ptr<X11Display> display = X11Display::Get();
    X11WindowId window = 0;
    std::vector<uint32_t> pixels;

    PutFixture()
    {
        if (!display)
            return;
        window = display->CreateFloating(0, 0, kPutWidth, kPutHeight);
        display->SetOverrideRedirect(window, true);
        display->Map(window);
        display->Sync();
        pixels.resize(size_t(kPutWidth) * kPutHeight);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
    ~PutFixture()
    {
        if (display && window)
            display->Destroy(window);
    }
};

PutFixture& Fixture()
{
    static PutFixture fixture;
    return fixture;
}

void BM_OurPut(benchmark::State& state)
{
    PutFixture& f = Fixture();
    if (!f.display) {
        state.SkipWithError("no X11 display");
        return;
    }
    for (auto _ : state) {
        f.display->Put(f.window, f.pixels.data(), kPutWidth, kPutHeight, {0, 0, kPutWidth - 1, kPutHeight - 1});
        f.display->Sync();
    }
    state.SetLabel(f.display->UsesSharedMemory() ? "XShm" : "XPutImage");
}
BENCHMARK(BM_OurPut)->Unit(benchmark::kMicrosecond);

void BM_XPutImagePreconverted(benchmark::State& state)
{
    PutFixture& f = Fixture();
    if (!f.display) {
        state.SkipWithError("no X11 display");
        return;
    }
    Display* display = static_cast<Display*>(f.display->GetNativeDisplay());
    const int screen = DefaultScreen(display);
    // The picture in the visual's own format (0x00RRGGBB), made once.
    std::vector<uint32_t> converted(f.pixels.size());
    for (size_t i = 0; i < converted.size(); ++i) {
        const uint32_t p = f.pixels[i];
        converted[i] = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
    }
    XImage* image = XCreateImage(display, DefaultVisual(display, screen), unsigned(DefaultDepth(display, screen)),
                                 ZPixmap, 0, reinterpret_cast<char*>(converted.data()), kPutWidth, kPutHeight, 32,
                                 kPutWidth * 4);
    GC gc = DefaultGC(display, screen);
    for (auto _ : state) {
        XPutImage(display, f.window, gc, image, 0, 0, 0, 0, kPutWidth, kPutHeight);
        XSync(display, False);
    }
    image->data = nullptr;
    XDestroyImage(image);
}
BENCHMARK(BM_XPutImagePreconverted)->Unit(benchmark::kMicrosecond);

}  // namespace
