#pragma once
// The presets button's menu: the presets at the top of the presets file,
// each shown by its owner's picture, then "Add", "Presets", "Edit" (when
// asked for) and "Close". The manager's members that build and run it are
// declared with the manager; these are the entries' ids and the way a menu
// is run.

#include <cstdint>
#include <functional>

class MBitmap;
class MContent;
class MControl;
class MMenu;

// Ids of the fixed entries; a preset's entry has its position (0, 1, ...).
inline constexpr int64_t kPresetCaptionMenuAdd = 100000;
inline constexpr int64_t kPresetCaptionMenuPresets = 100001;
inline constexpr int64_t kPresetCaptionMenuEdit = 100002;
// The menu lists at most this many presets.
inline constexpr int32_t kPresetCaptionMenuLimit = 100;

// Runs the menu and answers the id of the chosen entry, -1 for none.
using MPresetMenuChooser = std::function<int64_t(MMenu& menu)>;

// The menu shown modally at the button: the id chosen, -1 when closed.
int64_t ChoosePresetCaptionMenuItem(MControl* button, MMenu& menu);

// A picture of a preset as a menu row's content, which owns the bitmap.
void SetPresetPreviewBitmap(MContent& content, MBitmap* bitmap);
