#pragma once
// The two style settings files of a test's home, where a library of the
// maker reads and writes them: the shared one in the user's data folder and
// the product's own in its module's folder there. A home without either is
// a first start, whose first editor runs the style wizard; a test of
// something else writes the settings an earlier start left (the shared
// file, as any of the maker's plug-ins writes it) before its first editor.
// That record names nothing, so the look is the one a start without
// settings has (the style the screen's size chooses, zoom 1, "Buttons").

#include <filesystem>
#include <fstream>
#include <string>

#include "core/MString.h"
#include "io/MModule.h"
#include "tests/support/Utf8Text.h"

namespace gui_test {

inline std::filesystem::path SharedStyleSettingsPath()
{
    return std::filesystem::path(ToUTF8(MModule::GetDataPath_GlobalRoots(MModule::kFolderUserData))) /
           "StyleSettings.cfg";
}

// The product's own file: its module's folder is named for the module.
inline std::filesystem::path ProductStyleSettingsPath(const char* moduleName)
{
    return SharedStyleSettingsPath().parent_path() / moduleName / "StyleSettings.cfg";
}

// A style settings record that chooses the style (null: none, so the
// screen's size chooses).
inline std::string StyleSettingsChoosing(const char* style)
{
    return style ? "<StyleConfiguration Style=\"" + std::string(style) + "\"/>\n" : "<StyleConfiguration/>\n";
}

inline void WriteEarlierStyleSettings()
{
    const std::filesystem::path path = SharedStyleSettingsPath();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << StyleSettingsChoosing(nullptr);
}

// The same as a member, after the one that makes the home.
struct EarlierStyleSettings {
    EarlierStyleSettings() { WriteEarlierStyleSettings(); }
};

}  // namespace gui_test
