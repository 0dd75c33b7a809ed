// The edit's interactive side: mouse, wheel, keys, characters and focus,
// the point-to-character mapping, the cursor and the painting.

#include <algorithm>

#include "core/MStringDiacritics.h"
#include "core/MSynchronizationObject.h"
#include "graphics/MDrawer.h"
#include "graphics/MFont.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MScrollBar.h"
#include "values/MGUIEnumerations.h"

namespace {

// The low bit is left clear here because Paint and PaintSingleLine OR in 1 when the text is
// centred.
constexpr uint8_t kEditSingleLineFormat = 24; // single line, vertically centred
constexpr uint8_t kEditMultiLineFormat = 16;  // single line, top-aligned
const MColor kEditInvertWhite{255, 255, 255, 255};

// OnDoubleClick uses this to find word edges. Each character first goes through MFoldDiacritic,
// and only ASCII letters and digits in the result count as word characters. Space, punctuation and
// everything else end a word.
bool IsEditWordCharacter(char16_t character)
{
    const char16_t base = MFoldDiacritic(character);
    return (base >= 'A' && base <= 'Z') || (base >= 'a' && base <= 'z') || (base >= '0' && base <= '9');
}

// These are the key-ups OnKeyUp always consumes in an editable edit, plus any letter or digit key
// code. They then never reach MControl::OnMessage.
bool IsEditKeyUpHandled(uint32_t key)
{
    switch (key) {
    case kKeyHome:
    case kKeyEnd:
    case kKeyBackspace:
    case kKeyLeft:
    case kKeyRight:
    case kKeySpace:
    case kKeyDelete:
        return true;
    default:
        return (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    }
}

// The selection highlight and the one-pixel caret are both drawn by inverting with white. Drawing
// the same rectangle twice restores what was under it.
void InvertEditRect(MDrawer* drawer, const MRectT<int>& rect)
{
    drawer->FillRectangle(rect, kEditInvertWhite, MColorOp::Invert);
}

} // namespace

// --- Messages ---------------------------------------------------------------------------

int32_t MEdit::OnMessage(MGUIMessage& message)
{
    // Mouse positions become control-relative here, which is what PositionFromPoint and
    // OnDoubleClick expect.
    const MVector2DT<int> origin = GetOrigin();
    const int32_t x = message.x - origin.x, y = message.y - origin.y;
    switch (message.kind) {
    // With shift held, the selection grows to the clicked position. Otherwise it is dropped and
    // only the caret moves.
    case kMsgLeftDown: {
        MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
        SetCursorPos(PositionFromPoint(x, y));
        if (message.modifiers & kModShift)
            ExtendSelection();
        else
            ClearSelection();
        EnsureCaretVisible();
        return 1;
    }
    // The right-down is consumed so the context menu opens on the matching right-up.
    case kMsgRightDown:
        return 1;
    case kMsgRightUp:
        ShowContextMenu();
        return 1;
    case kMsgLeftDoubleClick:
        OnDoubleClick(x, y);
        return 1;
    // A move drags the selection only while the left button is held. Plain hovering falls through
    // to the base.
    case kMsgMouseMove:
        if (!HasFlag(MControlFlag::LeftButtonHeld))
            break;
        {
            MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
            SetCursorPos(PositionFromPoint(x, y));
            ExtendSelection();
            EnsureCaretVisible();
        }
        return 1;
    // The wheel scrolls only multi-line edits, through the vertical bar. Single-line edits leave
    // it to the base.
    case kMsgWheel:
        if (IsMultiLine())
            return fVerticalBar->SendMessage(message);
        break;
    case kMsgKeyDown: {
        // Clipboard keys run without the lock: a failure shows a modal box.
        if (const int32_t result = OnClipboardKey(message))
            return result;
        // OnKeyDown is entered holding the read lock.
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        if (const int32_t result = OnKeyDown(message))
            return result;
        break;
    }
    case kMsgKeyUp:
        if (const int32_t result = OnKeyUp(message))
            return result;
        break;
    case kMsgCharacter:
        if (message.character >= 32)
            return OnCharacter(message);
        // Return and tab stay unhandled so that their key-downs follow.
        break;
    // Focus changes start or stop the caret, then still reach the base.
    case kMsgFocusGained:
        ShowCaret();
        break;
    case kMsgFocusLost:
        HideCaret();
        break;
    default:
        break;
    }
    // Every message not returned above, including the focus changes, goes on to the base control.
    return MControl::OnMessage(message);
}

// A typed character is inserted only if the edit is editable, the text is shorter than fMaxLength
// and the filter accepts it. For example, with a maximum of 5 and five characters present, a sixth
// is dropped. The message counts as handled even when the character is refused.
int32_t MEdit::OnCharacter(const MGUIMessage& message)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    const char16_t character = static_cast<char16_t>(message.character);
    if (!IsReadOnly() && fText.GetLength() < fMaxLength && fFilter->Accept(character))
        InsertChar(character);
    return 1;
}

// Key-ups follow the set OnKeyDown acts on, so the base sees none of them. A read-only edit
// consumes no key-ups.
int32_t MEdit::OnKeyUp(const MGUIMessage& message)
{
    if (IsReadOnly())
        return 0;
    const uint32_t key = message.key;
    if (IsEditKeyUpHandled(key))
        return 1;
    if ((key == kKeyUp || key == kKeyDown) && IsMultiLine())
        return 1;
    // In a single-line edit, return's key-up is consumed only when OnEnter has a handler to post
    // to.
    if (key == kKeyReturn && (IsMultiLine() || OnEnter.GetHandlerCount() > 0))
        return 1;
    return 0;
}

void MEdit::FinishCaretMove(const MGUIMessage& message)
{
    if (message.modifiers & kModShift)
        ExtendSelection();
    else
        ClearSelection();
    EnsureCaretVisible();
}

// Rebuilding the lines has to come before EnsureCaretVisible, which works from the rebuilt lines.
// The change event is posted even when nothing was removed, such as backspace at position 0.
void MEdit::FinishDeletion()
{
    ClearSelection();
    RebuildLines();
    EnsureCaretVisible();
    Invalidate();
    PostOnChange();
}

// The pixel width from the start of line current up to the cursor gives x. That x is then turned
// back into a character in line target. If 3 characters measure 21 pixels, the cursor lands on the
// character of the target line at 21 pixels.
void MEdit::MoveToLineColumn(int32_t current, int32_t target)
{
    MFont* font = GetFont();
    if (!font)
        return;
    const Line from = fLines[current], to = fLines[target];
    const int32_t x = MEditText::Width(*font, fText, from.start, fCursor - from.start);
    SetCursorPos(to.start + MEditText::CharIndexAt(*font, fText, to.start, to.count, x));
}

// GetCursorLine and lastLine are read before the write lock is taken. lastLine is -1 when there
// are no lines.
int32_t MEdit::OnKeyDown(const MGUIMessage& message)
{
    const bool command = (message.modifiers & kModCommand) != 0;
    const bool multi = IsMultiLine();
    const int32_t line = multi ? GetCursorLine() : 0;
    const int32_t lastLine = fLines.GetCount() - 1;
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    switch (message.key) {
    case kKeyHome:
        // In multi-line mode, Home and End go to the ends of the cursor's line. In single-line
        // mode, or when the cursor line is -1, they go to the ends of the whole text.
        SetCursorPos(multi && line >= 0 ? fLines[line].start : 0);
        FinishCaretMove(message);
        return 1;
    case kKeyEnd:
        SetCursorPos(multi && line >= 0 ? fLines[line].start + fLines[line].count : fText.GetLength());
        FinishCaretMove(message);
        return 1;
    // The cursor steps back first, and then the character now under it is removed. For "abc" with
    // the cursor at 2, the cursor becomes 1 and 'b' goes, leaving "ac".
    case kKeyBackspace:
        if (IsReadOnly())
            return 0;
        if (HasSelection())
            DeleteSelection();
        else if (fCursor > 0) {
            SetCursorPos(fCursor - 1);
            fText.Delete(fCursor, 1);
        }
        FinishDeletion();
        return 1;
    // A forward delete removes the character under the cursor without moving it.
    case kKeyDelete:
        if (IsReadOnly())
            return 0;
        if (HasSelection())
            DeleteSelection();
        else if (fCursor < fText.GetLength())
            fText.Delete(fCursor, 1);
        FinishDeletion();
        return 1;
    // A tab character is inserted only with the command modifier. A plain tab is left to the base.
    case kKeyTab:
        if (IsReadOnly() || !command)
            return 0;
        InsertChar(9);
        return 1;
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyUp:
    case kKeyDown: {
        if (!multi || line < 0)
            return 0;
        const int32_t step = (message.key == kKeyPageUp || message.key == kKeyPageDown) ? fVisibleLines : 1;
        const bool up = message.key == kKeyPageUp || message.key == kKeyUp;
        if (up && line > 0)
            MoveToLineColumn(line, std::max(line - step, 0));
        else if (!up && line < lastLine)
            MoveToLineColumn(line, std::min(line + step, lastLine));
        FinishCaretMove(message);
        return 1;
    }
    // Return adds a newline in multi-line mode. In single-line mode it posts OnEnter and counts as
    // handled only if the post succeeded.
    case kKeyReturn:
        if (IsReadOnly())
            return 0;
        if (multi) {
            InsertChar(10);
            return 1;
        }
        return OnEnter.Post(MGetGlobalEventProcessor(), MOnNotifyParams(nullptr, this)) ? 1 : 0;
    // With command, the caret jumps over characters above 32. In "foo bar" with the cursor at 7,
    // command+left starts at 6 and walks back to 4, where fText[3] is the space.
    case kKeyLeft:
    case kKeyRight: {
        const bool left = message.key == kKeyLeft;
        int32_t position = fCursor + (left ? -1 : 1);
        if (command) {
            if (left)
                while (position > 0 && fText[position - 1] > 32)
                    --position;
            else
                while (position < fText.GetLength() && fText[position] > 32)
                    ++position;
        }
        if (message.modifiers & kModShift) {
            SetCursorPos(position);
            ExtendSelection();
        } else {
            // Without shift, an existing selection collapses to its lower edge for left or its
            // higher edge for right. The one-step position is then discarded.
            if (HasSelection())
                position = left ? std::min(fSelectionAnchor, fSelectionEnd)
                                : std::max(fSelectionAnchor, fSelectionEnd);
            SetCursorPos(position);
            ClearSelection();
        }
        EnsureCaretVisible();
        return 1;
    }
    // Space's key-down is only consumed. The space itself arrives as a character message.
    case kKeySpace:
        return IsReadOnly() ? 0 : 1;
    // Setting the anchor to 0 before moving the cursor to the end makes ExtendSelection span the
    // whole text.
    case 'A':
        if (!command)
            return 0;
        fSelectionAnchor = 0;
        SetCursorPos(fText.GetLength());
        ExtendSelection();
        Invalidate();
        return 1;
    default:
        return 0;
    }
}

// Only command+C and command+V are handled here, and only while the clipboard is allowed. Copy
// works in a read-only edit, but paste does not.
int32_t MEdit::OnClipboardKey(const MGUIMessage& message)
{
    if (!(message.modifiers & kModCommand) || !IsClipboardAllowed())
        return 0;
    if (message.key == 'C') {
        CopyToClipboard();
        return 1;
    }
    if (message.key == 'V' && !IsReadOnly()) {
        PasteFromClipboard();
        return 1;
    }
    return 0;
}

// The cursor moves to the clicked character. The selection then spreads both ways over word
// characters, so a click inside "hello" in "hello world" gives anchor 0 and end 5.
void MEdit::OnDoubleClick(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kWrite);
    SetCursorPos(PositionFromPoint(x, y));
    int32_t anchor = fCursor, end = fCursor;
    while (anchor > 0 && IsEditWordCharacter(fText[anchor - 1]))
        --anchor;
    while (end < fText.GetLength() && IsEditWordCharacter(fText[end]))
        ++end;
    fSelectionAnchor = anchor;
    fSelectionEnd = end;
    EnsureCaretVisible();
    Invalidate();
}

// --- Points and the cursor ------------------------------------------------------------------

int32_t MEdit::PositionFromPoint(int32_t x, int32_t y)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    // When the text is centred, clicks never move the cursor.
    if (IsCenterText())
        return fCursor;
    const MRectT<int> rect = TextRect();
    const MString text = GetDisplayText();
    MFont* font = GetFont();
    if (!font)
        return fCursor;
    if (IsMultiLine()) {
        if (fLines.IsEmpty())
            return 0;
        const int32_t height = std::max(font->GetLineHeight(), 1);
        const int32_t line =
            std::max(std::min(fLines.GetCount() - 1, (fFirstVisibleLine * height + y - rect.y1) / height), 0);
        const Line target = fLines[line];
        const int32_t column =
            MEditText::CharIndexAt(*font, text, target.start, target.count, x - rect.x1 + fScrollPosition);
        return std::max(column, 0) + target.start;
    }
    // To the right of the text's left edge, the index is counted from the first visible character.
    // To its left, d is negative, and the loop adds the widths of hidden characters until d
    // reaches 0. With the scroll at 5, d at -10 and 7-pixel characters, it returns 3. If d never
    // reaches 0 the loop ends with i at 0, as long as the scroll position is at least 1.
    int32_t d = x - rect.x1;
    if (d >= 0)
        return MEditText::CharIndexAt(*font, text, fScrollPosition, text.GetLength() - fScrollPosition, d) +
               fScrollPosition;
    int32_t i = fScrollPosition - 1;
    for (; i >= 1; --i) {
        d += MEditText::Width(*font, text, i, 1);
        if (d >= 0)
            return i;
    }
    return i;
}

int32_t MEdit::HitTest(MVector2DT<int>, MCursor*&)
{
    // The ibeam cursor is looked up once and returned for every point.
    static const int32_t ibeam = MStdCursor::EnumFromName("ibeam");
    return ibeam;
}

// --- Painting -------------------------------------------------------------------------------

void MEdit::Paint(MDrawer* drawer)
{
    MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
    const MString text = GetDisplayText();
    // A selection is dropped when there is no text to show.
    if (text.IsEmpty() && HasSelection())
        ClearSelection();
    MFont* font = drawer->GetFont(GetFontId());
    if (!font)
        return;
    const MRectT<int> rect = TextRect();
    const MRectT<int> savedClip = drawer->GetClipRect();
    // Drawing is clipped to the overlap of the current clip and the text rectangle. An empty
    // overlap returns before the clip is changed, so nothing needs restoring.
    const MRectT<int> clip{std::max(savedClip.x1, rect.x1), std::max(savedClip.y1, rect.y1),
                           std::min(savedClip.x2, rect.x2), std::min(savedClip.y2, rect.y2)};
    if (clip.x1 > clip.x2 || clip.y1 > clip.y2)
        return;
    drawer->SetClipRect(clip);
    // The hint appears only while the text is empty and the edit is unfocused. It uses the italic
    // font and the vertically centred single-line format, even in multi-line mode.
    if (text.IsEmpty() && !HasFocus()) {
        if (!fHint.IsEmpty())
            if (MFont* italic = drawer->GetFont(MStdFont::EnumFromName("italic")))
                drawer->AlignedTextOut(*italic, rect, fHint, kEditSingleLineFormat | (IsCenterText() ? 1 : 0),
                                       GetColor(MStdColor::EnumFromName("text")), MColorOp::Alphablend);
    } else if (IsMultiLine())
        PaintMultiLine(drawer, *font, text, rect);
    else
        PaintSingleLine(drawer, *font, text, rect);
    drawer->SetClipRect(savedClip);
}

// Painting also scrolls. If the cursor is left of the first visible character, that character
// becomes the cursor. Otherwise the first character advances until the text up to the cursor fits
// the rectangle's width. With 10-pixel characters, a 100-pixel width and the cursor at 15, first
// ends at 5.
void MEdit::PaintSingleLine(MDrawer* drawer, MFont& font, const MString& text, const MRectT<int>& rect)
{
    const int32_t cursor = fCursor;
    int32_t first = fScrollPosition;
    // Keep the caret in view.
    if (cursor < first)
        SetHorizontalScroll(cursor);
    else
        while (MEditText::Width(font, text, first, cursor - first) > rect.x2 - rect.x1 && first < text.GetLength())
            SetHorizontalScroll(++first);
    // The scroll is read back from fScrollPosition, so the value SetHorizontalScroll stored is the
    // one drawn.
    first = fScrollPosition;
    const MString visible = text.Mid(first, text.GetLength() - first);
    drawer->AlignedTextOut(font, rect, visible, kEditSingleLineFormat | (IsCenterText() ? 1 : 0),
                           GetColor(MStdColor::EnumFromName("text")), MColorOp::Alphablend);
    int32_t start = 0, end = 0;
    GetSelection(start, end);
    if (start >= 0) {
        // The selection bounds are made relative to the first visible character and clamped at 0.
        // The width covers e - s + 1 characters, so end counts as selected.
        const int32_t s = std::max(start - first, 0), e = std::max(end - first, 0);
        const int32_t x1 = MEditText::Width(font, visible, 0, s);
        const int32_t w = MEditText::Width(font, visible, s, e - s + 1);
        InvertEditRect(drawer, {rect.x1 + x1, rect.y1, rect.x1 + x1 + w - 1, rect.y2});
    }
    // The caret is a one-pixel inverted column, drawn only in the blink's shown state and when the
    // edit is editable.
    if (fCaretShown && !IsReadOnly()) {
        const int32_t x = rect.x1 + MEditText::Width(font, visible, 0, cursor - first);
        InvertEditRect(drawer, {x, rect.y1, x, rect.y2});
    }
}

void MEdit::PaintMultiLine(MDrawer* drawer, MFont& font, const MString& text, const MRectT<int>& area)
{
    const int32_t height = font.GetLineHeight();
    const int32_t left = area.x1 - fScrollPosition;
    int32_t top = area.y1;
    int32_t start = 0, end = 0;
    GetSelection(start, end);
    const MColor color = GetColor(MStdColor::EnumFromName("text"));
    const uint8_t format = kEditMultiLineFormat | (IsCenterText() ? 1 : 0);
    // Lines are drawn from the first visible one until the next line would start below the area.
    // Each line is shifted left by the pixel scroll.
    for (int32_t i = std::max(fFirstVisibleLine, 0); i < fLines.GetCount() && top <= area.y2; ++i) {
        const Line line = fLines[i];
        const MString shown = text.Mid(line.start, line.count);
        drawer->AlignedTextOut(font, {left, top, area.x2, area.y2}, shown, format, color, MColorOp::Alphablend);
        if (start >= 0) {
            // The selection is clipped to this line's characters. s > e means it does not touch
            // this line.
            const int32_t s = std::max(start - line.start, 0), e = std::min(end - line.start, line.count - 1);
            if (s <= e) {
                const int32_t x1 = MEditText::Width(font, shown, 0, s);
                const int32_t w = MEditText::Width(font, shown, s, e - s + 1);
                InvertEditRect(drawer, {left + x1, top, left + x1 + w - 1, top + height - 1});
            }
        }
        const int32_t d = fCursor - line.start;
        // The caret is drawn on a line when the cursor lies within 0 to count characters of its
        // start. On the last line, any offset from 0 upward qualifies.
        if (d >= 0 && (i == fLines.GetCount() - 1 || d <= line.count) && fCaretShown && !IsReadOnly()) {
            const int32_t x = left + MEditText::Width(font, shown, 0, d);
            InvertEditRect(drawer, {x, top, x, top + height - 1});
        }
        // Each line takes exactly one font line height.
        top += height;
    }
}
