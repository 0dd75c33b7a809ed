/*
 * Builds the equaliser's graph editor as a subclass that owns its editing side, and finds that
 * editing side again from any graph editor. The editing side is made in the editor's constructor,
 * and the editor is prepared only after it exists under its parent control.
 */
#include "gui/graphs/equaliser/MEqualizerEditorBuilder.h"

#include "gui/graphs/MGraphEditor.h"
#include "gui/graphs/equaliser/MEqualizerBandEditing.h"

#include <memory>

namespace {

class MEqualizerGraphEditor : public MGraphEditor {
public:
    MEqualizerGraphEditor(MControl* parent, MEqualizerBase& equalizer)
        : MGraphEditor(parent, "EqEditor"), editing(std::make_unique<MEqualizerBandEditing>(equalizer))
    {
    }

    // Held here so that destroying the editor also destroys the editing side.
    std::unique_ptr<MEqualizerBandEditing> editing;
};

} // namespace

MObject* BuildEqualizerEditor(MEqualizerBase& equalizer, MObject* parent)
{
    auto* control = dynamic_cast<MControl*>(parent);
    if (control == nullptr)
        return nullptr;
    auto* editor = new MEqualizerGraphEditor(control, equalizer);
    // Runs only after the constructor has finished, so the editing side works on a complete
    // editor.
    editor->editing->PrepareGraphEditor(editor);
    return editor;
}

MEqualizerBandEditing* GetEqualizerEditing(MGraphEditor* editor)
{
    auto* built = dynamic_cast<MEqualizerGraphEditor*>(editor);
    // A graph editor built some other way fails the cast and gives null.
    return built ? built->editing.get() : nullptr;
}
