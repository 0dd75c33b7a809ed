// Every element of the XML GUI dialect, in the order of its table: the
// layouts first, then the controls.

#include "gui/MControlXmlLoader.h"
#include "gui/MLayoutGrid.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCheckBox.h"
#include "gui/controls/MComboEdit.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKnob.h"
#include "gui/lists/MMenuBar.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MSplitter.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTabSet.h"
#include "gui/controls/MTracker.h"
#include "gui/controls/MZoomer.h"
// Trees and directory browsing.
#include "gui/lists/MDirectoryTreeControl.h"
#include "gui/lists/MFileListBox.h"
#include "gui/lists/MFileSelector.h"
#include "gui/lists/MListBox.h"
#include "gui/lists/MTreeControl.h"
// Colour controls and small editors.
#include "gui/controls/MColorEditor.h"
#include "gui/controls/MVector2DEditor.h"

namespace {

// Fills the XML loader's tables with a factory for each element name, layouts first and then
// controls. A layout factory receives its owning control and returns a new MLayout; a control
// factory receives its parent and returns a new control. Most entries use a generic template,
// while the small helpers fix constructor arguments such as an empty text or a flag.
// RegisterCreators is the only function that registers anything.
template <class T>
MLayout* MakeLayoutOf(MControl* owner)
{
    return new T(owner);
}

MLayout* MakeOneColumnGrid(MControl* owner)
{
    return new MLayoutGrid(owner, 1, 0);
}

// Edits: an empty text, with the keyboard button.
template <class T>
MControl* MakeEditOf(MControl* parent)
{
    // Used by both "edit" and "multilineedit".
    return new T(parent, MString(), MString(), true);
}

MLayout* MakeMeasuringSwitch(MControl* owner)
{
    // The "overlay" element builds an MLayoutSwitch constructed with true.
    return new MLayoutSwitch(owner, true);
}

MControl* MakeFitAllTabSet(MControl* parent)
{
    // The tab set gets an empty caption and true as its last argument.
    return new MTabSet(parent, MString(), true);
}

MControl* MakePlainSplitter(MControl* parent)
{
    // The splitter gets an empty caption and false as its last argument.
    return new MSplitter(parent, MString(), false);
}

} // namespace

void MControl::MXmlLoader::RegisterCreators()
{
    // The first argument is the element name as written in the XML; "grid" uses a fixed helper
    // instead of a template.
    RegisterLayout("grid", MakeOneColumnGrid);
    RegisterLayout("top", MakeLayoutOf<MLayoutTop>);
    RegisterLayout("left", MakeLayoutOf<MLayoutLeft>);
    RegisterLayout("right", MakeLayoutOf<MLayoutRight>);
    RegisterLayout("bottom", MakeLayoutOf<MLayoutBottom>);
    RegisterLayout("corner", MakeLayoutOf<MLayoutCorner>);
    RegisterLayout("vertical", MakeLayoutOf<MLayoutVertical>);
    RegisterLayout("horizontal", MakeLayoutOf<MLayoutHorizontal>);
    RegisterLayout("overlay", MakeMeasuringSwitch);
    RegisterLayout("occupyborder", MakeLayoutOf<MLayoutOccupyBorder>);

    // Controls, each registered with its class.
    RegisterControl("control", MMakeControl<MControlContainer>);
    // Element names need not match class names: "control" builds MControlContainer.
    RegisterControl("panel", MMakeControl<MPanel>);
    RegisterControl("container", MMakeControl<MContainer>);
    // Some classes supply their own CreateForXml factory instead of the template.
    RegisterControl("static", MStatic::CreateForXml);
    RegisterControl("label", MLabel::CreateForXml);
    RegisterControl("multilinestatic", MMakeControl<MStaticMultiLine>);
    RegisterControl("button", MMakeControl<MButton>);
    RegisterControl("repeaterbutton", MRepeaterButton::CreateForXml);
    RegisterControl("checkbox", MCheckBox::CreateForXml);
    RegisterControl("comboedit", MMakeControl<MComboEdit>);
    RegisterControl("edit", MakeEditOf<MEdit>);
    RegisterControl("multilineedit", MakeEditOf<MMultiLineEdit>);
    RegisterControl("tabset", MakeFitAllTabSet);
    RegisterControl("listbox", MMakeControl<MListBox>);
    RegisterControl("treecontrol", MMakeControl<MTreeControl>);
    RegisterControl("menubar", MMakeControl<MMenuBar>);
    RegisterControl("progressbar", MMakeControl<MProgressBar>);
    RegisterControl("scrollbar", MMakeControl<MScrollBar>);
    RegisterControl("tracker", MMakeControl<MTracker>);
    RegisterControl("rotator", MMakeControl<MRotator>);
    RegisterControl("knob", MMakeControl<MKnob>);
    RegisterControl("valuebutton", MMakeControl<MValueButton>);
    RegisterControl("zoomer", MMakeControl<MZoomer>);
    RegisterControl("splitter", MakePlainSplitter);
    RegisterControl("switcher", MMakeControl<MSwitcher>);
    // The graph editors ("grapheditor", "signalgeneratoreditor") are added
    // by their own library, which sits above this one.
    // Trees and directory browsing.
    RegisterControl("directorytree", MMakeDirectoryTree);
    // The directory and file factories come from their own headers rather than from MMakeControl.
    RegisterControl("filelistbox", MMakeFileListBox);
    RegisterControl("fileselector", MMakeFileSelector);
    // Colour controls and small editors.
    RegisterControl("coloreditor", MMakeControl<MColorEditor>);
    RegisterControl("colorselectbutton", MColorSelectButton::CreateForXml);
    RegisterControl("vector2deditor", MMakeControl<MVector2DEditor>);
}
