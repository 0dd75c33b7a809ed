#pragma once
// Contents that show STML: the markup tree held by a content, measured and
// painted with the content's font and colour and the drawer's style.

#include "core/MString.h"
#include "values/MContent.h"

class MSTML;

// Parses the markup into a new tree and makes it the content's only
// content; the single-line bit of the text format carries into the tree and
// the format returns to its default. Malformed markup throws and leaves the
// content unchanged.
void SetContentSTML(MContent& content, const MString& markup);
// Clears the content and takes the tree.
void SetContentSTMLObject(MContent& content, MSTML* tree);
// The content's tree, or null.
MSTML* GetContentSTML(const MContent& content);
