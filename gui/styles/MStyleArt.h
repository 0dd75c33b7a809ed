#pragma once
// Our own style art, drawn by code: the 145 icons, the 5 message bitmaps, the
// 14 cursors and the element images of the two styles we ship, "Default"
// (shaded, rounded) and "Minimalistic" (flat shapes, no images). The build
// runs tools/stylegen, which writes them as style files with DejaVu Sans
// embedded; tests build them in memory the same way.

#include <cstdint>
#include <string>

#include "core/MString.h"

class MStyleBlobWriter;

namespace MStyleArt {

enum class Look { Default, Minimalistic };

// The style's name as its file is named.
const char* LookName(Look look);
// Fills the writer with the whole style; the fonts are the bytes of DejaVu
// Sans and DejaVu Sans Bold.
void BuildStyle(Look look, const std::string& regularFont, const std::string& boldFont, MStyleBlobWriter& writer);
// The "settings.xml" that chooses a style by screen size: Minimalistic for
// screens up to 1024 x 768, else Default.
MString ScreenSizeChoice();

}  // namespace MStyleArt
