// F1 and the caption's "Help" button: the page of a control's help, its
// parts' help and its class's usage text, shown in the help window.

#include "gui/MHelpPopup.h"

#include <vector>

#include "core/MException.h"
#include "core/MTranslate.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MDocumentation.h"
#include "gui/MGUIMessage.h"
#include "gui/MLayout.h"
#include "gui/MLayouts.h"
#include "gui/MSTMLContent.h"
#include "gui/MWindow.h"
#include "gui/MWindows.h"
#include "io/MFile.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MScroller.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"
#include "values/MContent.h"

namespace {

// The help window is a dialog.
constexpr int32_t kHelpWindowKind = 1;

// Named tag sets put in front of every help page, so help texts written with <name>, <shortcut>,
// <range> and the like render with the tags listed for each.
constexpr const char* kHelpTagSets =
    "<tagset name=\"name\"><b><cred></tagset>"
    "<tagset name=\"shortcut\"><p><cgreen></tagset>"
    "<tagset name=\"shortcutnop\"><cgreen></tagset>"
    "<tagset name=\"control\"><cgreen></tagset>"
    "<tagset name=\"value\"><cgreen></tagset>"
    "<tagset name=\"reference\"><cred><i></tagset>"
    "<tagset name=\"symbol\"><cgreen></tagset>"
    "<tagset name=\"example\"><i></tagset>"
    "<tagset name=\"range\"><cgreen></tagset>";
// Placed in front of each separate help entry.
constexpr const char* kHelpSpacer = "<justify><s/></justify>";

MString HelpTranslated(const char* text)
{
    return MTranslate(MGetTranslationDictionary(), text, MString());
}

MString HelpHint()
{
    // Appended only when help of sub-controls was collected.
    return MString("<p/><p><i><cgreen>") +
           HelpTranslated("Move mouse cursor on a control and press F1 to get detailed info about it. If the F1 key "
                          "is captured by another application, try using Ctrl+F1 or Ctrl+H.") +
           "</cgreen></i></p>";
}

MString HelpHeading(const char* text)
{
    return MString("<center invert=1 singleline=1><l2>") + HelpTranslated(text) + "</l2></center>";
}

// Usage text exists when the doc carries the control attribute or at least one control-item
// sub-item.
bool HasUsageText(MXMLItem& doc)
{
    return doc.FindAttribute(MDocumentationNames::kControl) || doc.FindFirstSubItem(MDocumentationNames::kControlItem);
}

// The control whose help is shown: up the use-parent-help chain, each
// class writing into the same entry.
MControl* CollectHelpEntry(MControl* about, MXMLItem& doc)
{
    // Example: a control with UseParentHelp whose parent lacks the flag. Both write into doc, and
    // the parent is returned. The climb also stops at the window and at a control without a
    // parent.
    MControl* control = about;
    while (control != control->GetWindow() && control->HasFlag(MControlFlag::UseParentHelp) && control->GetParent()) {
        control->GenerateDoc(&doc);
        control = control->GetParent();
    }
    control->GenerateDoc(&doc);
    return control;
}

MString AssembleHelpBody(MControl* control, MXMLItem& doc)
{
    MString body;
    bool hasContent = false;
    const MString parts = MControl::CollectSubControlHelp(control);
    // There are three cases. Info gives spacer, info and parts, plus the hint when parts exist.
    // Parts alone give the parts and the hint. With neither, the body stays empty up to the usage
    // section.
    if (const MAttribute* info = doc.FindAttribute(MDocumentationNames::kInfo)) {
        body = MString(kHelpSpacer) + info->value + parts;
        hasContent = true;
        if (!parts.IsEmpty())
            body += HelpHint();
    } else if (!parts.IsEmpty()) {
        body = parts + HelpHint();
        hasContent = true;
    }
    if (HasUsageText(doc)) {
        // The "Control meaning" heading is added only when something comes before the usage
        // section, and "<p/>" then separates the two.
        if (!body.IsEmpty())
            body.Insert(0, HelpHeading("Control meaning"));
        if (hasContent)
            body += "<p/>";
        body += HelpHeading("General control usage");
        body += "<tr><td><justify></justify>";
        if (const MAttribute* usage = doc.FindAttribute(MDocumentationNames::kControl))
            body += usage->value;
        // Sub-items are matched without regard to case, and each becomes a list item in the doc's
        // order.
        for (int32_t i = 0; i < doc.GetSubItemCount(); ++i) {
            const MXMLItem* item = doc.GetSubItem(i);
            if (MString::CompareNoCase(item->name, MDocumentationNames::kControlItem) == 0)
                body += MString("<li>") + item->text + "</li>";
        }
        body += "</td></tr>";
    }
    return body;
}

bool IsHelpContainer(const MControl* control)
{
    return control->HasFlag(MControlFlag::HelpContainer);
}

void OpenHelpInBrowser(MControl* control)
{
    // Errors while generating or opening the page are shown over the control's window.
    MEntryPointShowingMessage(
        "MControl::ShowHelpPopup", [&] { MFile::OpenURL(GenerateHTMLDocumentation(control)); },
        [&](const MString& message) { ShowDocumentationError(control->GetWindow(), message); });
}

// The text every "Display in web browser" button explains itself with.
constexpr const char* kGenerateButtonHelp =
    "<name>Display in web browser button</name> generates the documentation as HTML and opens it in your web "
    "browser. That way it may be easier for you to read and you can browse it offline without having the software "
    "open, on your mobile device for instance.";

// Puts the button in front of the controls the layout holds.
void PutFirstInLayout(MLayout* layout, MControl* control)
{
    // The controls are copied out before removal, then added back in their old order after the
    // button.
    std::vector<MControl*> others;
    for (int32_t i = 0; i < layout->GetControlCount(); ++i)
        others.push_back(layout->GetControl(i));
    for (MControl* other : others)
        layout->RemoveControl(other);
    layout->AddControl(control);
    for (MControl* other : others)
        layout->AddControl(other);
}

// The modal help window; the modal result.
int32_t RunHelpWindow(const MContent& content, MControl* owner, const MString& title, bool withButton)
{
    // The cursor override is suspended while the modal window runs; the restorer's destructor
    // brings it back even when ShowModal throws.
    CursorOverride::SavedState saved;
    CursorOverride::Suspend(saved);
    struct CursorRestorer {
        const CursorOverride::SavedState& state;
        ~CursorRestorer() { CursorOverride::Restore(state); }
    } restorer{saved};
    MViewerWindow window(owner, "help", content, title, kHelpWindowKind);
    // A minimum client width of 400, keeping the minimal height as it is.
    window.SetMinimalClientSize({400, window.GetMinimalClientSize().y});
    window.SetFlag(MControlFlag::AutoSaveState, false);
    if (withButton) {
        auto* button = new MButton(&window, "Generate", MContent::FromText(HelpTranslated("Display in web browser")));
        // Closing with this button yields Yes, which ShowHelpWindow reports as true.
        button->SetModalValue(MModalValue::Yes);
        button->SetHelp(HelpTranslated(kGenerateButtonHelp));
        // The button is added only when the window has a buttons layout.
        if (MLayout* row = window.GetButtons().layout)
            PutFirstInLayout(row, button);
    }
    return window.ShowModal(MControl::KeepOwner());
}

}  // namespace

MString AssembleHelpPage(MControl* about)
{
    MXMLItem doc;
    MControl* control = CollectHelpEntry(about, doc);
    const MString body = AssembleHelpBody(control, doc);
    // Empty when there is no help; otherwise the tag sets plus the body as STML text. No window is
    // shown.
    return body.IsEmpty() ? MString() : MString(kHelpTagSets) + body;
}

MString MControl::CollectSubControlHelp(MControl* control)
{
    MString text;
    // Without ListSubControlHelp nothing is collected. A help container's own info is never taken,
    // only what its children give through the recursion.
    if (!control->HasFlag(MControlFlag::ListSubControlHelp))
        return text;
    for (int32_t i = 0; i < control->GetCaptionButtonCount(); ++i) {
        const MCaptionButton* button = control->GetCaptionButton(i);
        // Shown caption buttons that have help come first, before any child.
        if ((button->GetFlags() & MCaptionButton::Shown) && !button->GetHelp().IsEmpty())
            text += MString(kHelpSpacer) + button->GetHelp();
    }
    for (int32_t i = 0; i < control->GetChildCount(); ++i) {
        MControl* child = control->GetChild(i);
        // Hidden children are left out together with everything below them.
        if (!child->IsVisible())
            continue;
        if (IsHelpContainer(child)) {
            text += CollectSubControlHelp(child);
            continue;
        }
        MXMLItem doc;
        child->GenerateDoc(&doc);
        if (const MAttribute* info = doc.FindAttribute(MDocumentationNames::kInfo))
            text += MString(kHelpSpacer) + info->value;
    }
    return text;
}

void MControl::ShowHelp(int32_t mode, MControl* about)
{
    // A control that is not a window forwards to its window, so the popup runs at window level
    // while about still names the control asked about.
    if (!IsWindow() && GetWindow() && GetWindow() != this) {
        GetWindow()->ShowHelp(mode, about);
        return;
    }
    ShowHelpPopup(mode, about);
}

void MControl::ShowHelpPopup(int32_t mode, MControl* about)
{
    // A null about shows nothing.
    if (!about)
        return;
    MXMLItem doc;
    MControl* control = CollectHelpEntry(about, doc);
    const MString body = AssembleHelpBody(control, doc);
    if (!body.IsEmpty()) {
        MContent content;
        SetContentSTML(content, MString(kHelpTagSets) + body);
        // The help window's Yes button opens the same control's documentation as an HTML page.
        if (ShowHelpWindow(content, control->GetWindow(), MString()))
            OpenHelpInBrowser(control);
    } else if (mode == 1) {
        // Only mode 1 reports that no help exists; other modes stay silent.
        ShowHelpText(MContent::FromText(HelpTranslated("Sorry, no help is defined for this control.")),
                     control->GetWindow(), MString());
    }
}

bool MControl::ShowHelpWindow(const MContent& content, MControl* owner, const MString& title)
{
    return RunHelpWindow(content, owner, title, true) == MModalValue::Yes;
}

void MControl::ShowHelpText(const MContent& content, MControl* owner, const MString& title)
{
    RunHelpWindow(content, owner, title, false);
}

void MControl::DropHelpMarker(MControl* control)
{
    // A control with help text or help of its own keeps the marker.
    if (!control->GetHelp().IsEmpty() || control->HasOwnHelp())
        return;
    // Set directly: this runs while the control is placed, where a refresh
    // would start the window's layout again.
    const uint8_t without = static_cast<uint8_t>(control->GetHelpFlags() & ~kShowHelpFlag);
    // A help container without its own help loses the marker here, whatever its children hold.
    if (IsHelpContainer(control)) {
        control->fHelpFlags = without;
        return;
    }
    // Otherwise the marker stays while any shown caption button has help, or any visible child has
    // help or is a help container. Only when none does is it cleared.
    for (int32_t i = 0; i < control->GetCaptionButtonCount(); ++i) {
        const MCaptionButton* button = control->GetCaptionButton(i);
        if ((button->GetFlags() & MCaptionButton::Shown) && !button->GetHelp().IsEmpty())
            return;
    }
    for (int32_t i = 0; i < control->GetChildCount(); ++i) {
        const MControl* child = control->GetChild(i);
        if (child->IsVisible() && (IsHelpContainer(child) || !child->GetHelp().IsEmpty()))
            return;
    }
    control->fHelpFlags = without;
}

void MControl::OnHelpCaptionButtonClick(MControl* window)
{
    // Command, Option and Shift all held, in documentation mode and on a created native window,
    // make the PDF; anything else shows the help.
    const uint8_t all = kModCommand | kModOption | kModShift;
    MWindows* windows = MWindows::Get();
    if (window->HasFlag(MControlFlag::NativeWindowCreated) && windows && windows->IsDocumentationMode() &&
        (window->GetKeyModifiers() & all) == all) {
        GeneratePDFDocumentation(window);
        return;
    }
    // Mode 1 makes a control without help get the "no help" message.
    window->ShowHelp(1, window);
}

void MControl::OnHelpCaptionButtonRightClick(MControl* window)
{
    const uint8_t all = kModCommand | kModOption | kModShift;
    // Command and Shift without Option save a screenshot; other combinations do nothing.
    if (window->HasFlag(MControlFlag::NativeWindowCreated) && (window->GetKeyModifiers() & all) == (kModCommand | kModShift))
        SaveWindowScreenshot(window);
}
