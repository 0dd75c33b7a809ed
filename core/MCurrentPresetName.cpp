/*
 * Splits a preset path on single '~' and takes its last part as the implied preset name.
 */
#include "core/MCurrentPresetName.h"

MArray<MString> SplitPresetPath(const MString& path)
{
    MArray<MString> parts;
    MString part;
    for (int32_t i = 0; i < path.GetLength(); ++i) {
        const char16_t unit = path[i];
        if (unit != u'~') {
            part += unit;
        } else if (i + 1 < path.GetLength() && path[i + 1] == u'~') {
            part += unit;
            ++i;
        } else {
            parts.Add(part);
            part.Clear();
        }
    }
    // The final part is always added, so an empty path gives one empty part and the name lookup
    // always has a last part.
    parts.Add(part);
    return parts;
}

MString CurrentPresetNameFromID(const MString& id)
{
    const MArray<MString> parts = SplitPresetPath(id);
    return parts[parts.GetCount() - 1];
}
