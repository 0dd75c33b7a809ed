// A user at a Linux host presses "Analyse": two tracks of group "A" play a
// broadband source at 44.1 kHz, the second inverted and 11 samples late.
// The host opens both editors through the VST 2 entry inside its own X
// windows; XTest clicks "Main track" on track 1, then "Analyse", while the
// host's audio thread plays. The control tree tells the log, the switches
// and the graph points; the window's pixels are compared with the same
// state rendered on the headless window system and with a PNG golden.
// Each run is a fresh process: the window system is chosen once per process.

#include <atomic>
#include <functional>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <dlfcn.h>
#include <unistd.h>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "core/MGUIDriver.h"
#include "editor/MEditorWindow.h"
#include "product/editor/MReductionGraph.h"
#include "product/editor/MTrackAlignmentEditor.h"
#include "formats/vst2/MAudioPluginVSTAdapter.h"
#include "graphics/MBitmap.h"
#include "gui/MSTML.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/MSTMLContent.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MStatic.h"
#include "gui/graphs/MGraphEditor.h"
#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"
#include "product/KestruneAudioEffectPlugin.h"
#include "product/MTrackAlignmentGroups.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/formats/vst3/Vst3TestHost.h"
#include "tools/host/MKestruneState.h"
#include "tests/support/Utf8Text.h"
#include "tests/support/gui/GoldenImages.h"
#include "tests/support/gui/StyleSettingsFiles.h"
#include "tests/support/gui/TestWindows.h"
#include "tests/editor/host/Vst2EffectHost.h"

// Xlib's macros (None, Status) last, after every header that uses the names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include "tests/formats/X11TestHost.h"

using namespace Vst2;

namespace {

constexpr float kAnalyseRate = 44100.0f;
constexpr int kAnalyseBlock = 512;
constexpr size_t kAnalyseLag = 11;

// The transport of the host: playing, advanced by the audio thread alone.
VstTimeInfo gAnalyseTransport{};

VstIntPtr AnalyseHostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                              float opt)
{
    if (opcode == audioMasterGetTime)
        return reinterpret_cast<VstIntPtr>(&gAnalyseTransport);
    return host_test::TestHostCallback(effect, opcode, index, value, ptr, opt);
}

// One track as the host holds it: the effect made through the VST 2 adapter
// exactly as the library's entry makes it.
struct AnalyseTrack {
    AEffect* effect = nullptr;
    Vst2::MAudioPluginVSTAdapter* adapter = nullptr;
    Window parent = 0;
    Window editor = 0;

    void Create()
    {
        adapter = host_test::NewLinkedKestrune(&AnalyseHostCallback);
        effect = adapter->getAeffect();
        host_test::Start(effect, kAnalyseRate, kAnalyseBlock);
    }
    KestruneAudioEffectPlugin& Product() const
    {
        auto* plugin = dynamic_cast<MAudioEffectPluginToAudioPluginAdapter*>(adapter->GetPlugin());
        return *static_cast<KestruneAudioEffectPlugin*>(plugin->GetEffect());
    }
    MTrackAlignmentEditor* Editor() const
    {
        return dynamic_cast<MTrackAlignmentEditor*>(Product().GetEditorPart());
    }
    MControl* Root() const
    {
        auto* window = dynamic_cast<MEditorWindow*>(adapter->GetPlugin()->GetEditor());
        return window ? &window->GetRoot() : nullptr;
    }
    void Close()
    {
        if (effect == nullptr)
            return;
        host_test::Call(effect, effEditClose);
        host_test::Call(effect, effClose);
        effect = nullptr;
    }
};

// The broadband source: white noise at half scale.
std::vector<float> AnalyseNoise()
{
    std::vector<float> source(1 << 16);
    uint32_t state = 7;
    for (float& sample : source) {
        state = state * 1664525u + 1013904223u;
        sample = float(int32_t(state >> 8) - 0x800000) / 8388608.0f * 0.5f;
    }
    return source;
}

// The host's audio thread: track 1 hears the source, track 2 hears it
// inverted and 11 samples later. The host's format plays each block of the
// two tracks; they run block by block until stopped.
class AnalyseAudio {
public:
    using Block = std::function<void(const std::vector<float>& first, const std::vector<float>& second)>;
    explicit AnalyseAudio(Block play) : fSource(AnalyseNoise()), fThread([this, play] { Play(play); }) {}
    ~AnalyseAudio() { Stop(); }
    void Stop()
    {
        fStop.store(true);
        if (fThread.joinable())
            fThread.join();
    }
    // Samples played so far.
    size_t Played() const { return fPlayed.load(); }

private:
    void Play(const Block& play)
    {
        std::vector<float> a(kAnalyseBlock), b(kAnalyseBlock);
        const size_t period = fSource.size();
        for (size_t position = kAnalyseLag; !fStop.load(); position += kAnalyseBlock) {
            for (size_t i = 0; i < size_t(kAnalyseBlock); ++i) {
                a[i] = fSource[(position + i) % period];
                b[i] = -fSource[(position + i - kAnalyseLag) % period];
            }
            play(a, b);
            fPlayed.fetch_add(kAnalyseBlock);
            // About four times real time: the editor's thread gets its turns.
            std::this_thread::sleep_for(std::chrono::microseconds(2500));
        }
    }

    std::vector<float> fSource;
    std::atomic<bool> fStop{false};
    std::atomic<size_t> fPlayed{0};
    std::thread fThread;
};

// Two VST 2 effects played with the host's transport.
AnalyseAudio::Block AnalyseVst2Blocks(AEffect* first, AEffect* second)
{
    gAnalyseTransport = {};
    gAnalyseTransport.sampleRate = kAnalyseRate;
    gAnalyseTransport.tempo = 120.0;
    gAnalyseTransport.timeSigNumerator = 4;
    gAnalyseTransport.timeSigDenominator = 4;
    gAnalyseTransport.flags = kVstTransportPlaying | kVstPpqPosValid | kVstTempoValid | kVstTimeSigValid;
    return [first, second](const std::vector<float>& a, const std::vector<float>& b) {
        std::vector<float> out1(kAnalyseBlock), out2(kAnalyseBlock);
        float* in1[2] = {const_cast<float*>(a.data()), const_cast<float*>(a.data())};
        float* in2[2] = {const_cast<float*>(b.data()), const_cast<float*>(b.data())};
        float* out[2] = {out1.data(), out2.data()};
        first->processReplacing(first, in1, out, kAnalyseBlock);
        second->processReplacing(second, in2, out, kAnalyseBlock);
        gAnalyseTransport.samplePos += kAnalyseBlock;
        gAnalyseTransport.ppqPos = gAnalyseTransport.samplePos / kAnalyseRate * 2.0;
    };
}

// Polls until the condition holds or the seconds pass; whether it held.
bool AnalyseWaitUntil(const std::function<bool()>& condition, int seconds = 20)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!condition() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return condition();
}

// What the log shows as text, taken under the editor thread's lock.
std::string AnalyseLogText(AnalyseTrack& track)
{
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    MTrackAlignmentEditor* editor = track.Editor();
    MSTML* log = editor ? GetContentSTML(editor->GetLog()->GetContent()) : nullptr;
    return log ? ToUTF8(DumpSTML(*log)) : std::string();
}

bool AnalyseSwitched(AnalyseTrack& track, const char* id)
{
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    MTrackAlignmentEditor* editor = track.Editor();
    return editor && editor->GetButton(id)->IsSwitched();
}

// Whether both painted curves are the group's curves through the graph's
// mapping: the points a fresh curve computes from the group record now.
bool AnalysePointsAreTheGroupCurves(AnalyseTrack& track, std::string& why)
{
    std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
    MTrackAlignmentEditor* editor = track.Editor();
    if (editor == nullptr) {
        why = "no editor";
        return false;
    }
    KestruneAudioEffectPlugin& product = track.Product();
    MTrackAlignmentGroups::MGroupRecord& record = MTrackAlignmentGroups::GetRecord(product.GetGroup());
    for (int32_t curve = 0; curve < 2; ++curve) {
        std::vector<float> values(MReductionGraph::kPointCount);
        {
            auto curves = std::make_unique<MTrackAlignmentGroups::MCurves>();
            record.Read(*curves);
            std::memcpy(values.data(), curve == 0 ? curves->curveA : curves->curveB, values.size() * sizeof(float));
        }
        MReductionGraph expected(product, curve);
        expected.ComputeMapping(editor->GetGraphEditor());
        expected.ComputePoints(values.data(), kAnalyseRate);
        const auto& painted = editor->GetCurve(curve).GetPoints();
        if (painted.GetCount() != MReductionGraph::kPointCount) {
            why = "painted " + std::to_string(painted.GetCount()) + " points";
            return false;
        }
        for (int32_t i = 0; i < MReductionGraph::kPointCount; ++i) {
            if (painted[i].x != expected.GetPoints()[i].x || painted[i].y != expected.GetPoints()[i].y) {
                why = "curve " + std::to_string(curve) + " point " + std::to_string(i) + " differs";
                return false;
            }
        }
    }
    return true;
}

// The window as the display shows it, opaque, in the bitmap's word order.
MBitmap AnalyseWindowPixels(Display* display, Window window)
{
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window, &attributes);
    MBitmap bitmap({attributes.width, attributes.height});
    XImage* image = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height),
                              AllPlanes, ZPixmap);
    if (image == nullptr)
        return MBitmap();
    for (int y = 0; y < attributes.height; ++y)
        for (int x = 0; x < attributes.width; ++x) {
            const unsigned long pixel = XGetPixel(image, x, y);
            bitmap.GetRow(y)[x] =
                MColor(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), 255).ToWord();
        }
    XDestroyImage(image);
    return bitmap;
}

// The centre of a control of the editor, on the screen.
MVector2DT<int> AnalyseScreenCentre(Display* display, Window editorWindow, MControl* control)
{
    MVector2DT<int> origin, size;
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        origin = control->GetOrigin();
        size = control->GetSize();
    }
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, editorWindow, DefaultRootWindow(display), origin.x + size.x / 2,
                          origin.y + size.y / 2, &x, &y, &child);
    return {x, y};
}

void AnalyseClick(Display* display, MVector2DT<int> at)
{
    XTestFakeMotionEvent(display, -1, at.x, at.y, CurrentTime);
    XTestFakeButtonEvent(display, 1, 1, CurrentTime);
    XTestFakeButtonEvent(display, 1, 0, CurrentTime);
    XSync(display, 0);
}

MVector2DT<int> AnalyseDisplaySize()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return {0, 0};
    const MVector2DT<int> size{DisplayWidth(display, DefaultScreen(display)),
                               DisplayHeight(display, DefaultScreen(display))};
    XCloseDisplay(display);
    return size;
}

// Track 1's editor after the analysis, on the headless window system: the
// state the analysis leaves (11 samples, main track, track 2 inverted, no
// cancellation) set directly; then the log of an analysis that did not
// reach the track.
void RenderAnalysedHeadless()
{
    ScopedEnvironment forced("KESTRUNE_WINDOW_SYSTEM", "headless");
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    AnalyseTrack tracks[2];
    for (AnalyseTrack& track : tracks)
        track.Create();
    // The headless screen is the display's, whose shape the editor's
    // proportions follow; the display has no work area of its own.
    ASSERT_TRUE(tracks[0].adapter->GetPlugin()->InitializeMWindows());
    auto* system = dynamic_cast<MWindowSystemOffscreen*>(MWindows::Get()->GetWindowSystem());
    ASSERT_NE(system, nullptr);
    const MVector2DT<int> screen = AnalyseDisplaySize();
    const OffscreenRect whole{0, 0, screen.x - 1, screen.y - 1};
    system->GetDisplay().SetScreens({OffscreenScreen{whole, whole}});
    // The style set picks its style by the screen's size.
    MWindows::Get()->LoadStyle(nullptr);
    tracks[0].Product().ToggleMainTrack();
    tracks[0].Product().fRequestedDelay.store(int32_t(kAnalyseLag));
    tracks[1].Product().fInvertPhase.store(true);
    ERect* rect = nullptr;
    ASSERT_NE(host_test::Call(tracks[0].effect, effEditGetRect, &rect), 0);
    ASSERT_EQ(host_test::Call(tracks[0].effect, effEditOpen, reinterpret_cast<void*>(uintptr_t(0x3a00007))), 1);
    MBitmap picture;
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        tracks[0].Product().UpdateLog();
        ASSERT_NE(tracks[0].Root(), nullptr);
        ASSERT_TRUE(tracks[0].Root()->CaptureWindowImage(picture));
    }
    gui_test::ExpectMatchesGolden(picture, "analysed-track1-headless");
    // An analysis that did not reach the track says why in the log instead.
    {
        std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
        tracks[0].Product().ShowAnalysisReason(MString(kNotHeardTogetherReason));
        tracks[0].Root()->GetWindow()->PaintNow();
        MBitmap told;
        ASSERT_TRUE(tracks[0].Root()->CaptureWindowImage(told));
        gui_test::ExpectMatchesGolden(told, "analysis-not-done-headless");
    }
    for (AnalyseTrack& track : tracks)
        track.Close();
}

// The file named by KESTRUNE_ANALYSE_CLICKS keeps where the linked-in run
// found the two buttons, relative to the editor window, for the run of the
// built library, whose control tree the test cannot read.
void AnalyseSaveClicks(Display* display, Window editor, MVector2DT<int> mainTrack, MVector2DT<int> analyse)
{
    const char* path = std::getenv("KESTRUNE_ANALYSE_CLICKS");
    if (path == nullptr)
        return;
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    if (FILE* file = std::fopen(path, "w")) {
        std::fprintf(file, "%d %d %d %d\n", mainTrack.x - x, mainTrack.y - y, analyse.x - x, analyse.y - y);
        std::fclose(file);
    }
}

bool AnalyseLoadClicks(Display* display, Window editor, MVector2DT<int>& mainTrack, MVector2DT<int>& analyse)
{
    const char* path = std::getenv("KESTRUNE_ANALYSE_CLICKS");
    FILE* file = path ? std::fopen(path, "r") : nullptr;
    if (file == nullptr)
        return false;
    const bool read = std::fscanf(file, "%d %d %d %d", &mainTrack.x, &mainTrack.y, &analyse.x, &analyse.y) == 4;
    std::fclose(file);
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display, editor, DefaultRootWindow(display), 0, 0, &x, &y, &child);
    mainTrack = {mainTrack.x + x, mainTrack.y + y};
    analyse = {analyse.x + x, analyse.y + y};
    return read;
}

// A loaded display server may turn a connection away for a moment.
void AnalyseOpenHost(std::optional<X11TestHost>& host)
{
    for (int attempt = 0; attempt < 20 && (!host || host->GetDisplay() == nullptr); ++attempt) {
        if (attempt > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        host.emplace();
    }
}

// A host window of the editor's size: the second track's beside or below the first's.
Window AnalyseMakeParent(X11TestHost& display, int width, int height, int index)
{
    Display* d = display.GetDisplay();
    const Window parent = display.MakeParent(width, height);
    if (index == 1) {
        const bool sideBySide = 2 * width + 8 <= DisplayWidth(d, DefaultScreen(d));
        XMoveWindow(d, parent, sideBySide ? width + 8 : 0, sideBySide ? 0 : height + 8);
    }
    return parent;
}

// The editor's window once it is the parent's one child and paints; or 0.
Window AnalyseShownEditor(X11TestHost& display, Window parent)
{
    std::vector<Window> children;
    if (!X11TestHost::WaitFor([&] { return (children = display.Children(parent)).size() == 1; }) ||
        !X11TestHost::WaitFor([&] { return display.CountColours(children[0]) >= 8; }))
        return 0;
    return children[0];
}

// Opens an effect's editor in a host window of the editor's size; the
// editor's own window, or 0.
Window AnalyseOpenEditor(X11TestHost& display, AEffect* effect, int index)
{
    ERect* rect = nullptr;
    if (host_test::Call(effect, effEditGetRect, &rect) == 0 || rect == nullptr)
        return 0;
    const Window parent = AnalyseMakeParent(display, rect->right - rect->left, rect->bottom - rect->top, index);
    if (host_test::Call(effect, effEditOpen, reinterpret_cast<void*>(parent)) != 1)
        return 0;
    return AnalyseShownEditor(display, parent);
}

void AnalysePointerAway(Display* d)
{
    XTestFakeMotionEvent(d, -1, DisplayWidth(d, DefaultScreen(d)) - 2, DisplayHeight(d, DefaultScreen(d)) - 2,
                         CurrentTime);
    XSync(d, 0);
}

void RunAnalyseOnDisplay()
{
    std::optional<X11TestHost> host;
    AnalyseOpenHost(host);
    ASSERT_NE(host->GetDisplay(), nullptr);
    X11TestHost& display = *host;
    Display* d = display.GetDisplay();
    int event = 0, error = 0, major = 0, minor = 0;
    ASSERT_TRUE(XTestQueryExtension(d, &event, &error, &major, &minor)) << "the display has no XTest";
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    AnalyseTrack tracks[2];
    for (AnalyseTrack& track : tracks)
        track.Create();

    // Both editors in windows of their own, side by side or one below the other.
    for (int i = 0; i < 2; ++i) {
        tracks[i].editor = AnalyseOpenEditor(display, tracks[i].effect, i);
        ASSERT_NE(tracks[i].editor, 0u) << "editor " << i + 1 << " did not show";
        ASSERT_NE(tracks[i].Editor(), nullptr);
    }
    KestruneAudioEffectPlugin& first = tracks[0].Product();
    KestruneAudioEffectPlugin& second = tracks[1].Product();
    ASSERT_EQ(first.GetGroup(), second.GetGroup()) << "both in group A";

    const MVector2DT<int> mainTrack =
        AnalyseScreenCentre(d, tracks[0].editor, tracks[0].Editor()->GetButton("MainTrack"));
    const MVector2DT<int> analyse = AnalyseScreenCentre(d, tracks[0].editor, tracks[0].Editor()->GetButton("Analyse"));
    AnalyseSaveClicks(d, tracks[0].editor, mainTrack, analyse);
    AnalyseClick(d, mainTrack);
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return first.fMainTrack.load(); })) << "the click reached the button";
    EXPECT_FALSE(second.fMainTrack.load());

    AnalyseAudio audio(AnalyseVst2Blocks(tracks[0].effect, tracks[1].effect));
    AnalyseClick(d, analyse);
    // The pointer leaves the editors: no hover or help shows in the pictures.
    AnalysePointerAway(d);
    const auto analysed = [&] {
        return first.fRequestedDelay.load() == int32_t(kAnalyseLag) && second.fInvertPhase.load() &&
               AnalyseLogText(tracks[0]).find("\"11\"") != std::string::npos;
    };
    ASSERT_TRUE(AnalyseWaitUntil(analysed)) << "delay " << first.fRequestedDelay.load() << ", log "
                                            << AnalyseLogText(tracks[0]);
    EXPECT_EQ(second.fRequestedDelay.load(), 0);
    EXPECT_FALSE(first.fInvertPhase.load());

    // The aligned tracks add up: playing on, both curves settle at 0 dB.
    const auto settled = [&] {
        auto curves = std::make_unique<MTrackAlignmentGroups::MCurves>();
        MTrackAlignmentGroups::GetRecord(first.GetGroup()).Read(*curves);
        for (int32_t bin = 2; bin < MReductionGraph::kPointCount; ++bin)
            if (curves->curveA[bin] < 0.99995f || curves->curveB[bin] < 0.99995f)
                return false;
        return true;
    };
    AnalyseWaitUntil(settled);
    audio.Stop();
    EXPECT_TRUE(settled()) << "the curves did not settle after " << audio.Played() << " samples";

    const std::string log = AnalyseLogText(tracks[0]);
    for (const char* shown : {"\"11\"", "\"0.2\"", "\"8.6\"", "\"3.4\"", "samples", "ms", "cm", "inch"})
        EXPECT_NE(log.find(shown), std::string::npos) << shown << " in\n" << log;
    EXPECT_TRUE(AnalyseSwitched(tracks[1], "INV"));
    EXPECT_FALSE(AnalyseSwitched(tracks[0], "INV"));
    EXPECT_TRUE(AnalyseSwitched(tracks[0], "MainTrack"));
    EXPECT_FALSE(AnalyseSwitched(tracks[1], "MainTrack"));

    // The periodic refresh repaints the graphs from the group's curves.
    for (AnalyseTrack& track : tracks) {
        std::string why;
        EXPECT_TRUE(X11TestHost::WaitFor([&] { return AnalysePointsAreTheGroupCurves(track, why); })) << why;
    }

    // What the display shows is the window's own rendering, pixel for pixel.
    MBitmap rendered, shown;
    EXPECT_TRUE(X11TestHost::WaitFor([&] {
        {
            std::lock_guard<std::recursive_mutex> gui(MGUIDriver::GetLock());
            if (!tracks[0].Root()->CaptureWindowImage(rendered))
                return false;
        }
        shown = AnalyseWindowPixels(d, tracks[0].editor);
        return shown.GetSize() == rendered.GetSize() && gui_test::CountDifferingPixels(shown, rendered, 0) == 0;
    })) << gui_test::CountDifferingPixels(shown, rendered, 0) << " pixels differ from the window's rendering";
    gui_test::ExpectMatchesGolden(shown, "analysed-track1");
    for (AnalyseTrack& track : tracks)
        track.Close();
}

// Runs the scenario in this (child) process and ends it: its failures go to
// the standard error, which the parent shows, and the exit code is 0 only
// when there were none.
[[noreturn]] void AnalyseRunAndExit(void (*scenario)())
{
    ::testing::TestPartResultArray results;
    {
        ::testing::ScopedFakeTestPartResultReporter collected(
            ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ALL_THREADS, &results);
        scenario();
    }
    int failures = 0;
    for (int i = 0; i < results.size(); ++i) {
        const ::testing::TestPartResult& result = results.GetTestPartResult(i);
        if (!result.failed())
            continue;
        ++failures;
        std::fprintf(stderr, "%s:%d: %s\n", result.file_name() ? result.file_name() : "?", result.line_number(),
                     result.message());
    }
    std::fflush(stderr);
    std::exit(failures == 0 ? 0 : 1);
}

// The built libraries' run: the linked-in run's clicks on track 1's editor
// while the host plays, the result read from the tracks' stored states,
// four seconds more of aligned audio to settle the curves, then the picture.
void AnalyseBuiltRun(Display* d, Window editor, const std::function<int64_t(int, const char*)>& state,
                     const AnalyseAudio::Block& play)
{
    MVector2DT<int> mainTrack, analyse;
    ASSERT_TRUE(AnalyseLoadClicks(d, editor, mainTrack, analyse));
    AnalyseClick(d, mainTrack);
    ASSERT_TRUE(X11TestHost::WaitFor([&] { return state(0, "MainTrack") == 1; })) << "the click reached the button";
    {
        AnalyseAudio audio(play);
        AnalyseClick(d, analyse);
        AnalysePointerAway(d);
        ASSERT_TRUE(AnalyseWaitUntil([&] {
            return state(0, "RequestedDelay") == int64_t(kAnalyseLag) && state(1, "InvertPhase") == 1;
        })) << "delay " << state(0, "RequestedDelay") << ", inverted " << state(1, "InvertPhase");
        EXPECT_EQ(state(0, "InvertPhase"), 0);
        EXPECT_EQ(state(1, "RequestedDelay"), 0);
        const size_t settled = audio.Played() + size_t(4 * kAnalyseRate);
        AnalyseWaitUntil([&] { return audio.Played() >= settled; });
    }
    MBitmap golden, shown;
    ASSERT_TRUE(test_png::DecodePNG(
        test_png::ReadFileBytes(std::string(KESTRUNE_TEST_DATA) + "/golden/analysed-track1.png"), golden));
    EXPECT_TRUE(X11TestHost::WaitFor([&] {
        shown = AnalyseWindowPixels(d, editor);
        return shown.GetSize() == golden.GetSize() && gui_test::CountDifferingPixels(shown, golden, 24) <= 8;
    })) << gui_test::CountDifferingPixels(shown, golden, 24) << " pixels differ from the linked-in editor's picture";
}

// The built library, loaded as a host loads it: the same clicks, the
// result read from the effects' stored state, the same picture.
void RunAnalyseInTheBuiltLibrary()
{
    std::optional<X11TestHost> host;
    AnalyseOpenHost(host);
    ASSERT_NE(host->GetDisplay(), nullptr);
    X11TestHost& display = *host;
    Display* d = display.GetDisplay();
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    void* library = dlopen(KESTRUNE_VST2_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto entry = reinterpret_cast<AEffect* (*)(audioMasterCallback)>(dlsym(library, "VSTPluginMain"));
    ASSERT_NE(entry, nullptr);
    AEffect* effects[2] = {};
    Window editors[2] = {};
    for (int i = 0; i < 2; ++i) {
        effects[i] = entry(&AnalyseHostCallback);
        ASSERT_NE(effects[i], nullptr);
        host_test::Start(effects[i], kAnalyseRate, kAnalyseBlock);
        editors[i] = AnalyseOpenEditor(display, effects[i], i);
        ASSERT_NE(editors[i], 0u) << "editor " << i + 1 << " did not show";
    }
    const auto state = [&](int track, const char* key) { return host_test::StoredInteger(effects[track], key); };
    AnalyseBuiltRun(d, editors[0], state, AnalyseVst2Blocks(effects[0], effects[1]));
    for (AEffect* effect : effects) {
        host_test::Call(effect, effEditClose);
        host_test::Call(effect, effClose);
    }
    dlclose(library);
}

// One VST 3 instance of the built bundle, as a host holds it.
struct AnalyseVst3Track {
    Vst3::IComponent* component = nullptr;
    Vst3::IAudioProcessor* processor = nullptr;
    Vst3::IEditController* controller = nullptr;
    Vst3::IPlugView* view = nullptr;
    Window editor = 0;

    // The stored state's integer attribute, or -999.
    int64_t State(const char* key)
    {
        Vst3Test::MemoryStream stream;
        if (component->getState(&stream) != Vst3::kResultOk)
            return -999;
        return MKestruneState(std::vector<uint8_t>(stream.bytes.begin(), stream.bytes.end())).GetInteger(key, -999);
    }
};

// What a VST 3 host's audio thread keeps: its blocks (which point into
// themselves, so they are made in place) and its transport.
struct AnalyseVst3Blocks {
    Vst3Test::StereoBlock blocks[2] = {Vst3Test::StereoBlock(kAnalyseBlock), Vst3Test::StereoBlock(kAnalyseBlock)};
    Vst3::ProcessContext transport{};
};

template <class Interface>
Interface* AnalyseQuery(Vst3::FUnknown* object)
{
    void* found = nullptr;
    if (object == nullptr || object->queryInterface(Interface::iid.Data(), &found) != Vst3::kResultOk)
        return nullptr;
    return static_cast<Interface*>(found);
}

// The bundle through GetPluginFactory, createView and attached: the same
// clicks, the result read from the components' states, the same picture.
void RunAnalyseInTheBuiltBundle()
{
    std::optional<X11TestHost> host;
    AnalyseOpenHost(host);
    ASSERT_NE(host->GetDisplay(), nullptr);
    X11TestHost& display = *host;
    Display* d = display.GetDisplay();
    gui_test::TemporaryHome home;
    gui_test::WriteEarlierStyleSettings();
    void* module = dlopen(KESTRUNE_VST3_MODULE, RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(module, "ModuleEntry"));
    auto exitModule = reinterpret_cast<bool (*)()>(dlsym(module, "ModuleExit"));
    auto getFactory = reinterpret_cast<Vst3::IPluginFactory* (*)()>(dlsym(module, "GetPluginFactory"));
    ASSERT_TRUE(entry && exitModule && getFactory && entry(module));
    Vst3::IPluginFactory* factory = getFactory();
    ASSERT_NE(factory, nullptr);
    Vst3Test::HostApplication context;
    Vst3Test::PlugFrame frame;
    AnalyseVst3Track tracks[2];
    for (int i = 0; i < 2; ++i) {
        AnalyseVst3Track& track = tracks[i];
        void* object = nullptr;
        ASSERT_EQ(factory->createInstance("VantrelpKstnKstn", Vst3::IComponent::iid.Data(), &object),
                  Vst3::kResultOk);
        track.component = static_cast<Vst3::IComponent*>(object);
        track.processor = AnalyseQuery<Vst3::IAudioProcessor>(track.component);
        track.controller = AnalyseQuery<Vst3::IEditController>(track.component);
        ASSERT_TRUE(track.processor && track.controller);
        ASSERT_EQ(track.component->initialize(&context), Vst3::kResultOk);
        ASSERT_EQ(track.controller->initialize(&context), Vst3::kResultOk);
        Vst3::ProcessSetup setup{Vst3::kRealtime, Vst3::kSample32, kAnalyseBlock, kAnalyseRate};
        ASSERT_EQ(track.processor->setupProcessing(setup), Vst3::kResultOk);
        ASSERT_EQ(track.component->setActive(1), Vst3::kResultOk);
        track.processor->setProcessing(1);
        track.view = track.controller->createView("editor");
        ASSERT_NE(track.view, nullptr);
        Vst3::ViewRect rect{};
        ASSERT_EQ(track.view->getSize(&rect), Vst3::kResultOk);
        const Window parent = AnalyseMakeParent(display, rect.right - rect.left, rect.bottom - rect.top, i);
        track.view->setFrame(&frame);
        ASSERT_EQ(track.view->attached(reinterpret_cast<void*>(parent), "X11EmbedWindowID"), Vst3::kResultOk);
        track.editor = AnalyseShownEditor(display, parent);
        ASSERT_NE(track.editor, 0u) << "editor " << i + 1 << " did not show";
    }
    // The host's transport and blocks, kept by its audio thread.
    auto host3 = std::make_shared<AnalyseVst3Blocks>();
    host3->transport.state = Vst3::ProcessContext::kPlaying | Vst3::ProcessContext::kTempoValid;
    host3->transport.sampleRate = kAnalyseRate;
    host3->transport.tempo = 120.0;
    const auto play = [&tracks, host3](const std::vector<float>& a, const std::vector<float>& b) {
        for (int t = 0; t < 2; ++t) {
            Vst3Test::StereoBlock& block = host3->blocks[t];
            block.in[0] = block.in[1] = t == 0 ? a : b;
            block.inPointers[0] = block.in[0].data();
            block.inPointers[1] = block.in[1].data();
            block.data.processContext = &host3->transport;
            tracks[t].processor->process(block.data);
        }
        host3->transport.projectTimeSamples += kAnalyseBlock;
    };
    AnalyseBuiltRun(d, tracks[0].editor, [&](int track, const char* key) { return tracks[track].State(key); }, play);
    for (AnalyseVst3Track& track : tracks) {
        track.view->removed();
        track.view->release();
        track.component->setActive(0);
        track.controller->terminate();
        track.controller->release();
        track.component->terminate();
        track.processor->release();
        track.component->release();
    }
    factory->release();
    exitModule();
    dlclose(module);
}

bool AnalyseDisplayOpens()
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    XCloseDisplay(display);
    return true;
}

TEST(AnalyseInHost, ClickedAnalyseShowsTheLogAndTheGraphsOnTheDisplay)
{
    if (!AnalyseDisplayOpens())
        GTEST_SKIP() << "no X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AnalyseRunAndExit(&RunAnalyseOnDisplay), testing::ExitedWithCode(0), "");
}

TEST(AnalyseInHost, TheBuiltVST2AndVST3LibrariesAnalyseAndShowTheSamePicture)
{
    if (!AnalyseDisplayOpens())
        GTEST_SKIP() << "no X display";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The linked-in run finds the buttons for the built library's run.
    const std::string clicks =
        (std::filesystem::temp_directory_path() / ("kestrune-analyse-" + std::to_string(getpid()) + ".txt")).string();
    if (std::getenv("KESTRUNE_ANALYSE_CLICKS") == nullptr)
        setenv("KESTRUNE_ANALYSE_CLICKS", clicks.c_str(), 1);
    EXPECT_EXIT(AnalyseRunAndExit(&RunAnalyseOnDisplay), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(AnalyseRunAndExit(&RunAnalyseInTheBuiltLibrary), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(AnalyseRunAndExit(&RunAnalyseInTheBuiltBundle), testing::ExitedWithCode(0), "");
    std::error_code ignored;
    std::filesystem::remove(std::getenv("KESTRUNE_ANALYSE_CLICKS"), ignored);
}

TEST(AnalyseInHost, TheAnalysedStateRendersHeadless)
{
    if (!AnalyseDisplayOpens())
        GTEST_SKIP() << "no X display: the headless screen takes the display's size";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(AnalyseRunAndExit(&RenderAnalysedHeadless), testing::ExitedWithCode(0), "");
}

}  // namespace

