#include "gui/controls/MParameterPath.h"

#include "core/MPath.h"
#include "gui/controls/MEdit.h"

MString GetParameterPath(const MString& baseFolder, MEdit& edit)
{
    const MString text = edit.GetText();
    // A path outside the base comes back from SetParameterPath unchanged;
    // joining it to the base would name another file.
    if (!text.IsEmpty() && (text[0] == u'/' || text[0] == u'\\'))
        return text;
    return JoinPath(baseFolder, text);
}

void SetParameterPath(const MString& baseFolder, MEdit& edit, const MString& path)
{
    edit.SetText(MFile::MakeRelativePath(path, baseFolder));
}
