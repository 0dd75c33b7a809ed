#pragma once
// Styles under test: a base style with fixed frames, and the smallest style
// file a base style computes its metrics from (size items, fonts embedded
// from fonts-dejavu-core, the fourteen cursors), which a test extends.

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "core/MException.h"
#include "graphics/MBitmap.h"
#include "gui/styles/MBaseStyle.h"
#include "gui/styles/MStyleArt.h"
#include "gui/styles/MStyleBlobWriter.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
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

// A whole file in one read.
inline std::string StyleFileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::string bytes(size_t(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(bytes.data(), std::streamsize(bytes.size()));
    return bytes;
}

inline const std::string& DejaVuSansBytes()
{
    static const std::string bytes = StyleFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return bytes;
}

// A style file a base style can compute; the definition is open to changes
// until Bytes.
struct StyleFile {
    MStyleBlobWriter writer;

    explicit StyleFile(bool withCursors = true, bool withFont = true)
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
        if (withFont)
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

// The items a textured definition requires, on top of the base style's.
inline void AddTexturedRequirements(MXMLItem& root)
{
    for (const char* name : {"window", "panel", "control", "edit", "menu"})
        for (const char* caption : {"smallcaption", "normalcaption", "largecaption"})
            root.GetOrCreateSubItem(name)->GetOrCreateSubItem(caption)->SetAttribute("captionheight", 16);
    for (const char* name : {"hscrollbar", "vscrollbar"})
        root.GetOrCreateSubItem(name)->SetAttribute("arrowsize", 12);
    MXMLItem& checks = *root.GetOrCreateSubItem("controlcheckbox");
    for (const char* icon : {"iconon", "iconoff", "icongrayed"})
        checks.SetAttribute(icon, icon);
}

// Loads the file with the textured requirements and computes the style.
template <class Style>
void ComputeTextured(Style& style, StyleFile& file)
{
    AddTexturedRequirements(file.Root());
    file.LoadInto(style);
    style.ComputeMetrics(nullptr);
}

inline const std::string& DejaVuBoldBytes()
{
    static const std::string bytes = StyleFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
    return bytes;
}

// One of our shipped styles as a style file, drawn once per process.
inline const std::string& ShippedStyleBytes(MStyleArt::Look look)
{
    static std::string drawn[2];
    std::string& bytes = drawn[look == MStyleArt::Look::Default ? 0 : 1];
    if (bytes.empty()) {
        MStyleBlobWriter writer;
        MStyleArt::BuildStyle(look, DejaVuSansBytes(), DejaVuBoldBytes(), writer);
        MMemoryStream stream;
        writer.Write(stream);
        bytes.assign(stream.GetBytes(), size_t(stream.GetSize()));
    }
    return bytes;
}

template <class Style>
void LoadShipped(Style& style, const std::string& bytes)
{
    MMemoryStream stream;
    stream.Attach(bytes.data(), int32_t(bytes.size()));
    style.LoadResources(stream);
    style.ComputeMetrics(nullptr);
}

// Colour schemes a test writes into the tree for every list asked for; the
// last list name asked is kept.
class SchemeSource : public MStylePresetSource {
public:
    explicit SchemeSource(std::function<void(MXMLItem& tree)> fill) : fFill(std::move(fill)) {}
    MString lastList;
    int32_t lastMaximum = -1;
    void LoadPresets(const MString& listName, MXMLItem& tree, int32_t maximum) override
    {
        lastList = listName;
        lastMaximum = maximum;
        fFill(tree);
    }

private:
    std::function<void(MXMLItem& tree)> fFill;
};

// Makes the process's module with the writer's blob as its embedded
// resources (kept until the next call); ReleaseModuleInstance ends it.
inline void StartModuleWith(const MStyleBlobWriter& program)
{
    MMemoryStream stream;
    program.Write(stream);
    static std::string blob;
    blob.assign(stream.GetBytes(), size_t(stream.GetSize()));
    MRegisterEmbeddedResources(blob.data(), int32_t(blob.size()));
    EnsureModuleInstance();
}

}  // namespace styles_test
