#pragma once
// The colour presets of GUI styles: the four main colours, inversion and
// upper case of one style, kept per style in "StyleSettings_<style>"
// presets files. The configuration window shows the manager's presets bar,
// the wizard and a style's default colours read the top-level presets.

#include "gui/styles/MBaseStyle.h"
#include "presets/MPresetManagerT.h"

#include <memory>

class MBitmap;

// The settings side: what a style preset holds and how it reaches the style.
class MBaseStylePresetManagerBase {
public:
    // The six attributes: "MainColor0" to "MainColor3" from the configured
    // colours, "InvertColors" and "EnableUpperCase" as 0 or 1.
    bool StorePreset(MXMLItem& preset) const;
    // Colours absent keep the configured ones, inversion absent is off,
    // upper case absent is on; the colours read become the colours in use
    // as well. Nothing else of the style changes.
    bool LoadPreset(const MXMLItem& settings);
    // A strip of four cells in the preset's colours, cells scaled by the style.
    std::unique_ptr<MBitmap> MakePresetContent(const MXMLItem& settings) const;

    MBaseStyle* style = nullptr;
    int32_t cellWidth = 24;
    int32_t cellHeight = 24;
};

class MBaseStylePresetManager;

template <>
struct MPresetOwnerTraits<MBaseStylePresetManagerBase> {
    static bool SavePreset(MBaseStylePresetManagerBase& settings, MXMLItem& preset, int32_t, MControl*, bool)
    {
        return settings.StorePreset(preset);
    }
    static bool LoadPreset(MBaseStylePresetManagerBase& settings, MXMLItem& values, MControl*)
    {
        return settings.LoadPreset(values);
    }
    // The strip of the preset's colours: the preset window's rows and the
    // caption menu show it, so nameless presets have rows too.
    static bool GetPresetPreview(MBaseStylePresetManagerBase& settings, MXMLItem& values, MContent& content, MControl*)
    {
        SetPresetPreviewBitmap(content, settings.MakePresetContent(values).release());
        return true;
    }
};

class MBaseStylePresetManager : public MPresetManagerT<MBaseStylePresetManagerBase>,
                                public MBaseStylePresetManagerBase {
public:
    // Named "StyleSettings" until a style is selected.
    MBaseStylePresetManager();

    // The presets of the style named: "StyleSettings_" and the name. Another
    // name (case ignored) forgets the current preset and the document.
    void SetStyle(const MString& styleName);
    // At most maximum top-level presets ("preset" children of the root, in
    // document order, folders skipped), each decoded to its settings.
    void CollectTopLevelPresets(MXMLItem& target, int32_t maximum);
};

// A style's top-level presets through a temporary manager of its file
// (default colours of a style's settings load, the wizard's schemes).
class MStylePresetFiles : public MStylePresetSource {
public:
    void LoadPresets(const MString& listName, MXMLItem& tree, int32_t maximum) override;
};

// Styles without a source of their own read their schemes from the presets
// files, and every configuration window made afterwards shows a presets bar.
void InstallStylePresets();
