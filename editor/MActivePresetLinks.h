#pragma once
// The author's links of an active preset ("WWW" and "EMail" of the preset
// file's item information). The file comes from outside, so a link opens
// only as a web page (http, https) or a mail (mailto): anything else (file,
// script or application schemes, spaces, control characters) is not shown
// as a link at all.

#include "core/MString.h"

class MControl;
class MStaticLink;

// The address to open for a "WWW" entry: http and https as they are, an
// address without a scheme as http; empty for anything else.
MString ActivePresetWebLink(const MString& www);
// "mailto:" and the address for an "EMail" entry, given with or without
// "mailto:"; empty unless it is one plain address (name@host).
MString ActivePresetMailLink(const MString& email);

// Fills the "Author" container: the author's name, then the "WWW" and
// "EMail" links that are safe to open, each on a top side layout.
void FillActivePresetAuthor(MControl* author, const MString& name, const MString& www, const MString& email);
