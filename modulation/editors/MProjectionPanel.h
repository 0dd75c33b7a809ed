#pragma once
// The "Project onto the LFO shape" panel of the Follower, Envelope and
// Random pages: its Enable button switches the mode's projection and the
// panel's inner controls, Phase and Interval edit the mode's two projection
// records. Main thread.

#include "modulation/editors/MModulatorPageContext.h"

class MControl;
class MPanel;
struct MPluginParameterInfo;

// Builds the collapsed panel in the page's current layout. Without a
// projection switch the Enable button works on storage of its own.
MPanel* CreateProjectionPanel(const MModulatorPageContext& context, MControl* page, bool* projectSwitch,
                              MPluginParameterInfo& phase, MPluginParameterInfo& interval);
