#pragma once
// The Follower, Envelope, Random and Pitch pages of the modulator editor,
// built from tables of rows over the modulator's records and fields. Main
// thread, while the window is built.

class MLFOEditor;
class MModulatorDetection;

void BuildFollowerPage(MLFOEditor& window);
void BuildEnvelopePage(MLFOEditor& window);
void BuildRandomPage(MLFOEditor& window);
void BuildPitchPage(MLFOEditor& window);

// The Follower page's detection: the follower update and the advanced
// detector window it holds, which goes with the page. Null for a window
// without the Follower page.
MModulatorDetection* GetFollowerDetection(MLFOEditor& window);

// Installs the four page makers for the modulator editor.
void MInstallModulatorPages() noexcept;
