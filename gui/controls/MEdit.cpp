// The edit's text model: the text, caret and selection, the line table of
// a multi-line edit, scrolling, the caret blink, properties, clipboard,
// saved state and the XML form. Input and painting are in MEditInput.cpp.

#include "gui/controls/MEdit.h"

#include <algorithm>

#include "core/MException.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MFont.h"
#include "core/MTranslate.h"
#include "gui/MDocumentation.h"
#include "gui/lists/MMenu.h"
#include "gui/MMessageBoxes.h"
#include "gui/MXmlAttributes.h"
#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MScrollBar.h"
#include "gui/controls/MEditText.h"
#include "io/MClipboard.h"
#include "io/MXMLItem.h"
#include "values/MGUIEnumerations.h"

namespace {

// The caret blink interval handed to Start; each tick toggles the caret.
constexpr int32_t kEditCaretPeriod = 200;

// A boolean XML attribute is applied only when present and readable as an integer, and any
// non-zero number turns the setting on.
void ReadEditFlag(const MXMLItem& element, const char* name, MEdit& edit, void (MEdit::*set)(bool))
{
    int32_t value = 0;
    if (ReadIntAttribute(element, name, value))
        (edit.*set)(value != 0);
}

} // namespace

MEdit::MEdit(MControl* parent, const MString& id, const MString& text, bool keyboardButton)
    : MControl(parent, id), fText(text)
{
    // Wrapping and clipboard use start on, and multi-line mode starts off until SetMultiLine
    // switches it on.
    fFlags.Set(kWrapLinesBit, true);
    fFlags.Set(kClipboardBit, true);
    SetControlType(MControlType::EnumFromName("edit"));
    SetFlag(MControlFlag::PressRedraw);
    SetFlag(MControlFlag::UpperCase, false);
    // The vertical layout ratio starts at 0; MMultiLineEdit raises it to 100.
    SetLayoutRatio({GetLayoutRatio().x, 0});
    ApplyStyleDefaults();
    // Hidden until the multi-line mode shows them.
    fVerticalBar = new MScrollBar(this, "VScrollBar", MScrollBar::kVertical, 0, 100, 0, 10, 1);
    fVerticalBar->SetVisible(false);
    // Both bars report to OnScroll, which copies their positions into the scroll state.
    fVerticalBar->OnChange.AddHandler(this, &MEdit::OnScroll);
    (new MLayoutRight(this))->AddControl(fVerticalBar);
    fHorizontalBar = new MScrollBar(this, "HScrollBar", MScrollBar::kHorizontal, 0, 100, 0, 10, 1);
    fHorizontalBar->SetVisible(false);
    fHorizontalBar->OnChange.AddHandler(this, &MEdit::OnScroll);
    (new MLayoutBottom(this))->AddControl(fHorizontalBar);
    if (keyboardButton)
        CreateKeyboardButton();
}

MEdit::~MEdit()
{
    delete fKeyboardWindow;
    delete fContextMenu;
    Stop();
}

// --- Text, caret and selection ------------------------------------------------------

MString MEdit::GetText()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fText;
}

void MEdit::SetText(const MString& text)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Exact comparison: a text that differs only in letter case is a new text.
    if (text == fText)
        return;
    fText = text;
    // Re-setting the cursor clamps it into the new text, so cursor 10 in a 4-character text
    // becomes 4.
    SetCursorPos(fCursor);
    RebuildLines();
    ClearSelection();
    Invalidate();
}

MString MEdit::GetDisplayText()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // Multi-line edits are never masked; a single-line edit with a display char shows it once per
    // character, so '*' over "abc" gives "***".
    if (IsMultiLine() || fDisplayChar == 0)
        return fText;
    MString shown;
    shown.AppendRepeated(fDisplayChar, fText.GetLength());
    return shown;
}

int32_t MEdit::GetCursorPos()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    return fCursor;
}

void MEdit::SetCursorPos(int32_t position)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // The clamp allows the caret to sit after the last character.
    position = std::clamp(position, 0, fText.GetLength());
    if (position != fCursor) {
        fCursor = position;
        Invalidate();
    }
}

void MEdit::GetSelection(int32_t& start, int32_t& end)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // A negative fSelectionEnd means no selection, reported as -1 for both ends.
    if (fSelectionEnd < 0) {
        start = end = -1;
        return;
    }
    // The stored caret positions are returned as inclusive character indices capped at the last
    // character: anchor 5 and end 2 give start 2 and end 4.
    const int32_t last = fText.GetLength() - 1;
    start = std::min({fSelectionAnchor, fSelectionEnd, last});
    end = std::min(std::max(fSelectionAnchor, fSelectionEnd) - 1, last);
}

void MEdit::SetSelection(int32_t anchor, int32_t end)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (anchor != fSelectionAnchor || end != fSelectionEnd) {
        fSelectionAnchor = anchor;
        fSelectionEnd = end;
        Invalidate();
    }
}

void MEdit::ClearSelection()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (fSelectionEnd >= 0)
        Invalidate();
    // The anchor follows the caret, so a later ExtendSelection selects from here.
    fSelectionEnd = -1;
    fSelectionAnchor = fCursor;
}

void MEdit::ExtendSelection()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Only the selection end moves to the caret; the anchor stays where it was.
    if (fSelectionEnd != fCursor) {
        fSelectionEnd = fCursor;
        Invalidate();
    }
}

void MEdit::DeleteSelection()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (fSelectionEnd < 0)
        return;
    int32_t start = 0, end = 0;
    GetSelection(start, end);
    // Only a non-empty range is deleted, but the caret moves to the start either way.
    if (start >= 0 && end >= start)
        fText.Delete(start, end - start + 1);
    SetCursorPos(start);
    ClearSelection();
    RebuildLines();
}

void MEdit::InsertChar(char16_t character)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Typing replaces any selection.
    DeleteSelection();
    // The caret is clamped to the text length before the insert.
    const int32_t at = std::min(fCursor, fText.GetLength());
    fText.InsertChar(at, character);
    fCursor = at + 1;
    fSelectionAnchor = fCursor;
    RebuildLines();
    EnsureCaretVisible();
    Invalidate();
    PostOnChange();
}

bool MEdit::IsWindowLaidOut() const { return GetWindow() && GetWindow()->HasFlag(MControlFlag::LaidOut); }

// --- Properties --------------------------------------------------------------------------

void MEdit::SetWrapLines(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsWrapLines() == on)
        return;
    fFlags.Set(kWrapLinesBit, on);
    if (IsWindowLaidOut()) {
        RebuildLines();
        Invalidate();
    }
}

void MEdit::SetMultiLine(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsMultiLine() != on) {
        fFlags.Set(kMultiLineBit, on);
        if (IsWindowLaidOut()) {
            RebuildLines();
            Invalidate();
        }
    }
    // The scroll bars are updated even when the mode did not change.
    UpdateScrollBars();
}

void MEdit::SetReadOnly(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFlags.Set(kReadOnlyBit, on);
    // A read-only edit hides its keyboard button.
    if (fKeyboardButton)
        fKeyboardButton->SetVisible(!on);
}

void MEdit::SetCenterText(bool on)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsCenterText() != on) {
        fFlags.Set(kCenterTextBit, on);
        Invalidate();
    }
}

void MEdit::SetMaxLength(int32_t length)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (length == fMaxLength)
        return;
    fMaxLength = length;
    // A lower limit truncates the text at once: a limit of 3 on "hello" leaves "hel", and a
    // negative limit empties it.
    if (fText.GetLength() > length) {
        fText = fText.Mid(0, std::max(length, 0));
        Invalidate();
    }
}

void MEdit::SetFilter(const MCharFilter::Interface* filter)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (filter != fFilter) {
        fFilter = filter;
        Refresh();
    }
}

void MEdit::SetHint(const MString& hint)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fHint = hint;
}

void MEdit::CopySettings(MEdit* from, MEdit* to)
{
    // The source is locked for reading and the target for writing.
    MSynchronizationGuard fromGuard(from->GetLock(), MERWLock::kRead);
    MSynchronizationGuard toGuard(to->GetLock(), MERWLock::kWrite);
    to->SetText(from->fText);
    to->SetFont(from->GetFontId());
    // The caret is clamped into the target's text after SetText, while the selection ends are
    // copied as they are.
    to->fCursor = std::clamp(from->fCursor, 0, to->fText.GetLength());
    to->fSelectionAnchor = from->fSelectionAnchor;
    to->fSelectionEnd = from->fSelectionEnd;
    to->fMaxLength = from->fMaxLength;
    to->fFilter = from->fFilter;
    to->fDisplayChar = from->fDisplayChar;
    to->fHint = from->fHint;
    to->fRows = from->fRows;
    // The mode setters come after the raw copies, so any rebuild they trigger uses the copied
    // text.
    to->SetMultiLine(from->IsMultiLine());
    to->SetWrapLines(from->IsWrapLines());
    to->SetCenterText(from->IsCenterText());
    to->SetClipboardAllowed(from->IsClipboardAllowed());
    to->SetMinimalClientSize(from->GetMinimalClientSize());
    to->Invalidate();
}

// --- Clipboard ------------------------------------------------------------------------------

bool MEdit::CopySelection()
{
    bool copied = false;
    // A failure inside the entry point goes to ShowClipboardError and leaves copied false, which
    // CutToClipboard checks.
    MEntryPointShowingMessage(
        "MEdit::CopyToClipboard",
        [this, &copied] {
            MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
            int32_t start = 0, end = 0;
            GetSelection(start, end);
            // Nothing is copied without a selection; the inclusive ends give end - start + 1
            // characters, so 2..4 copies 3.
            if (start >= 0) {
                MClipboard::SetText(fText.Mid(start, end - start + 1));
                copied = true;
            }
        },
        [this](const MString& message) { ShowClipboardError(message); });
    return copied;
}

void MEdit::CopyToClipboard() { CopySelection(); }

void MEdit::PasteFromClipboard()
{
    MEntryPointShowingMessage(
        "MEdit::PasteFromClipboard",
        [this] {
            // Read first: a clipboard failure leaves the edit as it was.
            MString pasted = MClipboard::GetText();
            MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
            DeleteSelection();
            // The selection is removed even when the text is full and nothing gets pasted.
            if (fText.GetLength() >= fMaxLength)
                return;
            // The text is reduced by the filter (in single-line form when not multi-line) and cut
            // to the room left: a limit of 10 with 7 characters keeps the first 3.
            MCharFilter::ReducePastedText(pasted, *fFilter, !IsMultiLine());
            const int32_t room = fMaxLength - fText.GetLength();
            if (pasted.GetLength() > room)
                pasted = pasted.Mid(0, room);
            const int32_t at = std::min(fCursor, fText.GetLength());
            fText.Insert(at, pasted);
            fCursor = at + pasted.GetLength();
            fSelectionAnchor = fCursor;
            RebuildLines();
            Invalidate();
            PostOnChange();
        },
        [this](const MString& message) { ShowClipboardError(message); });
}

void MEdit::CutToClipboard()
{
    // Only what reached the clipboard is removed; the copy runs without the
    // lock, since a failure shows a modal box.
    if (!CopySelection())
        return;
    // The selection is deleted only after a successful copy.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    DeleteSelection();
    ClearSelection();
    Invalidate();
    PostOnChange();
}

void MEdit::ShowClipboardError(const MString& message) { ShowErrorMessage(MContent(message), this); }

// --- Lines and scrolling ---------------------------------------------------------------------

void MEdit::RebuildLines()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (IsMultiLine()) {
        fLines.Clear(false, true);
        const MRectT<int> rect = TextRect();
        const int32_t width = rect.x2 + 1 - rect.x1;
        MFont* font = GetFont();
        // Without a width or a font, the table stays empty, but the scroll bars are still updated.
        if (width >= 1 && font) {
            if (!fText.IsEmpty()) {
                // With wrapping, lines are split to the width; without it, SplitLines returns the
                // widest line, which becomes the horizontal scroll range.
                if (IsWrapLines())
                    MEditText::WrapLines(*font, fText, width, fLines);
                else
                    fWidestLine = MEditText::SplitLines(*font, fText, fLines);
            }
            // An empty text still gets one empty line, so the caret always has a line.
            if (fLines.IsEmpty())
                fLines.Add(Line{0, 0});
            // The first visible line is clamped into the new table.
            fFirstVisibleLine = std::clamp(fFirstVisibleLine, 0, fLines.GetCount() - 1);
            const int32_t height = font->GetLineHeight();
            // Only whole lines count: 100 pixels at 14 per line give 7 visible lines.
            fVisibleLines = height > 0 ? (rect.y2 + 1 - rect.y1) / height : 0;
        }
    }
    UpdateScrollBars();
}

void MEdit::UpdateScrollBars()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!IsMultiLine()) {
        fVerticalBar->SetVisible(false);
        fHorizontalBar->SetVisible(false);
        return;
    }
    fHorizontalBar->SetVisible(!IsWrapLines());
    if (!IsWrapLines()) {
        const MRectT<int> rect = TextRect();
        // The bar's position is read back, so the edit follows whatever position the bar kept.
        fHorizontalBar->SetRange(0, fWidestLine, fScrollPosition, rect.x2 - rect.x1, false);
        fScrollPosition = fHorizontalBar->GetPosition();
    }
    fVerticalBar->SetVisible(true);
    // The vertical range runs over line indices, with a page of fVisibleLines.
    fVerticalBar->SetRange(0, fLines.GetCount() - 1, fFirstVisibleLine, fVisibleLines, false);
    fFirstVisibleLine = fVerticalBar->GetPosition();
}

void MEdit::OnScroll(MOnNotifyParams*)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fFirstVisibleLine = fVerticalBar->GetPosition();
    fScrollPosition = fHorizontalBar->GetPosition();
    Invalidate();
}

int32_t MEdit::GetCursorLine()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const int32_t count = fLines.GetCount();
    for (int32_t i = 0; i < count; ++i) {
        const int32_t d = fCursor - fLines[i].start;
        if (d >= 0 && (i == count - 1 || d <= fLines[i].count))
            return i;
    }
    // An empty table returns -1.
    return count - 1;
}

void MEdit::EnsureCaretVisible()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    if (!IsMultiLine() || fLines.IsEmpty())
        return;
    const int32_t line = GetCursorLine();
    if (line < fFirstVisibleLine || line >= fFirstVisibleLine + fVisibleLines) {
        fFirstVisibleLine = line < fFirstVisibleLine ? line : line + 1 - fVisibleLines;
        UpdateScrollBars();
        Invalidate();
    }
    // Horizontal following applies only to unwrapped lines, with x the pixel width from the line
    // start to the caret.
    if (!IsWrapLines() && line >= 0) {
        const MRectT<int> rect = TextRect();
        const int32_t width = rect.x2 + 1 - rect.x1;
        const int32_t x = TextWidth(GetFont(), fText, fLines[line].start, fCursor - fLines[line].start);
        // A caret left of the view is scrolled to; one past the right edge is scrolled into the
        // last column.
        if (x < fScrollPosition)
            SetHorizontalScroll(x);
        else if (x >= fScrollPosition + width)
            SetHorizontalScroll(x + 1 - width);
    }
}

void MEdit::SetHorizontalScroll(int32_t x)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Negative positions become 0, and the upper bound comes from the bar.
    x = std::max(x, 0);
    if (x != fScrollPosition) {
        fScrollPosition = x;
        UpdateScrollBars();
    }
}

int32_t MEdit::TextWidth(MFont* font, const MString& text, int32_t start, int32_t count)
{
    // Without a font, every width is zero.
    return font ? MEditText::Width(*font, text, start, count) : 0;
}

// --- Caret ------------------------------------------------------------------------------------

void MEdit::ShowCaret()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    // Showing makes the caret visible and restarts the blink timer.
    fCaretShown = 1;
    Invalidate();
    Start(kEditCaretPeriod);
}

void MEdit::HideCaret()
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    fCaretShown = 0;
    Invalidate();
    if (IsRunning())
        Stop();
}

void MEdit::OnCaretTimer()
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        // Each tick flips the caret between 1 and 0.
        fCaretShown = 1 - fCaretShown;
        InvalidateRect(GetClientRect());
    }
    // PaintNow runs after the lock is released.
    PaintNow();
}

// --- Sizes and placement ------------------------------------------------------------------------

void MEdit::GetMinimalContentSize(int32_t& width, int32_t& height)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    (void)width;
    MFont* font = GetFont();
    // Only the height is set, as rows times line height (3 rows of 14 pixels give 42); the width
    // is left as it was passed.
    height = fRows * (font ? font->GetLineHeight() : 0);
}

void MEdit::UpdatePlacement()
{
    MControl::UpdatePlacement();
    // The lines are rebuilt for the new text rectangle.
    RebuildLines();
}

// --- Saved state and the XML form ---------------------------------------------------------------

bool MEdit::SaveState(MXMLItem& item)
{
    // Saving always reports success.
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    MControl::SaveState(item);
    item.SetAttribute("text", fText);
    return true;
}

void MEdit::LoadState(MXMLItem& item)
{
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        MControl::LoadState(item);
        // The stored text is assigned directly, and a missing attribute keeps the current text.
        fText = item.GetAttribute("text", fText);
    }
    OnRestore.Fire(MOnNotifyParams(nullptr, this));
}

void MEdit::LoadFromXml(const MXMLItem& element)
{
    MControl::LoadFromXml(element);
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    ReadEditFlag(element, "wraplines", *this, &MEdit::SetWrapLines);
    ReadEditFlag(element, "readonly", *this, &MEdit::SetReadOnly);
    // The flags and the limit are applied before the text and the cursor, so SetCursorPos clamps
    // into the loaded text.
    ReadEditFlag(element, "multiline", *this, &MEdit::SetMultiLine);
    ReadEditFlag(element, "centertext", *this, &MEdit::SetCenterText);
    int32_t number = 0;
    if (ReadIntAttribute(element, "maxlength", number))
        SetMaxLength(number);
    if (const MAttribute* text = element.FindAttribute("text"))
        SetText(text->value);
    if (ReadIntAttribute(element, "cursorpos", number))
        SetCursorPos(number);
    // Only the first character of showchar is used.
    if (const MAttribute* shown = element.FindAttribute("showchar"); shown && !shown->value.IsEmpty())
        fDisplayChar = shown->value[0];
    // Starting from the current selection lets either attribute alone replace just one end.
    int32_t start = 0, end = 0;
    GetSelection(start, end);
    const bool hasStart = ReadIntAttribute(element, "selectionstart", start);
    const bool hasEnd = ReadIntAttribute(element, "selectionend", end);
    if (hasStart || hasEnd)
        SetSelection(start, end);
    if (const MAttribute* filter = element.FindAttribute("filter"))
        SetFilter(&MCharFilter::FromEditAttribute(filter->value));
}

// --- Documentation ------------------------------------------------------------------------------

void MEdit::GenerateDoc(MXMLItem* item)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    MControl::GenerateDoc(item);
    item->SetAttribute(MDocumentationNames::kControlName, MTranslateMessage("Edit"));
    item->SetAttribute(MDocumentationNames::kControl,
                       MTranslateMessage("Edit control provides standard way to specify any kind of text string. It "
                                         "can have limited length or limited set of allowed characters. "));
    static const char* const lines[] = {
        "<control>Shift+arrows/home/end</control> modifies selection.",
        "<control>Ctrl+C</control> copies selected text to clipboard.",
        "<control>Ctrl+V</control> pastes text from clipboard replacing selected text or inserting it into current "
        "cursor position.",
        "<control>Ctrl+A</control> selects the whole text.",
        "<control>Ctrl+Tab</control> inserts a tabulator character. This combination is provided because tab key "
        "alone moves keyboard focus to the next control.",
    };
    // Each usage line is translated and added as its own documentation item.
    for (const char* line : lines)
        AddDocumentationItem(item, line);
}

void MEdit::AddDocumentationItem(MXMLItem* item, const char* text)
{
    item->AddSubItem(MDocumentationNames::kControlItem)->text = MTranslateMessage(text);
}

// --- MMultiLineEdit -------------------------------------------------------------------------------

MMultiLineEdit::MMultiLineEdit(MControl* parent, const MString& id, const MString& text, bool keyboardButton)
    : MEdit(parent, id, text, keyboardButton)
{
    // The base constructor's vertical ratio of 0 is raised to 100.
    SetMultiLine(true);
    SetLayoutRatio({GetLayoutRatio().x, 100});
}
