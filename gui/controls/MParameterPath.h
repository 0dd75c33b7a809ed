#pragma once
// The file-name parameters of the parameter panel: an edit that shows a
// path relative to a base folder.

#include "core/MString.h"

class MEdit;

// The base folder joined with the edit's text; an absolute text stands alone.
MString GetParameterPath(const MString& baseFolder, MEdit& edit);
// Puts the path, made relative to the base folder, into the edit.
void SetParameterPath(const MString& baseFolder, MEdit& edit, const MString& path);
