#include "gui/MXmlAttributes.h"

#include "core/MException.h"
#include "core/MStringFormatter.h"
#include "core/MTranslate.h"

bool ReadCountAttribute(const MAttribute* attribute, const char* name, int32_t limit, int32_t& value)
{
    int32_t read = 0;
    if (!ReadIntAttribute(attribute, read))
        return false;
    if (read > limit)
        MThrowUntranslated(MStringFormatter::Format(MTranslateMessage("\"{0}\" is {1}, more than the limit of {2}."),
                                                    MString(name), read, limit));
    value = read;
    return true;
}
