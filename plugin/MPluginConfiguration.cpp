#include "plugin/MAudioEffectPluginToAudioPluginAdapter.h"

#include <algorithm>
#include <functional>

#include "core/MException.h"
#include "core/MStringScanner.h"
#include "io/MConfigurationFile.h"
#include "io/MFileLock.h"
#include "io/MMemoryStream.h"
#include "io/MModule.h"
#include "io/MXMLItem.h"
#include "io/MZLibStream.h"
#include "plugin/MPluginUserInterface.h"

namespace {

// A file the reader refuses is kept aside and reads as an empty
// configuration, as a missing one does; the root is named either way.
void ReadConfiguration(const MString& path, MXMLItem& item)
{
    ReadConfigurationFile(path, item);
    item.name = "Configuration";
}

// A change read, made and written under the file's lock, so that other
// instances and processes changing the file meanwhile keep their changes. A
// file that exists but does not open is refused, so that writing the change
// back never replaces it with an empty configuration (and its default
// settings survive).
void ChangeConfiguration(const MString& path, const std::function<void(MXMLItem&)>& change)
{
    ChangeConfigurationFile(path, "Configuration", change);
}

void WriteConfiguration(const MString& path, MXMLItem& item)
{
    MFileLock lock(path);
    item.name = "Configuration";
    SaveConfigurationFile(path, item);
}

bool ReadSwitch(const char* name, bool absent)
{
    MXMLItem item;
    ReadConfiguration(MAudioEffectPluginToAudioPluginAdapter::GetConfigurationPath(), item);
    const MAttribute* attribute = item.FindAttribute(name);
    return attribute ? static_cast<uint8_t>(attribute->value.ToInteger()) != 0 : absent;
}

}  // namespace

MString MAudioEffectPluginToAudioPluginAdapter::GetGlobalConfigurationPath()
{
    return MModule::GetDataPath_File_User(MGetModule(), "GlobalConfiguration.xml", true);
}

MString MAudioEffectPluginToAudioPluginAdapter::GetConfigurationPath()
{
    return MModule::GetDataPath_File_User(MGetModule(), "MPluginConfiguration.xml", false);
}

void MAudioEffectPluginToAudioPluginAdapter::LoadGlobalConfiguration(MXMLItem& item)
{
    ReadConfiguration(GetGlobalConfigurationPath(), item);
}

void MAudioEffectPluginToAudioPluginAdapter::SaveGlobalConfiguration(MXMLItem& item)
{
    WriteConfiguration(GetGlobalConfigurationPath(), item);
}

void MAudioEffectPluginToAudioPluginAdapter::LoadConfiguration(MXMLItem& item)
{
    ReadConfiguration(GetConfigurationPath(), item);
}

void MAudioEffectPluginToAudioPluginAdapter::SaveConfiguration(MXMLItem& item)
{
    WriteConfiguration(GetConfigurationPath(), item);
}

void MAudioEffectPluginToAudioPluginAdapter::WriteConfigurationSwitch(const char* name, int32_t value)
{
    ChangeConfiguration(GetConfigurationPath(), [&](MXMLItem& item) { item.SetAttribute(name, value); });
}

bool MAudioEffectPluginToAudioPluginAdapter::GetSurroundMode()
{
    return ReadSwitch("Surround", false);
}

void MAudioEffectPluginToAudioPluginAdapter::SetSurroundMode(bool on)
{
    WriteConfigurationSwitch("Surround", on ? 1 : 0);
}

bool MAudioEffectPluginToAudioPluginAdapter::IsConfirmationEnabled()
{
    return ReadSwitch("ConfirmationEnabled", true);
}

void MAudioEffectPluginToAudioPluginAdapter::SetConfirmationEnabled(bool on)
{
    WriteConfigurationSwitch("ConfirmationEnabled", on ? 1 : 0);
}

bool& MAudioEffectPluginToAudioPluginAdapter::TabletMode()
{
    static bool tablet = false;
    return tablet;
}

void MAudioEffectPluginToAudioPluginAdapter::GetEditorMode()
{
    MEntryPoint("MAudioPlugin::GetEditorMode", [] {
        MXMLItem item;
        LoadConfiguration(item);
        if (const MAttribute* attribute = item.FindAttribute("TabletMode"))
            TabletMode() = static_cast<uint8_t>(attribute->value.ToInteger()) != 0;
    });
}

void MAudioEffectPluginToAudioPluginAdapter::SetEditorMode()
{
    WriteConfigurationSwitch("TabletMode", TabletMode() ? 1 : 0);
}

bool MAudioEffectPluginToAudioPluginAdapter::LoadDefaultSettings()
{
    return MEntryPoint<bool>(
        "MAudioPlugin::LoadDefaultSettings",
        [&] {
            MXMLItem configuration;
            LoadGlobalConfiguration(configuration);
            const MXMLItem* stored = configuration.FindFirstSubItem("DefaultSettings");
            if (!stored)
                return false;
            // Unpacked against the bound of compressed data: text that
            // unpacks past it is refused before it takes the memory.
            MMemoryStream stream;
            stored->ReadBinaryText(stream, true);
            MXMLItem settings;
            if (!settings.Load(stream))
                return false;
            XMLStoreContext context{0, &settings};
            Store(context);
            return true;
        },
        false);
}

void MAudioEffectPluginToAudioPluginAdapter::SetDefaultSettingsToCurrent()
{
    MXMLItem settings;
    settings.name = "Settings";
    XMLStoreContext context{1, &settings};
    Store(context);
    // No longer than LoadDefaultSettings unpacks: the user hears of it now,
    // not from a new instance that silently starts without them.
    MMemoryStream text;
    settings.Write(text, true, "utf-8", MZLibStream::kMaximumInflatedXML);
    ChangeConfiguration(GetGlobalConfigurationPath(), [&](MXMLItem& configuration) {
        configuration.GetOrCreateSubItem("DefaultSettings")->WriteBinaryText(text, true);
    });
}

namespace {

MString DefaultSizeName(const MString& productName)
{
    MString name = productName;
    name.RemoveBlanks();
    return name + "DefaultSize";
}

}  // namespace

MEditorSize MAudioEffectPluginToAudioPluginAdapter::GetDefaultEditorSize()
{
    MXMLItem configuration;
    LoadGlobalConfiguration(configuration);
    MEditorSize size;
    if (const MAttribute* attribute = configuration.FindAttribute(DefaultSizeName(fProductName))) {
        const auto pair = ScanIntPair(attribute->value);
        size.width = pair.first;
        size.height = pair.second;
        // A size stored on a wider screen still opens inside this one.
        const int32_t screen = MGetPluginUserInterface().GetScreenWidth();
        if (screen > 0)
            size.width = std::min(size.width, screen - 32);
    }
    return size;
}

void MAudioEffectPluginToAudioPluginAdapter::SetDefaultEditorSizeToCurrent()
{
    if (MAudioPluginEditor* editor = GetEditor())
        SetDefaultEditorSize(editor->GetNormalSize());
}

void MAudioEffectPluginToAudioPluginAdapter::SetDefaultEditorSize(const MEditorSize& size)
{
    ChangeConfiguration(GetGlobalConfigurationPath(), [&](MXMLItem& configuration) {
        configuration.SetAttribute(DefaultSizeName(fProductName),
                                   MString::FromInteger(size.width) + "," + MString::FromInteger(size.height));
    });
}

void MAudioEffectPluginToAudioPluginAdapter::ResetDefaultEditorSize()
{
    ChangeConfiguration(GetGlobalConfigurationPath(),
                        [&](MXMLItem& configuration) { configuration.RemoveAttribute(DefaultSizeName(fProductName)); });
}
