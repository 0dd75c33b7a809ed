#pragma once
// The GUI dialect reads its attributes with the io layer's tables.

#include "io/MXmlAttributeNames.h"
