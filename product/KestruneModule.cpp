/*
 * Gives the library's module a fixed name instead of the library file's, set before any data path
 * is built from it. It then moves user data kept by earlier releases under other folder names into
 * the folder of that name. InstallKestruneModule makes this class the one the factory creates.
 */
#include "product/KestruneModule.h"

#include "core/MException.h"
#include "core/MPath.h"
#include "core/MStringList.h"
#include "io/MDataPaths.h"
#include "io/MFile.h"

namespace {

MModule* CreateKestruneModule()
{
    return new Module();
}

}  // namespace

void Module::Initialize()
{
    SetDocumentationFolderName(kDocumentationFolderName);
    MEntryPoint("Module::Initialize", [this] {
        // Named before any data path is built from the name.
        SetName(kName);
        // When no path was set, the library's own location is used.
        if (GetPath().IsEmpty())
            SetPath(GetLibraryLocation());
        const MString root = GetDataPath_GlobalRoots(kFolderUserData);
        MFile::MoveTreesInto(GetEarlierDataFolders(GetPath()), JoinPath(root, GetName()));
    });
    MWindowsModule::Initialize();
}

MStringList Module::GetEarlierDataFolders(const MString& libraryPath)
{
    const MString root = GetDataPath_GlobalRoots(kFolderUserData);
    MStringList folders;
    folders.Add(JoinPath(root, "libkestrune"));
    folders.Add(JoinPath(root, "Kestrune"));
    // Any other name could be one of the maker's shared folders ("Menu").
    const MString own = MFile::GetFileNameWithoutExtension(libraryPath);
    // A renamed copy whose lower-case name still holds the searched text is added; the two fixed
    // names and the target kName are not added again.
    if (own.ToLower().Find("kestrune") >= 0 && own != "libkestrune" && own != "Kestrune" && own != kName)
        folders.Add(JoinPath(root, own));
    return folders;
}

void InstallKestruneModule() noexcept
{
    MSetModuleFactory(&CreateKestruneModule);
}
