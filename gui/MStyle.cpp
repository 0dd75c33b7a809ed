/*
 * Gives the styles folder: the override when set, else "MStyles" under the shared data folder.
 */
#include "gui/MStyle.h"

#include "io/MModule.h"

MString MStyle::GetStylesFolder()
{
    if (!fStylesFolderOverride.IsEmpty())
        return fStylesFolderOverride;
    return MModule::GetDataPath_GlobalRoots(MModule::kFolderGlobalData) + "MStyles";
}
