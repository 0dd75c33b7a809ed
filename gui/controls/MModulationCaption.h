#pragma once
// The caption of a modulation object's button (multiparameter, modulator):
// text-drawing options 24, and bold while the object learns, so that "REC"
// stands out.

#include "core/MString.h"
#include "values/MContent.h"

MContent ModulationCaptionContent(const MString& text, bool learning);
