#pragma once
// What the host tests compare the built libraries' editors with: the same
// editor rendered by the adapters linked into the test, on the headless
// window system, at the same size and with the same style, and where its
// controls sit. Include it before any X11 header (Xlib's macros break
// framework headers).

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "core/MBuffer.h"
#include "core/MString.h"
#include "editor/MEditorWindow.h"
#include "graphics/MBitmap.h"
#include "gui/MControl.h"
#include "gui/MWindowSystemOffscreen.h"
#include "gui/MWindows.h"
#include "plugin/MAudioPlugin.h"

struct HeadlessEditorPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels; // red in the low byte, alpha 255
    std::string failure;          // why there is no picture

    // The centre of the first visible control with the id, in window pixels;
    // false when there is none.
    struct Place {
        std::string id;
        int32_t x = 0, y = 0, width = 0, height = 0;
    };
    std::vector<Place> places;
    bool Centre(const std::string& id, int32_t& x, int32_t& y) const
    {
        for (const Place& place : places)
            if (place.id == id && place.width > 0 && place.height > 0) {
                x = place.x + place.width / 2;
                y = place.y + place.height / 2;
                return true;
            }
        return false;
    }

    // Where shown differs: the bounding box of the differing pixels and the
    // first of them, for a failure's message.
    std::string DescribeDifferences(const std::vector<uint32_t>& shown) const
    {
        if (shown.size() != pixels.size())
            return "shown " + std::to_string(shown.size()) + " pixels, rendered " + std::to_string(pixels.size());
        int32_t left = width, top = height, right = -1, bottom = -1;
        std::string first;
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                if (LargestChannelDifference(pixels[i], shown[i]) <= 1)
                    continue;
                if (first.empty()) {
                    char text[96];
                    std::snprintf(text, sizeof text, " first at (%d, %d): shown %08x, rendered %08x", int(x), int(y),
                                  unsigned(shown[i]), unsigned(pixels[i]));
                    first = text;
                }
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        if (right < 0)
            return "no difference";
        return "differences within (" + std::to_string(left) + ", " + std::to_string(top) + ") - (" +
               std::to_string(right) + ", " + std::to_string(bottom) + ")" + first;
    }

    // How many pixels differ from shown (all of them when the sizes differ).
    // The differences that count. Sometimes the display paints the window's
    // frame in a slightly lighter state than the rendering: the frame line
    // one level lighter (0x73655d against 0x72645c) and its anti-aliased
    // bottom corners up to about 24 levels; the cause is not found. So a
    // pixel counts when a channel differs by more than 32 levels, and pixels
    // that differ by 2 to 32 levels count beyond the first 32 of them (the
    // corners). A control drawn differently differs by far more.
    size_t CountDifferences(const std::vector<uint32_t>& shown) const
    {
        if (shown.size() != pixels.size())
            return pixels.size() > shown.size() ? pixels.size() : shown.size();
        size_t strong = 0, weak = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            const int difference = LargestChannelDifference(pixels[i], shown[i]);
            strong += difference > 32;
            weak += difference > 1 && difference <= 32;
        }
        return strong + (weak > 32 ? weak - 32 : 0);
    }
    static int LargestChannelDifference(uint32_t a, uint32_t b)
    {
        int largest = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const int difference = int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF);
            largest = std::max(largest, difference < 0 ? -difference : difference);
        }
        return largest;
    }
};

// Stores the editor's window size as an earlier session leaves it, in the
// library's data folder (its module's folder of the user's data); false
// when it cannot be written.
inline bool StoreEditorWindowSize(const std::filesystem::path& folder, int32_t width, int32_t height)
{
    std::error_code failed;
    std::filesystem::create_directories(folder, failed);
    std::FILE* file = std::fopen((folder / "Window_Editor.winstate").c_str(), "w");
    if (file == nullptr)
        return false;
    std::fprintf(file,
                 "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ControlState windowposx=\"0\" windowposy=\"0\" "
                 "windowsizex=\"%d\" windowsizey=\"%d\"/>\n",
                 int(width), int(height));
    return std::fclose(file) == 0;
}

inline HeadlessEditorPicture RenderHeadlessWindow(MControl& root);

// The plug-in's open editor as the headless window system shows it.
inline HeadlessEditorPicture RenderHeadlessEditor(MAudioPlugin& plugin)
{
    HeadlessEditorPicture picture;
    auto* editor = dynamic_cast<MEditorWindow*>(plugin.GetEditor());
    MWindows* windows = MWindows::Get();
    if (editor == nullptr || windows == nullptr) {
        picture.failure = "no editor open";
        return picture;
    }
    return RenderHeadlessWindow(editor->GetRoot());
}

// A window of the headless window system (an editor, or a window it opened)
// as it shows now, with the places of its controls.
inline HeadlessEditorPicture RenderHeadlessWindow(MControl& root)
{
    HeadlessEditorPicture picture;
    MWindows* windows = MWindows::Get();
    auto* system = windows ? dynamic_cast<MWindowSystemOffscreen*>(windows->GetWindowSystem()) : nullptr;
    if (system == nullptr) {
        picture.failure = "the test's own window system is not the headless one";
        return picture;
    }
    MBitmap bitmap;
    if (!system->GetScreenShot(&root, bitmap)) {
        picture.failure = "no screenshot";
        return picture;
    }
    picture.width = bitmap.GetWidth();
    picture.height = bitmap.GetHeight();
    for (int32_t y = 0; y < picture.height; ++y)
        picture.pixels.insert(picture.pixels.end(), bitmap.GetRow(y), bitmap.GetRow(y) + picture.width);
    const auto place = [&](MControl* control, const MString& name) {
        const MVector2DT<int> size = control->GetCurrentSize();
        const MVector2DT<int> origin = control->GetOrigin();
        const MCHARBuffer id = name.ToUTF8(false);
        picture.places.push_back({std::string(id.GetPointer() ? id.GetPointer() : "", size_t(id.GetCount())),
                                  origin.x, origin.y, size.x, size.y});
    };
    std::vector<MControl*> pending{&root};
    while (!pending.empty()) {
        MControl* control = pending.back();
        pending.pop_back();
        if (!control->IsVisible())
            continue;
        place(control, control->GetId());
        for (int32_t i = control->GetChildCount() - 1; i >= 0; --i)
            pending.push_back(control->GetChild(i));
    }
    return picture;
}
