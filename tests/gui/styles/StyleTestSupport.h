#pragma once
// Styles under test: a base style with fixed frames, and the smallest style
// file a base style computes its metrics from (size items, fonts embedded
// from fonts-dejavu-core, the fourteen cursors), which a test extends.

#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MStyleBlobWriter.h"
#include "io/MMemoryStream.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace styles_test {

inline std::string StyleText(const MString& text)
{
    std::string out;
    for (int32_t i = 0; i < text.GetLength(); ++i)
        out += char(text.GetChar(i) & 0xFF);
    return out;
}

// The message of what the action throws; empty when it throws nothing.
inline std::string ThrownMessage(const std::function<void()>& action)
{
    try {
        action();
    } catch (const MException& error) {
        return StyleText(error.GetMessage());
    }
    return "";
}

// Borders (kind 0 and 1) and caption heights that a test sets.
class FlatStyle : public MBaseStyle {
public:
    int32_t captionHeight = 20;
    MVector2DT<int> borders[2] = {{2, 3}, {4, 5}};

    int32_t GetCaptionHeight(int32_t, int32_t, bool) override { return captionHeight; }
    MVector2DT<int> GetBorders(int32_t, int32_t kind) override { return borders[kind]; }
    bool PaintControlBackground(MControl*, MDrawer*) override { return false; }
};

inline const std::string& DejaVuSansBytes()
{
    static const std::string bytes = [] {
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }();
    return bytes;
}

// A style file a base style can compute; the definition is open to changes
// until Bytes.
struct StyleFile {
    MStyleBlobWriter writer;

    explicit StyleFile(bool withCursors = true)
    {
        MXMLItem& root = writer.GetDefinition();
        root.AddSubItem("defaultcontrolsizes");
        root.AddSubItem("minimalcontrolsizes");
        MXMLItem& fonts = *root.AddSubItem("fonts");
        for (int32_t i = 0; i < MStdFont::GetCount(); ++i) {
            MXMLItem& font = *fonts.AddSubItem(MStdFont::GetName(i));
            font.SetAttribute("id", "fontsans");
            font.SetAttribute("height", 11 + i);
        }
        writer.AddResource("fontsans", DejaVuSansBytes().data(), int32_t(DejaVuSansBytes().size()));
        for (int32_t i = 0; withCursors && i < MStdCursor::GetCount(); ++i) {
            MBitmap picture({2 + i, 3});
            picture.Fill(MColor(uint8_t(i), 0, 0, 255));
            MXMLItem& entry = writer.AddTGA(MString("cursor") + MStdCursor::GetName(i), picture);
            entry.SetAttribute("hotx", i);
        }
    }
    MXMLItem& Root() { return writer.GetDefinition(); }
    std::string Bytes() const
    {
        MMemoryStream stream;
        writer.Write(stream);
        return std::string(stream.GetBytes(), size_t(stream.GetSize()));
    }
    void LoadInto(MBaseStyle& style) const
    {
        const std::string bytes = Bytes();
        MMemoryStream stream;
        stream.Attach(bytes.data(), int32_t(bytes.size()));
        style.LoadResources(stream);
    }
};

}  // namespace styles_test
