#pragma once
// The "Project onto the LFO shape" panel of the Follower, Envelope and
// Random pages: its Enable button switches the mode's projection and the
// panel's inner controls, Phase and Interval edit the mode's two projection
// records. Main thread.

class MControl;
class MPageOwner;
class MPanel;
struct MPluginParameterInfo;

// Builds the collapsed panel in the page's current layout; its two value
// controls join the owner's list. Without a projection switch the Enable
// button works on storage of its own.
MPanel* CreateProjectionPanel(MPageOwner& owner, MControl& page, bool* projectSwitch, MPluginParameterInfo& phase,
                              MPluginParameterInfo& interval);
