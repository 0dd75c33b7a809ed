#pragma once
// The equaliser's editor builder, installed with
// MEqualizerBase::SetEditorFactory: a graph editor "EqEditor" in the parent
// control, prepared by an editing side that the editor owns (it goes with
// the editor). GUI thread only.

class MEqualizerBase;
class MEqualizerBandEditing;
class MGraphEditor;
class MObject;

// Null when the parent is no control.
MObject* BuildEqualizerEditor(MEqualizerBase& equalizer, MObject* parent);
// The editing side of an editor that BuildEqualizerEditor made, else null.
MEqualizerBandEditing* GetEqualizerEditing(MGraphEditor* editor);
