/*
 * Installs the drawing layer's PNG loader as the file layer's directory icon reader on the first
 * call, then fetches a folder's icon.
 */
#include "gui/lists/MDirectoryIcons.h"

#include <mutex>

#include "graphics/MImageFiles.h"
#include "io/MFile.h"

namespace {

// Only adapts the argument order of LoadPNG to the loader signature MFile expects.
void LoadDirectoryIconPNG(MStream& stream, MBitmap& bitmap)
{
    LoadPNG(bitmap, stream);
}

}  // namespace

void MGetDirectoryIcon(const MString& path, MBitmap& icon)
{
    // call_once installs the loader exactly once, even when several threads ask for icons at the
    // same time.
    static std::once_flag installed;
    std::call_once(installed, [] { MFile::SetDirectoryIconLoader(LoadDirectoryIconPNG); });
    MFile::GetDirectoryIcon(path, icon);
}
