#pragma once
// The editor is at least as wide as its caption bar needs: the title and
// every caption button at its own width. The style's caption bar is an
// overlay that the contents' measuring leaves out, so without this a
// caption with more buttons than the contents are wide squeezes them over
// the title. Measured with the contents, the host is told the same width
// before opening as the opened editor has.

class MControl;
class MString;

// Appends the caption's measure to the editor root's layouts; after every
// other layout, so that it knows what they take beside the client area.
// Built anew with the editor's contents (a rebuild deletes the layouts).
// title: the caption's text as shown (a rich-text caption has no plain
// text to measure); empty: the control's caption.
void MFitEditorToCaption(MControl& editor, const MString& title);
