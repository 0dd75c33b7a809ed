#include "gui/lists/MBrowserPaths.h"

#include "core/MPath.h"

bool MPathBelowRoot(const MString& path, const MString& root, MString& relative)
{
    const MString full = ExpandHomePath(path);
    const MString base = ExpandHomePath(root);
    relative = MString();
    if (MString::CompareNoCase(full, base) == 0)
        return true;
    // The root "/" is the one root that ends with the separator.
    const int32_t prefix = base == MString("/") ? 1 : base.GetLength() + 1;
    if (full.GetLength() <= prefix || full[prefix - 1] != u'/')
        return false;
    if (MString::CompareNoCase(full.Mid(0, prefix - 1), base.Mid(0, prefix - 1)) != 0)
        return false;
    relative = full.Mid(prefix, full.GetLength() - prefix);
    return true;
}

bool MIsProtectedFolder(const MString& path)
{
    const MString full = ExpandHomePath(path);
    return full == MString("/") || full == ExpandHomePath(MString("~"));
}
