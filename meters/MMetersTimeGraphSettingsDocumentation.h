#pragma once
// The page of the meters panel's "TimeGraphSettings" button in a
// documentation run: a temporary settings window for the container, shown,
// written as a sub-window and deleted again. The container's own settings
// window is not touched.

class MButton;

namespace MMeters {
class MMeters;
}  // namespace MMeters

// The button keeps the handler (an owned attachment) as long as it lives.
void MAttachTimeGraphSettingsDocumentation(MButton& button, ::MMeters::MMeters& container);
