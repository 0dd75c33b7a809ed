#pragma once
// The main editor's meters panel: the plug-in's meter set shown in a
// "Meters" container as the plug-in's meter settings ask. A plug-in without
// a meter set (Kestrune) shows none. Main thread, under the editor lock.

#include "meters/MMetersPanelPlan.h"

class MAudioEffectPluginToAudioPluginAdapter;
class MControl;
class MLayout;

// Fills the container with the meters panel and sets its help; the plan it
// followed. Without a meter set nothing is made (an empty plan).
MMeters::MPanelPlan CreateMetersPanel(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* meters);

// The main editor's road: a "Meters" container in parent (both layout
// ratios 100, added to layout when given), filled; null for a plug-in
// without a meter set.
MControl* CreateMetersArea(MAudioEffectPluginToAudioPluginAdapter& plugin, MControl* parent, MLayout* layout);

// The help of the panel: the documentation entries of the plan in order
// with the plug-in's own text after the first ("FM_Info"), the loudness
// views' texts after them.
MString MetersPanelHelp(const MMeters::MPanelPlan& plan, const MString& pluginHelp = MString());
