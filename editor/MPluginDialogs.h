#pragma once
// The plug-in object's long commands as the user sees them: progress
// windows, the wait cursor and the message boxes over the plug-in's editor.

// Registers the dialogs for the process (once).
void MInstallPluginDialogs() noexcept;
