// The documentation generator: the walk over a window's control tree, the
// sub-windows that controls open, and the STML-to-HTML conversion.

#include "gui/MDocumentation.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MBitmap.h"
#include "gui/MCaptionButton.h"
#include "gui/MControl.h"
#include "gui/MWindowSystem.h"
#include "gui/MWindows.h"
#include "io/MModule.h"
#include "io/MStream.h"
#include "io/MXMLItem.h"

namespace {

// False when there is no windows object, so every documentation callback fired through this check
// is skipped then.
bool IsDocumentationModeOn()
{
    const MWindows* windows = MWindows::Get();
    return windows && windows->IsDocumentationMode();
}

// Only these control types get the large heading form, and only these are headed when just their
// sub-controls carry help.
bool IsContainerType(const MControl* control)
{
    switch (control->GetControlType()) {
    case 2: // window
    case 3: // panel
    case 4: // control
    case 20: // menu
        return true;
    default:
        return false;
    }
}

// The main editor's heading is the module's name; empty when the windows object or module is
// missing, and the caller then falls back to caption and id.
MString ModuleHeading()
{
    const MWindows* windows = MWindows::Get();
    const MModule* module = windows ? windows->GetModule() : nullptr;
    return module ? module->GetName() : MString();
}

// Saves and restores the walk's nesting around one call, also when it throws.
struct MDocumentationDepthScope {
    MDocumentationContext* context;
    int32_t headingLevel;
    // The heading level is saved before depth is raised, so a control that raises the level for
    // its children hands the caller back its own level on every exit.
    explicit MDocumentationDepthScope(MDocumentationContext* c) : context(c), headingLevel(c->headingLevel)
    {
        ++context->depth;
    }
    ~MDocumentationDepthScope()
    {
        context->headingLevel = headingLevel;
        --context->depth;
    }
    MDocumentationDepthScope(const MDocumentationDepthScope&) = delete;
    MDocumentationDepthScope& operator=(const MDocumentationDepthScope&) = delete;
};

// The small form's heading with the picture in front.
MString HeadingWithPicture(const MString& pictureAttributes, const MString& heading)
{
    // The picture and the heading share one h6, with a line break between them.
    return MString("\n\n<h6><img") + pictureAttributes + "/>\n" + heading + "</h6>";
}

// The item params carry no item, the owning control and the context.
void FireCaptionButtonDocumentation(MControl* control, MCaptionButton* button, MDocumentationContext* context)
{
    if (IsDocumentationModeOn())
        button->OnDocumentation.Fire(MOnItemParams<MDocumentationContext*>(nullptr, control, context));
}

void WriteCaptionButtonDocumentation(MControl* control, MCaptionButton* button, MDocumentationContext* context)
{
    // A button without help writes nothing but still fires its callback; one with help but no
    // heading at all is dropped, callback included.
    MString help = button->GetHelp();
    if (help.IsEmpty()) {
        FireCaptionButtonDocumentation(control, button, context);
        return;
    }
    // Without a name tag the button is headed by its own name.
    MString heading = GetDocumentationHeading(help);
    if (heading.IsEmpty())
        heading = button->GetName();
    if (heading.IsEmpty())
        return;
    // The help is converted but the heading is not; icon images in the heading get screenshot
    // attributes, those in the help are stripped.
    help = ConvertSTMLToHTML(help);
    // A fresh screenshot is taken for each icon in the heading; when there is none, the picture
    // goes in front of the heading instead, so the button is pictured either way.
    const bool withIcon = ReplaceIconImages(
        heading, [&] { return GetCaptionButtonScreenshot(control, button, context, MString()); });
    StripIconImages(help);
    MString fragment;
    if (withIcon) {
        fragment += "\n<h6>";
        fragment += heading;
        fragment += "</h6>\n";
    } else {
        fragment += HeadingWithPicture(GetCaptionButtonScreenshot(control, button, context, MString()), heading);
    }
    fragment += "\n<p>\n";
    fragment += help;
    fragment += "\n</p>";
    context->output->WriteString(fragment);
    FireCaptionButtonDocumentation(control, button, context);
}

// The shared description of a control kind: its name, a screenshot with the "CONTROLS_" prefix,
// the entry's control attribute and one list item per controlitem sub-item, all run through the
// STML conversion at the end.
MString ControlKindHTML(MControl* control, MXMLItem& entry, const MString& name, MDocumentationContext* context)
{
    MString html = "<h3>";
    html += name;
    html += "</h3>\n\n<div align=\"center\"><img";
    html += GetDocumentationScreenshot(control, context, "CONTROLS_");
    html += "/></div>\n\n<div class=\"controltypeinfo\">";
    html += entry.GetAttribute(MDocumentationNames::kControl, MString());
    html += "</div>\n\n<ul>";
    for (int32_t i = 0; i < entry.GetSubItemCount(); ++i) {
        const MXMLItem* item = entry.GetSubItem(i);
        // Sub-item names are matched without case; any other sub-item is skipped.
        if (MString::CompareNoCase(item->name, MDocumentationNames::kControlItem) != 0)
            continue;
        html += "<li>";
        html += item->text;
        html += "</li>\n";
    }
    html += "</ul>";
    return ConvertSTMLToHTML(html);
}

// The window's picture again into the context's bitmap.
void RetakeWindowPicture(MControl* control, MDocumentationContext* context)
{
    // Without a windows object, a window system or a window for the control, nothing happens and
    // the picture keeps its old contents.
    MWindows* windows = MWindows::Get();
    MWindowSystem* system = windows ? windows->GetWindowSystem() : nullptr;
    if (system && control->GetWindow())
        system->GetScreenShot(control->GetWindow(), *context->windowPicture);
}

}  // namespace

// --- The context -------------------------------------------------------------

const MString* MDocumentationContext::FindControlKind(const MString& name) const
{
    // Each bucket stays sorted by case-insensitive name, so lower_bound gives the first entry not
    // below the name; the equality check is still needed because it may land on a larger name or
    // the end.
    const std::vector<ControlKind>& bucket = fKinds[BucketOf(name)];
    const auto at = std::lower_bound(bucket.begin(), bucket.end(), name, [](const ControlKind& kind, const MString& key) {
        return MString::CompareNoCase(kind.name, key) < 0;
    });
    if (at == bucket.end() || MString::CompareNoCase(at->name, name) != 0)
        return nullptr;
    return &at->html;
}

// A known name is refused so the first HTML stays; otherwise the entry goes in at its lower-bound
// position, keeping the bucket sorted.
bool MDocumentationContext::AddControlKind(const MString& name, const MString& html)
{
    if (FindControlKind(name))
        return false;
    std::vector<ControlKind>& bucket = fKinds[BucketOf(name)];
    const auto at = std::lower_bound(bucket.begin(), bucket.end(), name, [](const ControlKind& kind, const MString& key) {
        return MString::CompareNoCase(kind.name, key) < 0;
    });
    bucket.insert(at, ControlKind{name, html});
    ++fKindCount;
    return true;
}

// --- Texts -----------------------------------------------------------------------

MString GetDocumentationHeading(const MString& help)
{
    // Only the first opening and first closing tag count, and 6 is the length of "<name>":
    // "x<name>Zoom</name>" gives open 1, close 11 and Mid(7, 4), "Zoom"; a closing tag inside the
    // opening one gives empty.
    const int32_t open = help.Find("<name>");
    const int32_t close = help.Find("</name>");
    if (open < 0 || close < 0 || close < open + 6)
        return MString();
    return help.Mid(open + 6, close - open - 6);
}

// Each named tag becomes a span with the same class, and every closing tag of those names becomes
// "</span>".
MString ConvertSTMLToHTML(const MString& text)
{
    static const char* const kSpanNames[] = {"name",      "shortcut", "shortcutnop", "control", "value", "range",
                                             "reference", "symbol",   "example",     "cred",    "cblue", "cgreen"};
    struct Replacement {
        const char* stml;
        const char* html;
    };
    // Paragraph starts become line breaks and paragraph ends vanish; l1 and header1 map to h3, l2,
    // l3 and header2 to h2.
    static const Replacement kOthers[] = {
        {"<p>", "<br />"},    {"</p>", ""},          {"<l1>", "<h3>"},           {"</l1>", "</h3>"},
        {"<l2>", "<h2>"},     {"</l2>", "</h2>"},    {"<l3>", "<h2>"},           {"</l3>", "</h2>"},
        {"<header1>", "<h3>"}, {"</header1>", "</h3>"}, {"<header2>", "<h2>"}, {"</header2>", "</h2>"},
    };
    MString html = text;
    for (const char* name : kSpanNames) {
        html.Replace(MString("<") + name + ">", MString("<span class=\"") + name + "\">");
        html.Replace(MString("</") + name + ">", "</span>");
    }
    for (const Replacement& replacement : kOthers)
        html.Replace(replacement.stml, replacement.html);
    return html;
}

void StripIconImages(MString& text)
{
    // The search restarts from the start each round because the found image is deleted; the
    // inserted "This" never matches, so the loop ends when no image is left.
    for (int32_t at = text.Find("<img icon"); at >= 0; at = text.Find("<img icon")) {
        const int32_t close = text.FindChar(u'>', at);
        // An image without ">" takes the rest of the text, so the loop ends.
        text.Delete(at, (close < 0 ? text.GetLength() : close + 1) - at);
        int32_t next = at;
        // Spaces and control characters count as blanks.
        while (next < text.GetLength() && text.GetChar(next) <= 32)
            ++next;
        const char16_t first = next < text.GetLength() ? text.GetChar(next) : 0;
        // Only an ASCII capital or a digit counts as a sentence start; anything else, the end of
        // the text included, gets "This": "<img icon a> opens" becomes "This opens".
        const bool keeps = (first >= u'A' && first <= u'Z') || (first >= u'0' && first <= u'9');
        if (!keeps)
            text.Insert(at, "This");
    }
}

// --- The walk ----------------------------------------------------------------------

bool MControl::HasHelpInSubControls() const
{
    // Depth-first; true at the first descendant with help at any depth.
    for (MControl* child : fChildren)
        if (!child->GetHelp().IsEmpty() || child->HasHelpInSubControls())
            return true;
    return false;
}

void MControl::WriteDocumentation(MDocumentationContext* context)
{
    // Restores heading level and depth however this call ends.
    MDocumentationDepthScope scope(context);
    MXMLItem entry;
    // The base GenerateDoc sets info to the help text.
    GenerateDoc(&entry);
    MString info = entry.GetAttribute(MDocumentationNames::kInfo, MString());
    bool containerOpened = false;

    // Written when the control has info of its own, or is a container with help somewhere below
    // it.
    if (!info.IsEmpty() || (IsContainerType(this) && HasHelpInSubControls())) {
        MString heading;
        // Heading order: module name for the main editor, else the name tag of the info, then the
        // caption, then the id.
        if (HasFlag(MControlFlag::MainEditor))
            heading = ModuleHeading();
        else
            heading = GetDocumentationHeading(info);
        if (heading.IsEmpty()) {
            // The caption is read under the control's read lock.
            MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
            heading = GetCaption();
        }
        if (heading.IsEmpty())
            heading = GetId();
        if (!heading.IsEmpty() || !info.IsEmpty()) {
            info = ConvertSTMLToHTML(info);
            const bool withIcon =
                ReplaceIconImages(heading, [&] { return GetDocumentationScreenshot(this, context, MString()); });
            StripIconImages(info);
            const MVector2DT<int> shown = GetCurrentSize();
            MString fragment;
            // Small form for a non-container without the DocumentationSection flag, or for any
            // control whose larger side is under 8: 6 by 6 is small, 100 by 6 is not.
            const bool small = (!IsContainerType(this) && !HasFlag(MControlFlag::DocumentationSection)) ||
                               std::max(shown.x, shown.y) < 8;
            if (small) {
                if (withIcon) {
                    fragment += "\n\n<h6>";
                    fragment += heading;
                    fragment += "</h6>";
                } else {
                    fragment += HeadingWithPicture(GetDocumentationScreenshot(this, context, MString()), heading);
                }
            } else {
                // The level is capped at 5 before being raised, so deep nesting still writes h5
                // and class container5; the raised level reaches the children and the scope undoes
                // it.
                const MString level = MString::FromInteger(std::min(context->headingLevel, 5));
                ++context->headingLevel;
                // Set by the sub-window form, whose subwindow div takes the place of this
                // container div.
                if (!context->suppressContainer) {
                    fragment += "\n\n\n<div class=\"container";
                    fragment += level;
                    fragment += "\">";
                    containerOpened = true;
                }
                fragment += "\n<h" + level + ">" + heading + "</h" + level + ">\n";
                fragment += "<div align=\"center\"><img class=\"mainscreenshot\" ";
                fragment += GetDocumentationScreenshot(this, context, MString());
                fragment += "/></div>\n";
            }
            if (!info.IsEmpty()) {
                fragment += "\n<p>\n";
                fragment += info;
                fragment += "\n</p>";
            }
            context->output->WriteString(fragment);
        }
    }
    // Cleared after this control's own entry, so only the first control written is affected and
    // its children open their own containers.
    context->suppressContainer = false;

    // Buttons need a caption and the DocumentsSubControls flag, and both the Shown and Documented
    // bits.
    if (GetCaptionType() != 0 && HasFlag(MControlFlag::DocumentsSubControls)) {
        for (int32_t i = 0; i < GetCaptionButtonCount(); ++i) {
            MCaptionButton* button = GetCaptionButton(i);
            const uint16_t wanted = MCaptionButton::Shown | MCaptionButton::Documented;
            if ((button->GetFlags() & wanted) == wanted)
                WriteCaptionButtonDocumentation(this, button, context);
        }
    }

    // Control kinds are collected only inside a window that has no owner window.
    MControl* window = GetWindow();
    if (window && !window->GetOwnerWindow()) {
        const MString kind = entry.GetAttribute(MDocumentationNames::kControlName, MString());
        // Checked first so that a kind already known takes no screenshot.
        if (!kind.IsEmpty() && !context->FindControlKind(kind))
            context->AddControlKind(kind, ControlKindHTML(this, entry, kind, context));
    }

    if (HasFlag(MControlFlag::DocumentsSubControls)) {
        for (int32_t i = 0; i < GetChildCount(); ++i) {
            MControl* child = GetChild(i);
            // Hidden children and those flagged InputWhileParentClosed are skipped.
            if (child->HasFlag(MControlFlag::InputWhileParentClosed) || !child->IsShown())
                continue;
            // DocumentationWalk children get the full walk; the others only their callback, and
            // only in documentation mode.
            if (child->HasFlag(MControlFlag::DocumentationWalk))
                child->WriteDocumentation(context);
            else if (IsDocumentationModeOn())
                child->GenerateDocCallback(context);
            // When the picture's size differs from this child's current size, the window is shot
            // again before the next child.
            const MVector2DT<int> shown = child->GetCurrentSize();
            MBitmap* picture = context->windowPicture;
            if (picture && (picture->GetWidth() != shown.x || picture->GetHeight() != shown.y))
                RetakeWindowPicture(this, context);
        }
    }

    // Closed after the children, so their fragments sit inside this container.
    if (containerOpened)
        context->output->WriteString("</div>");
    // The control's own callback fires last, after all its children.
    if (IsDocumentationModeOn())
        GenerateDocCallback(context);
}

void MControl::GenerateDoc(MXMLItem* item)
{
    if (!GetHelp().IsEmpty())
        item->SetAttribute(MDocumentationNames::kInfo, GetHelp());
}

// --- Sub-windows ---------------------------------------------------------------------

void ShowWindowDocumentation(MControl* window, MDocumentationContext* context, const MString& anchor, int32_t mode)
{
    // "#" skips the duplicate check; any other anchor, or the id for an empty one, is recorded so
    // the window is documented once per run.
    if (anchor != "#") {
        const MString name = anchor.IsEmpty() ? window->GetId() : anchor;
        if (context->documentedWindows.FindSorted(name) >= 0)
            return;
        context->documentedWindows.InsertSorted(name);
    }
    // The control's window, or the control itself when it has none.
    MControl* own = window->GetWindow() ? window->GetWindow() : window;
    // The window is reset, laid out, refreshed and waited on with 2500, then reset again and fully
    // repainted before the screenshot below.
    if (IsDocumentationModeOn()) {
        window->ResetState();
        own->ComputeSizesNow();
        own->Refresh();
        own->WaitWhileProcessing(2500);
        window->ResetState();
        own->MarkAllDirty();
        own->PaintNow();
    }

    // The context points at this local picture only while the window is written; the previous
    // picture and window depth come back on both the normal and the throwing path.
    MBitmap picture;
    MBitmap* previousPicture = context->windowPicture;
    const int32_t previousWindowDepth = context->windowDepth;
    context->windowPicture = &picture;
    try {
        // Thrown inside the try, so the context is restored before it leaves.
        if (!window->IsShown())
            MThrow("Window has been unexpectedly closed.");
        MWindows* windows = MWindows::Get();
        if (MWindowSystem* system = windows ? windows->GetWindowSystem() : nullptr)
            system->GetScreenShot(own, picture);
        // Records the nesting at which this window was entered.
        context->windowDepth = context->depth;
        // Mode -1 picks the sub-window form only when called from inside a walk: at depth 0 it
        // writes the plain form.
        const bool subWindow = mode == 1 || (mode == -1 && context->depth > 0);
        if (!subWindow) {
            window->WriteDocumentation(context);
        } else if (window->IsWindow()) {
            const int32_t level = context->headingLevel;
            // One level deeper, except for control type 2.
            if (window->GetControlType() != 2)
                ++context->headingLevel;
            context->output->WriteLine("<div class=\"subwindow\">");
            // The subwindow div replaces the first control's container div.
            context->suppressContainer = true;
            window->WriteDocumentation(context);
            context->suppressContainer = false;
            context->output->WriteLine("</div>");
            context->headingLevel = level;
        } else {
            // Neither wrapper nor suppressed container: only one level deeper.
            const int32_t level = context->headingLevel;
            ++context->headingLevel;
            window->WriteDocumentation(context);
            context->headingLevel = level;
        }
    } catch (...) {
        context->windowPicture = previousPicture;
        context->windowDepth = previousWindowDepth;
        throw;
    }
    context->windowPicture = previousPicture;
    context->windowDepth = previousWindowDepth;
}

void MControl::ShowSubWindowForDocumentation(MDocumentationContext* context, const MString& title, int32_t)
{
    // The caption type stays as it is; only the text changes.
    if (!title.IsEmpty())
        SetCaption(title, GetCaptionType());
    SetFlag(MControlFlag::AutoSaveState, false);
    SetFlag(MControlFlag::CloseWhenDeactivated, false);
    Show();
    // Mode 1 forces the sub-window form; the owned window is closed on both the normal and the
    // throwing path.
    try {
        ShowWindowDocumentation(this, context, MString(), 1);
    } catch (...) {
        CloseOwnedWindow();
        throw;
    }
    CloseOwnedWindow();
}
