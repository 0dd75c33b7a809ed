#pragma once
// The road from the plug-in object to its editor: the plug-in library knows
// no GUI, so the editor library registers one builder for the process, and
// the plug-in object's editor operations go through it. Without a builder
// no editor is made.

class MAudioPlugin;
class MAudioPluginEditor;

class MEditorBuilder {
public:
    virtual ~MEditorBuilder() = default;
    // Makes the process-wide window manager when there is none; false when
    // no window system can be had.
    virtual bool InitializeWindows() = 0;
    // A new, empty editor window for the plug-in object.
    virtual MAudioPluginEditor* CreateEditorWindow(MAudioPlugin& plugin) = 0;
    // Fills the plug-in object's editor window (it exists).
    virtual void CreateEditorContents(MAudioPlugin& plugin) = 0;
    // Forgets every control of the plug-in object's editor before the
    // window's contents go.
    virtual void DestroyEditorContents(MAudioPlugin& plugin) = 0;
};

MEditorBuilder* MGetEditorBuilder() noexcept;
// Not owned; null removes the builder.
void MSetEditorBuilder(MEditorBuilder* builder) noexcept;
