#pragma once
// Shared by the style fuzzers: a base style with fixed frames and the
// resources every definition needs (a font, the fourteen cursors).

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "graphics/MBitmap.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MStyleBlobWriter.h"
#include "io/MMemoryStream.h"
#include "values/MGUIEnumerations.h"

class MFuzzedStyle : public MBaseStyle {
public:
    int32_t GetCaptionHeight(int32_t, int32_t, bool) override { return 18; }
    MVector2DT<int> GetBorders(int32_t, int32_t) override { return {2, 2}; }
    bool PaintControlBackground(MControl*, MDrawer*) override { return false; }
};

// The font and cursors of a style file, added to the writer.
inline void AddFuzzStyleResources(MStyleBlobWriter& writer)
{
    static const std::string font = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    writer.AddResource("font", font.data(), int32_t(font.size()));
    for (int32_t i = 0; i < MStdCursor::GetCount(); ++i) {
        MBitmap picture({2, 2});
        picture.Fill(MColor(0, 0, 0, 255));
        writer.AddTGA(MString("cursor") + MStdCursor::GetName(i), picture);
    }
}

// The smallest definition the base style computes, with its resources.
inline void BuildFuzzStyleFile(MStyleBlobWriter& writer)
{
    AddFuzzStyleResources(writer);
    MXMLItem& root = writer.GetDefinition();
    root.AddSubItem("defaultcontrolsizes");
    root.AddSubItem("minimalcontrolsizes");
    MXMLItem& fonts = *root.AddSubItem("fonts");
    for (int32_t i = 0; i < MStdFont::GetCount(); ++i)
        fonts.AddSubItem(MStdFont::GetName(i))->SetAttribute("id", "font");
}

inline void LoadFuzzStyle(MBaseStyle& style, const MStyleBlobWriter& writer)
{
    MMemoryStream stream;
    writer.Write(stream);
    stream.Seek(0, MStream::kFromStart);
    style.LoadResources(stream);
}
