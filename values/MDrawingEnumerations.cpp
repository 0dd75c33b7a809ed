/*
 * Name tables for the drawing layouts and the axis level scale, in index order, each falling back
 * to index 0.
 */
#include "values/MDrawingEnumerations.h"

MDEFINE_ENUMERATION(MVerticalObjectLayout, 0, "Top", "Center", "Bottom")
MDEFINE_ENUMERATION(MHorizontalObjectLayout, 0, "Left", "Center", "Right")
MDEFINE_ENUMERATION(MAxisRendererLevelGeneralizedType, 0, "None", "dB", "-80dB", "-40dB", "EBU +9", "EBU +18",
                    "EBU +27")
