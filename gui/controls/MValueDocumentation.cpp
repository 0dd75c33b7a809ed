// The documentation entries of the value controls: what each control is
// and how it is used, for the help popup and the documentation generator.

#include <initializer_list>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/controls/MKnob.h"
#include "gui/controls/MSwitcher.h"
#include "gui/controls/MTracker.h"
#include "io/MXMLItem.h"

namespace {

// Appends one translated control item per line, in the order given.
void AddValueDocItems(MXMLItem* item, std::initializer_list<const char*> lines)
{
    for (const char* line : lines)
        item->AddSubItem(MDocumentationNames::kControlItem)->text = MTranslateMessage(MString(line));
}

// Sets the translated description and name attributes of a control kind.
void SetValueDocKind(MXMLItem* item, const char* name, const char* description)
{
    item->SetAttribute(MDocumentationNames::kControl, MTranslateMessage(MString(description)));
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage(MString(name)));
}

// Shared help lines: the single-value tracker lists them in the same order as the
// vertical-dragging controls, so editing one text changes both.
constexpr const char* kValueDocClickDrag = "<control>Click/drag using left mouse button</control> to change the value.";
constexpr const char* kValueDocRightDefault = "<control>Right mouse button</control> selects default value.";
constexpr const char* kValueDocFine =
    "<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
    "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the value more "
    "accurately.";
constexpr const char* kValueDocHomeEnd = "<control>Home key</control> configures minimal possible value, conversely "
                                         "<control>end key</control> setups a maximal one.";
constexpr const char* kValueDocEscape =
    "<control>Esc or Backspace keys</control> restore the original value when hit during dragging.";

} // namespace

// The common help of knobs and value buttons: the base entry under a read lock, the five shared
// lines, and the text-edit line only when text editing is on.
void MControlValueVerticalDragging::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    AddValueDocItems(item, {kValueDocClickDrag, kValueDocRightDefault, kValueDocFine, kValueDocHomeEnd,
                            kValueDocEscape});
    if (fMode & kEditAsText)
        AddValueDocItems(item, {"<control>Shift + left mouse button</control> or <control>double-click using left "
                                "mouse button</control> lets you edit the value as text. In some cases this shows a "
                                "menu with all possible values instead."});
}

// Adds the knob's name and description to the shared help.
void MKnob::GenerateDoc(MXMLItem* item)
{
    MControlValueVerticalDragging::GenerateDoc(item);
    SetValueDocKind(item, "Knob", "Knob is an alternative to trackers, which simulates physical knobs.");
}

// Adds the value button's name and description to the shared help.
void MValueButton::GenerateDoc(MXMLItem* item)
{
    MControlValueVerticalDragging::GenerateDoc(item);
    SetValueDocKind(item, "Value button",
                    "Value button is an alternative to the tracker and its main advantage is that it is very small. "
                    "In some cases the button simply serves as a clickable item and a menu is shown when clicked. "
                    "However mouse wheel and other controls still do work.");
}

// Does not go through the vertical-dragging help: trackers build their own list, which differs for
// a single value and for a range.
void MTracker::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    item->SetAttribute(MDocumentationNames::kControl,
                       MTranslateMessage(MString(
                           "Tracker (also known an slider) is an alternative to common knob control. However the "
                           "tracker is typically quite small, easy to use and capable of quite high precision and in "
                           "most cases provides immediate text or similar representation of value you are editing.")));
    // Text-edit lines appear only when the mode allows text editing, as in OnMessage, where only
    // that mode opens the editor.
    const bool typing = (fMode & kEditAsText) != 0;
    // Single value: named Tracker, gets the shared lines and the optional text-edit line, and ends
    // here.
    if (!fMaximum) {
        item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage(MString("Tracker")));
        AddValueDocItems(item, {kValueDocClickDrag, kValueDocRightDefault, kValueDocFine, kValueDocHomeEnd,
                                kValueDocEscape});
        if (typing)
            AddValueDocItems(item, {"<control>Shift + left mouse button or double-click</control> lets you edit the "
                                    "value as text."});
        return;
    }
    // Range tracker: left-button lines describe the bottom limit and right-button lines the top,
    // each followed by its text-edit line when editing is allowed. This matches OnMessage, where
    // the left button drives the lower end and the right button the upper end.
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage(MString("Interval tracker")));
    AddValueDocItems(item, {"<control>Click/drag using left mouse button</control> to change the bottom limit."});
    if (typing)
        AddValueDocItems(item, {"<control>Shift + left mouse button or double-click</control> lets you edit the "
                                "bottom value as text."});
    AddValueDocItems(item, {"<control>Click/drag using right mouse button</control> to change the top limit."});
    if (typing)
        AddValueDocItems(item, {"<control>Shift + right mouse button or double-click</control> lets you edit the top "
                                "value as text."});
    // The fine-step and Home/End texts are range variants of the shared ones, so they are written
    // out here; only the Escape line is reused.
    AddValueDocItems(
        item,
        {"<control>Mouse wheel</control>, <control>arrow keys</control> and vertical drag using <control>middle mouse "
         "button</control> or using <control>left mouse button while holding Ctrl</control> modifies the bottom "
         "limit more accurately.",
         kValueDocEscape,
         "<control>Home key</control> configures minimal possible value, conversely <control>End key</control> setups "
         "maximal one to the bottom limit. Hold <control>Alt key</control> to apply remarked tasks to the top limit."});
}

// Switchers take none of the shared value lines, only their kind and two lines of their own.
void MSwitcher::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    SetValueDocKind(item, "Switcher",
                    "Switcher is an alternative to tracker or knob controls, but it has only a limited set of values.");
    AddValueDocItems(item, {"<control>Left mouse button</control> shows a menu with list of all possible values. This "
                            "function might be unavailable in certain cases when the number of possible values is "
                            "too high.",
                            "<control>Up</control> and <control>down</control> arrow keys, <control>buttons</control> "
                            "in the control and <control>mouse-wheel</control> increase or decrease the value."});
}
