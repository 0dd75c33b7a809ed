/*
 * Builds a value control whose kind comes from the process-wide editor mode instead of from the
 * caller.
 */
#include "gui/styles/MEditorModeControls.h"

#include "gui/MControlBuilders.h"
#include "gui/MWindows.h"

MControl* CreateValueControlInEditorMode(MControl* parent, const MString& text, const MString& id, MValue* value,
                                         uint8_t flags)
{
    return CreateValueControl(parent, MWindows::GetEditorMode(), text, id, value, flags);
}
