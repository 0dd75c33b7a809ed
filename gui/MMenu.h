#pragma once
// Pop-up menus live with the lists (gui/lists/MMenu.h).

#include "gui/lists/MMenu.h"
