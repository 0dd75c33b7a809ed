// The settings record applied to and read back from a style: Load copies it
// onto the definition's root, where ComputeMetrics reads it.

#include "gui/styles/MBaseStyle.h"

#include "core/MException.h"
#include "io/MResources.h"
#include "io/MXMLItem.h"
#include "io/MXmlAttributeNames.h"

namespace {

// These keys must match the "MainColor"+index names that ComputeMetrics builds, and the array's
// size is tied to kMainColors.
const char* const kMainColorKeys[MStyleCounts::kMainColors] = {"MainColor0", "MainColor1", "MainColor2",
                                                               "MainColor3"};

// The attribute as a decimal integer; fallback when absent or empty.
int32_t SettingsInteger(const MXMLItem& item, const char* key, int32_t fallback)
{
    // As in the metrics readers, an empty value counts the same as a missing one.
    const MString text = item.GetAttribute(key, MString());
    return text.IsEmpty() ? fallback : int32_t(text.ToInteger());
}

double SettingsDouble(const MXMLItem& item, const char* key, double fallback)
{
    const MString text = item.GetAttribute(key, MString());
    return text.IsEmpty() ? fallback : text.ToDouble();
}

// The zoom text form: twelve digits after the point.
MString ZoomText(double zoom) { return MString::Format("%.12f", zoom); }

// Every attribute of the scheme onto the root, then its sub-items under it.
void MergeColorScheme(MXMLItem& root, const MXMLItem& scheme)
{
    // Attributes with the same name on the root are overwritten. Sub-items are appended as copies
    // and existing children are not removed.
    for (int32_t i = 0; i < scheme.GetAttributeCount(); ++i) {
        const MAttribute& attribute = *scheme.GetAttributes()[i];
        root.SetAttribute(attribute.name, attribute.value);
    }
    for (int32_t i = 0; i < scheme.GetSubItemCount(); ++i) {
        const MXMLItem& subItem = *scheme.GetSubItem(i);
        XMLNodeCopy(*root.AddSubItem(subItem.name), subItem);
    }
}

}  // namespace

namespace {
// This holds one default for the whole process. It is stored as a pointer only and is never freed
// here.
MStylePresetSource* gDefaultStylePresetSource = nullptr;
}  // namespace

void MBaseStyle::SetDefaultPresetSource(MStylePresetSource* source) noexcept
{
    gDefaultStylePresetSource = source;
}

MStylePresetSource* MBaseStyle::DefaultPresetSource() noexcept
{
    return gDefaultStylePresetSource;
}

// Walks the tree in document order and counts "preset" items below the tree, compared without
// regard to case. Index 1 returns the second preset found. A negative index, or one past the last
// preset, throws.
MXMLItem* MBaseStyle::FindColorScheme(const MXMLItem& tree, int32_t index)
{
    // Document order over the whole tree, without recursion.
    const MXMLItem* item = &tree;
    int32_t remaining = index;
    while (item) {
        if (item != &tree && MString::CompareNoCase(item->name, "preset") == 0 && remaining-- == 0)
            return const_cast<MXMLItem*>(item);
        if (item->GetSubItemCount() > 0) {
            item = item->GetSubItem(0);
            continue;
        }
        // The walk climbs until an ancestor has a next sibling. Stopping at tree keeps the walk
        // from leaving the subtree.
        while (item && item != &tree && !item->GetNextSibling())
            item = item->GetParent();
        item = (item && item != &tree) ? item->GetNextSibling() : nullptr;
    }
    MThrow("Preset hasn't been found.");
}

int32_t MBaseStyle::GetEditorMode(const MXMLItem& record)
{
    // When the attribute is absent, the mode is 2.
    return ReadEnumAttribute(record, "EditorMode", &StyleResourceGroup, 2);
}

void MBaseStyle::Load(MXMLItem& record)
{
    // Load only writes attributes onto the root; they take effect when ComputeMetrics runs next.
    MXMLItem& root = GetDefinition();
    root.SetAttribute("ResizeX", ZoomText(SettingsDouble(record, "ResizeX", 1.0)));
    root.SetAttribute("ResizeY", ZoomText(SettingsDouble(record, "ResizeY", 1.0)));
    fColorScheme = SettingsInteger(record, "ColorScheme", 0);
    // With SetDefaultColors nonzero, only the preset colours are merged, and InvertColors,
    // uppercase and main colours are not copied. Without ColorScheme, only the zoom changes.
    if (record.HasAttribute("SetDefaultColors") && SettingsInteger(record, "SetDefaultColors", 0) != 0) {
        if (!record.HasAttribute("ColorScheme"))
            return;
        MXMLItem presets;
        try {
            if (MStylePresetSource* source = GetPresetSource())
                source->LoadPresets("StyleSettings_" + record.GetAttribute("Style", MString()), presets,
                                    fColorScheme >= 0 ? fColorScheme + 1 : 0);
            // A scheme that cannot be found throws and is caught, so the definition keeps its
            // colours.
            MergeColorScheme(root, *FindColorScheme(presets, fColorScheme));
        } catch (const MException&) {
            // A scheme that is missing or cannot be merged leaves the definition's colours.
        }
        return;
    }
    root.SetAttribute("InvertColors", SettingsInteger(record, "InvertColors", 0));
    root.SetAttribute("EnableUpperCase", SettingsInteger(record, "EnableUpperCase", 1));
    // Only main colours present in the record are copied; the others keep the definition's values.
    for (const char* key : kMainColorKeys) {
        if (record.HasAttribute(key))
            root.SetAttribute(key, record.GetAttribute(key, MString()));
    }
}

void MBaseStyle::Save(MXMLItem& record)
{
    // This throws before the record is touched when no resources are loaded.
    GetResources();
    for (int32_t i = 0; i < MStyleCounts::kMainColors; ++i)
        record.SetAttribute(kMainColorKeys[i], MColor::ToHexText(fConfiguredMainColors[i]));
    record.SetAttribute("InvertColors", fInvertColors ? 1 : 0);
    record.SetAttribute("EnableUpperCase", fUpperCase ? 1 : 0);
    record.SetAttribute("ResizeX", ZoomText(fZoomX));
    record.SetAttribute("ResizeY", ZoomText(fZoomY));
    // Scheme 0 is omitted, and Load reads a missing ColorScheme as 0.
    if (fColorScheme != 0)
        record.SetAttribute("ColorScheme", fColorScheme);
}
