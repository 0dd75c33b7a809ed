#pragma once
// The help page of a control: its help text, the help of its parts and the
// usage text of its class, assembled as STML and shown in the help window.

#include "core/MString.h"

class MControl;

// The page for a control (after the use-parent-help walk); empty when there
// is no help at all.
MString AssembleHelpPage(MControl* about);
