#pragma once
// The text entry control: a single-line field or, in multi-line mode, a
// small text editor with wrapping, scroll bars, a blinking caret, a
// selection, a maximum length, a character filter, a password character, a
// hint, the system clipboard, a context menu and an on-screen keyboard.
// Every operation takes the window lock (read to ask, write to change).

#include <cstdint>

#include "core/MArray.h"
#include "core/MCharFilter.h"
#include "core/MEvent.h"
#include "core/MTimer.h"
#include "graphics/MAlphaMask.h"
#include "gui/MControl.h"
#include "gui/controls/MEditText.h"

class MButton;
class MFont;
class MKeyboardControl;
class MMenu;
class MScrollBar;

class MEdit : public MControl, public MTimer {
public:
    using Line = MEditLine;

    MEdit(MControl* parent, const MString& id, const MString& text, bool keyboardButton);
    ~MEdit() override;

    // --- MControl -----------------------------------------------------------
    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return IsMultiLine() ? 3 : 1; }
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    bool HasOwnHelp() override { return true; }
    void GenerateDoc(MXMLItem* item) override;
    int32_t OnMessage(MGUIMessage& message) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

    // The rectangle the text is laid out and drawn in, for a client rectangle.
    virtual MRectT<int> GetTextRect(const MRectT<int>& client) { return client; }
    virtual void OnCaretTimer();
    void OnTimer() override { OnCaretTimer(); }

    // --- Text, caret and selection --------------------------------------------
    MString GetText();
    // Replaces the text unless it is the same; no change event.
    void SetText(const MString& text);
    // With a display character, every character shown as it (single-line).
    MString GetDisplayText();
    int32_t GetCursorPos();
    void SetCursorPos(int32_t position);
    // The first and last selected character; start -1 without a selection.
    void GetSelection(int32_t& start, int32_t& end);
    bool HasSelection() const { return fSelectionEnd >= 0; }
    // Stores anchor and end unchanged.
    void SetSelection(int32_t anchor, int32_t end);
    void ClearSelection();
    void ExtendSelection();
    void DeleteSelection();
    // Inserts at the cursor over the selection; the callers check read-only,
    // the maximum length and the filter.
    void InsertChar(char16_t character);

    // --- Properties ----------------------------------------------------------
    bool IsWrapLines() const { return fFlags.Has(kWrapLinesBit); }
    bool IsReadOnly() const { return fFlags.Has(kReadOnlyBit); }
    bool IsMultiLine() const { return fFlags.Has(kMultiLineBit); }
    bool IsCenterText() const { return fFlags.Has(kCenterTextBit); }
    bool IsClipboardAllowed() const { return fFlags.Has(kClipboardBit); }
    void SetWrapLines(bool on);
    void SetReadOnly(bool on);
    void SetMultiLine(bool on);
    void SetCenterText(bool on);
    void SetClipboardAllowed(bool on) { fFlags.Set(kClipboardBit, on); }
    int32_t GetMaxLength() const { return fMaxLength; }
    void SetMaxLength(int32_t length);
    const MCharFilter::Interface* GetFilter() const { return fFilter; }
    void SetFilter(const MCharFilter::Interface* filter);
    char16_t GetDisplayChar() const { return fDisplayChar; }
    void SetDisplayChar(char16_t character) { fDisplayChar = character; }
    const MString& GetHint() const { return fHint; }
    void SetHint(const MString& hint);
    int32_t GetRows() const { return fRows; }
    void SetRows(int32_t rows) { fRows = rows; }
    // Text, font, caret, selection, limits and modes, from one edit to another.
    static void CopySettings(MEdit* from, MEdit* to);

    // --- Clipboard -----------------------------------------------------------
    void CopyToClipboard();
    void PasteFromClipboard();
    // Copies the selection to the clipboard, then deletes it.
    void CutToClipboard();

    // --- Lines and scrolling ---------------------------------------------------
    void RebuildLines();
    void UpdateScrollBars();
    int32_t GetCursorLine();
    void EnsureCaretVisible();
    void SetHorizontalScroll(int32_t x);
    int32_t GetLineCount() const { return fLines.GetCount(); }
    Line GetLine(int32_t index) const { return fLines[index]; }
    int32_t GetFirstVisibleLine() const { return fFirstVisibleLine; }
    int32_t GetVisibleLines() const { return fVisibleLines; }
    int32_t GetScrollPosition() const { return fScrollPosition; }
    int32_t GetWidestLine() const { return fWidestLine; }

    // --- Caret -------------------------------------------------------------------
    void ShowCaret();
    void HideCaret();
    bool IsCaretShown() const { return fCaretShown != 0; }

    // --- Input -------------------------------------------------------------------
    // The character index for a point in control coordinates.
    int32_t PositionFromPoint(int32_t x, int32_t y);

    // --- Pop-ups ---------------------------------------------------------------------
    // The context menu's entries by id.
    enum ContextMenuId : int32_t { kMenuCopy, kMenuPaste, kMenuCut, kMenuClear };
    // A new context menu replaces the previous one and opens over the edit.
    void ShowContextMenu();
    void OnContextMenuItem(MOnNotifyParams* params);
    // The menu last opened by a right click, or null.
    MMenu* GetContextMenu() const { return fContextMenu; }
    // Opens the on-screen keyboard window over the edit (the "Key" button).
    void ShowKeyboard();
    // A keyboard serving this edit, for the caller to own and place.
    MKeyboardControl* CreateKeyboard(MControl* parent);
    // The keyboard window's OnClose: its edit's text and settings come back.
    void OnKeyboardClosed(MOnNotifyParams* params);
    MKeyboardControl* GetKeyboardWindow() const { return fKeyboardWindow; }
    MEdit* GetKeyboardEdit() const { return fKeyboardEdit; }
    // The "Key" button, or null when the edit was made without it.
    MButton* GetKeyboardButton() const { return fKeyboardButton; }
    MScrollBar* GetVerticalScrollBar() const { return fVerticalBar; }
    MScrollBar* GetHorizontalScrollBar() const { return fHorizontalBar; }

    // Posted when return is pressed in a single-line edit.
    MOnNotifyEvent OnEnter;

protected:
    // The edit's mode bits in the control's spare flag bits.
    static constexpr int kWrapLinesBit = static_cast<int>(MControlFlag::FirstFree);
    static constexpr int kReadOnlyBit = kWrapLinesBit + 1;
    static constexpr int kMultiLineBit = kWrapLinesBit + 2;
    static constexpr int kCenterTextBit = kWrapLinesBit + 3;
    static constexpr int kClipboardBit = kWrapLinesBit + 4;
    // The first spare bit left to classes built on the edit.
    static constexpr int kFirstFreeEditBit = kWrapLinesBit + 5;

    // The text rectangle for the control's client rectangle.
    MRectT<int> TextRect() { return GetTextRect(GetClientRect()); }
    // The key-down table; 0 when the key is left to the base.
    int32_t OnKeyDown(const MGUIMessage& message);
    int32_t OnKeyUp(const MGUIMessage& message);
    int32_t OnClipboardKey(const MGUIMessage& message);
    int32_t OnCharacter(const MGUIMessage& message);
    void OnDoubleClick(int32_t x, int32_t y);
    // Moves the cursor to line target at the pixel column of the cursor in
    // line current.
    void MoveToLineColumn(int32_t current, int32_t target);
    // After a caret move: shift extends the selection, else it is dropped.
    void FinishCaretMove(const MGUIMessage& message);
    // After backspace and forward delete.
    void FinishDeletion();
    // Appends one "controlitem" line to a documentation entry.
    static void AddDocumentationItem(MXMLItem* item, const char* text);
    // The pixel width of count characters of the text from start.
    int32_t TextWidth(MFont* font, const MString& text, int32_t start, int32_t count);
    void PaintSingleLine(MDrawer* drawer, MFont& font, const MString& text, const MRectT<int>& rect);
    void PaintMultiLine(MDrawer* drawer, MFont& font, const MString& text, const MRectT<int>& rect);

private:
    // Copies the selection; false when nothing was copied.
    bool CopySelection();
    void ShowClipboardError(const MString& message);
    void CreateKeyboardButton();
    void OnKeyboardButtonClick(MOnClickParams* params);
    bool IsWindowLaidOut() const;
    // Both scroll bars' OnChange.
    void OnScroll(MOnNotifyParams* params);

    MArray<Line> fLines;
    int32_t fCursor = 0;
    int32_t fScrollPosition = 0;
    int32_t fFirstVisibleLine = 0;
    int32_t fVisibleLines = 1;
    int32_t fWidestLine = 0;
    int32_t fCaretShown = 0;
    MString fText;
    int32_t fSelectionAnchor = 0;
    int32_t fSelectionEnd = -1;
    int32_t fMaxLength = 0x7FFFFFFF;
    const MCharFilter::Interface* fFilter = &MCharFilter::AllFilter::Get();
    char16_t fDisplayChar = 0;
    MString fHint;
    int32_t fRows = 1;
    MAlphaMask fKeyboardIcon;
    MButton* fKeyboardButton = nullptr;
    MScrollBar* fVerticalBar = nullptr;
    MScrollBar* fHorizontalBar = nullptr;
    MMenu* fContextMenu = nullptr;
    MKeyboardControl* fKeyboardWindow = nullptr;
    MEdit* fKeyboardEdit = nullptr;
};

// A text area: the edit in multi-line mode, taking a share of free height.
class MMultiLineEdit : public MEdit {
public:
    MMultiLineEdit(MControl* parent, const MString& id, const MString& text = MString(),
                   bool keyboardButton = true);
};
