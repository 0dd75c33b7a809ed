#pragma once
// What the editor library keeps for one plug-in object across editor
// rebuilds: the menus whose actions rebuild the editor (a menu owned by the
// editor would be deleted inside its own handler), the settings window, the
// plug-in's own presets and the screenshot generator. The plug-in library
// knows no GUI: the plug-in object owns it through this base, and deletes
// it before its editor goes.

class MPluginEditorCompanion {
public:
    virtual ~MPluginEditorCompanion() = default;
    // The editor's window goes: windows opened over it go first, while the
    // control they hang from still exists.
    virtual void EditorWindowClosing() {}
};
