/*
 * Keeps the colour schemes of styles as presets. MBaseStylePresetManagerBase writes and reads the
 * bound style's four main colours and its invert and upper-case flags, and draws a swatch for a
 * preset. The manager's file name is "StyleSettings", or "StyleSettings_" plus a style name.
 * MStylePresetFiles uses a temporary manager to copy a list's top-level schemes into a tree.
 * InstallStylePresets registers that reader as the default preset source and gives each style
 * configuration window a presets button that reapplies the colours.
 */
#include "presets/instances/MStylePresets.h"

#include "graphics/MBitmap.h"
#include "graphics/MColor.h"
#include "gui/styles/MStyleConfiguration.h"
#include "gui/styles/MStyleWizard.h"
#include "io/MXMLItem.h"


namespace {

const char* const kStylePresetColorKeys[4] = {"MainColor0", "MainColor1", "MainColor2", "MainColor3"};

// What the manager keeps beside the settings of a preset.
const char* const kStylePresetOwnKeys[] = {"name", "info", "Favourite", "compressed"};

}  // namespace

bool MBaseStylePresetManagerBase::StorePreset(MXMLItem& preset) const
{
    for (int32_t i = 0; i < 4; ++i)
        preset.SetAttribute(kStylePresetColorKeys[i], MColor::ToHexText(style->GetConfiguredMainColor(i)));
    preset.SetAttribute("InvertColors", style->IsInverted() ? 1 : 0);
    preset.SetAttribute("EnableUpperCase", style->IsUpperCase() ? 1 : 0);
    return true;
}

bool MBaseStylePresetManagerBase::LoadPreset(const MXMLItem& settings)
{
    for (int32_t i = 0; i < 4; ++i) {
        // A missing colour attribute defaults to the current configured colour, so that colour is
        // kept.
        const MString text =
            settings.GetAttribute(kStylePresetColorKeys[i], MColor::ToHexText(style->GetConfiguredMainColor(i)));
        MColor color;
        MColor::FromHexText(color, text);
        // Both the configured colour and the active main colour take the loaded value.
        style->ConfiguredMainColorRef(i) = color;
        style->SetMainColor(i, color);
    }
    // Only the lowest byte counts, as for every stored bool.
    const MAttribute* invert = settings.FindAttribute("InvertColors");
    // A missing InvertColors means not inverted, and a missing EnableUpperCase means upper case is
    // on. A stored 256 casts to 0 and so reads as off.
    style->SetInverted(invert && static_cast<uint8_t>(invert->value.ToInteger()) != 0);
    const MAttribute* upperCase = settings.FindAttribute("EnableUpperCase");
    style->SetUpperCase(!upperCase || static_cast<uint8_t>(upperCase->value.ToInteger()) != 0);
    return true;
}

std::unique_ptr<MBitmap> MBaseStylePresetManagerBase::MakePresetContent(const MXMLItem& settings) const
{
    // Without a style, the cell size is used unscaled.
    const int32_t width = style ? style->ScaleX(cellWidth) : cellWidth;
    const int32_t height = style ? style->ScaleY(cellHeight) : cellHeight;
    return MStyleWizard::MakeSchemeSwatch(settings, width, height);
}

MBaseStylePresetManager::MBaseStylePresetManager()
{
    Initialize(this, "StyleSettings", nullptr);
}

void MBaseStylePresetManager::SetStyle(const MString& styleName)
{
    Initialize(this, "StyleSettings_" + styleName, nullptr);
}

void MBaseStylePresetManager::CollectTopLevelPresets(MXMLItem& target, int32_t maximum)
{
    MXMLItem& root = GetPresets();
    int32_t taken = 0;
    // Only preset elements at the root's top level are taken, in order, until maximum is reached.
    // Folders and nested presets are skipped, and a maximum of 0 or less takes none.
    for (int32_t i = 0; i < root.GetSubItemCount() && taken < maximum; ++i) {
        const MXMLItem& preset = *root.GetSubItem(i);
        if (!IsPresetElement(preset))
            continue;
        MXMLItem* scheme = target.AddSubItem("preset");
        // The count goes up before decoding, so a scheme that fails to decode still uses one of
        // the maximum slots.
        ++taken;
        try {
            DecodePresetSettings(preset, *scheme);
        } catch (const MException&) {
            // A scheme that does not decode keeps its place, without colours.
            scheme->Clear();
        }
        // Whatever decoding left is renamed to "preset", and the manager's own keys are removed,
        // so only the scheme's settings remain.
        scheme->name = "preset";
        for (const char* key : kStylePresetOwnKeys)
            scheme->RemoveAttribute(key);
    }
}

void MStylePresetFiles::LoadPresets(const MString& listName, MXMLItem& tree, int32_t maximum)
{
    // The manager is local and dropped on return; Initialize replaces its default name with
    // listName before the file is read.
    MBaseStylePresetManager manager;
    manager.Initialize(&manager, listName, nullptr);
    manager.LoadPresets(false, nullptr);
    manager.CollectTopLevelPresets(tree, maximum);
}

namespace {

// The configuration window's bar: applied presets reach the style's
// resources, metrics and windows as the colour buttons' changes do.
class MStyleConfigurationPresetBar final : public MStyleSchemePresets, public MEventTarget {
public:
    MStyleConfigurationPresetBar(MBaseStyleConfiguration& window, MControl* panel) : fWindow(window)
    {
        // The style must be set before any preset is stored or loaded, since both use it without a
        // check.
        fManager.style = window.GetStyle();
        fManager.GetChangeEvent().AddHandler(this, &MStyleConfigurationPresetBar::OnColorsChanged);
        fManager.CreatePresetsButton(panel, 1, false);
    }
    // Switching style re-initializes the manager under that style's own name.
    void SelectStyle(const MString& styleName) override { fManager.SetStyle(styleName); }

private:
    void OnColorsChanged(MOnNotifyParams*) { fWindow.ApplyColors(); }

    MBaseStyleConfiguration& fWindow;
    MBaseStylePresetManager fManager;
};

std::unique_ptr<MStyleSchemePresets> MakeStyleConfigurationPresetBar(MBaseStyleConfiguration& window, MControl* panel)
{
    return std::make_unique<MStyleConfigurationPresetBar>(window, panel);
}

// A namespace-scope object, so the pointer given to SetDefaultPresetSource stays valid for the
// life of the process.
MStylePresetFiles gStylePresetFiles;

}  // namespace

void InstallStylePresets()
{
    MBaseStyle::SetDefaultPresetSource(&gStylePresetFiles);
    MInstallStyleSchemeButtons(&MakeStyleConfigurationPresetBar);
}
