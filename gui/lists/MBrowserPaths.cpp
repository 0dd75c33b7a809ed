#include "gui/lists/MBrowserPaths.h"

#include "core/MPath.h"
#include "io/MFile.h"
#include "io/MModule.h"

#include <vector>

bool MPathBelowRoot(const MString& path, const MString& root, MString& relative)
{
    const MString full = ExpandHomePath(path);
    const MString base = ExpandHomePath(root);
    relative = MString();
    if (MFile::SamePathText(full, base))
        return true;
    // The root "/" is the one root that ends with the separator.
    const int32_t prefix = base == MString("/") ? 1 : base.GetLength() + 1;
    if (full.GetLength() <= prefix || full[prefix - 1] != u'/')
        return false;
    if (!MFile::SamePathText(full.Mid(0, prefix - 1), base.Mid(0, prefix - 1)))
        return false;
    relative = full.Mid(prefix, full.GetLength() - prefix);
    return true;
}

bool MIsProtectedFolder(const MString& path)
{
    MString below;
    if (MPathBelowRoot(MString("/"), path, below) && below.IsEmpty())
        return true;
    // A folder is kept when a special folder is it or lies below it: by the
    // text for folders not made yet, and by identity for every other
    // spelling (a home reached through a link, "//" or "/./").
    if (MFile::IsSameOrHolds(path, MString("/")))
        return true;
    for (int32_t index = 0; index < MModule::kFolderCount; ++index) {
        const MString special = MModule::GetSpecialFolderPath(index);
        if (MPathBelowRoot(special, path, below) || MFile::IsSameOrHolds(path, special))
            return true;
    }
    return false;
}

void MDeleteUnprotectedFolder(const MString& path)
{
    std::vector<MFile::ObjectIdentity> protectedFolders;
    MFile::ObjectIdentity identity;
    if (MFile::GetObjectIdentity(MString("/"), identity.device, identity.inode))
        protectedFolders.push_back(identity);
    for (int32_t index = 0; index < MModule::kFolderCount; ++index)
        if (MFile::GetObjectIdentity(MModule::GetSpecialFolderPath(index), identity.device, identity.inode))
            protectedFolders.push_back(identity);
    MFile::DeleteDirectory(path, protectedFolders);
}
