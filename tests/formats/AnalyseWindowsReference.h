#pragma once
// What "Analyse" shows a user without playback, as the host tests compare
// it: the progress window and the information box rendered by the adapter
// linked into the test on the headless window system (on a screen of the
// display's size, over the reference editor), with the glyphs of their
// texts that fall outside the areas the texts are drawn into; and the check
// of the display while the built library's "Analyse" runs. Include it
// before any X11 header (Xlib's macros break framework headers); the check
// comes with AnalyseOnDisplay.h.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "graphics/MBitmap.h"
#include "gui/MContentDrawing.h"
#include "gui/MMessageBoxes.h"
#include "gui/MMessageDialogWindow.h"
#include "gui/MStyle.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "gui/controls/MStatic.h"
#include "gui/dialogs/MProgressWindow.h"
#include "product/MTrackAlignmentUI.h"
#include "tests/formats/HeadlessEditorReference.h"
#include "tests/gui/ModalScript.h"
#include "tests/support/PngInMemory.h"
#include "tests/support/gui/TextFitDrawer.h"
#include "values/MGUIEnumerations.h"

struct AnalyseWindowsPictures {
    HeadlessEditorPicture progress;
    HeadlessEditorPicture box;
    int32_t boxGlyphsInside = 0;
    int32_t boxGlyphsOutside = 0;
    int32_t progressGlyphsOutside = 0;
};

// The glyphs of the static's text inside and outside its text area.
inline std::pair<int32_t, int32_t> AnalyseTextGlyphs(MStatic& text)
{
    MBitmap picture(text.GetCurrentSize());
    gui_test::TextFitDrawer drawer(&text, text.GetStyle());
    drawer.SetTarget(&picture);
    DrawContent(text.GetContent(), drawer, text.GetClientMargins());
    return {drawer.glyphsInside, drawer.glyphsOutside};
}

// Gives the headless screen the display's size and loads the style for it
// (the style set picks its style by the screen); before an editor opens.
inline bool SetHeadlessScreen(int width, int height)
{
    MWindows* windows = MWindows::Get();
    auto* system = windows ? dynamic_cast<MWindowSystemOffscreen*>(windows->GetWindowSystem()) : nullptr;
    if (system == nullptr)
        return false;
    const OffscreenRect whole{0, 0, width - 1, height - 1};
    system->GetDisplay().SetScreens({OffscreenScreen{whole, whole}});
    windows->LoadStyle(nullptr);
    return true;
}

// The progress window as it first shows over the editor's root, then the
// information box "Analyse" ends with.
inline AnalyseWindowsPictures RenderAnalyseWindows(MControl& root)
{
    AnalyseWindowsPictures rendered;
    MString caption;
    {
        MProgressWindow progress(MContent::FromText(kAnalysingMessage), &root, false, 1, caption, 0.0, 40.0, 0.0);
        progress.ShowPopup();
        rendered.progress = RenderHeadlessWindow(progress);
        for (MStatic* text : {progress.GetStageInfo(0), progress.GetStatisticsText()})
            rendered.progressGlyphsOutside += AnalyseTextGlyphs(*text).second;
    }
    gui_test::DuringModalRun script([&] {
        const MPointerList<MControl>& windows = MWindows::Get()->GetWindows();
        auto* box = dynamic_cast<MMessageDialogWindow*>(windows[windows.GetCount() - 1]);
        if (box == nullptr)
            return;
        rendered.box = RenderHeadlessWindow(*box);
        std::tie(rendered.boxGlyphsInside, rendered.boxGlyphsOutside) =
            AnalyseTextGlyphs(*static_cast<MStatic*>(box->GetInfo()));
        box->Close(MModalValue::Ok);
    });
    ShowInformationMessage(MContent::FromText(kAnalysisNotDoneMessage), &root);
    return rendered;
}

// The pixels of the place with the id that differ between the rendering and
// what the display shows (of one size); -1 when there is no such place.
inline long AnalyseDifferencesAt(const HeadlessEditorPicture& rendered, const std::vector<uint32_t>& shown,
                                 const char* id)
{
    for (const HeadlessEditorPicture::Place& place : rendered.places) {
        if (place.id != id || place.width <= 0 || place.height <= 0)
            continue;
        if (shown.size() != rendered.pixels.size())
            return long(place.width) * place.height;
        long differing = 0;
        for (int32_t y = place.y; y < place.y + place.height; ++y)
            for (int32_t x = place.x; x < place.x + place.width; ++x) {
                const size_t i = size_t(y) * size_t(rendered.width) + size_t(x);
                differing += HeadlessEditorPicture::LargestChannelDifference(rendered.pixels[i], shown[i]) > 32;
            }
        return differing;
    }
    return -1;
}

// Keeps what the display showed for a look at it, in the folder that
// KESTRUNE_SCREENSHOTS names (nothing without it).
inline void KeepAnalyseScreenshot(const std::vector<uint32_t>& pixels, int width, int height, const std::string& name)
{
    const char* folder = std::getenv("KESTRUNE_SCREENSHOTS");
    if (folder == nullptr || pixels.empty() || pixels.size() != size_t(width) * size_t(height))
        return;
    MBitmap bitmap({width, height});
    for (int y = 0; y < height; ++y)
        std::copy_n(pixels.data() + size_t(y) * size_t(width), size_t(width), bitmap.GetRow(y));
    test_png::WriteFileBytes(std::string(folder) + "/" + name + ".png", test_png::EncodePNG(bitmap));
}
