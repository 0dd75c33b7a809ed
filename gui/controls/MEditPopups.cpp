// The edit's pop-ups: the context menu, the "Key" button and the
// on-screen keyboard window it opens.

#include <algorithm>
#include <memory>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/lists/MMenu.h"
#include "gui/MRects.h"
#include "gui/MWindowSystem.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MKeyboardControl.h"
#include "gui/controls/MMaskPattern.h"
#include "values/MGUIEnumerations.h"

namespace {

// The keyboard symbol of the "Key" button, 19 by 11 pixels.
const char* const kEditKeyboardPicture[] = {
    "###################",
    "#.................#",
    "#.#.#.#.#.#.#.#.#.#",
    "#.................#",
    "#..#.#.#.#.#.#.#..#",
    "#.................#",
    "#.#.#.#.#.#.#.#.#.#",
    "#.................#",
    "#....#########....#",
    "#.................#",
    "###################",
};

// One context-menu row: a caption that is passed through translation, and the name of a standard
// icon that is looked up by name.
struct EditMenuEntry {
    const char* caption;
    const char* icon;
};

// ShowContextMenu reads this table, and its four enabled flags, by the ids kMenuCopy to
// kMenuClear, so the rows must stay in the order of those ids.
const EditMenuEntry kEditMenuEntries[] = {
    {"Copy", "clipboardcopy"},
    {"Paste", "clipboardpaste"},
    {"Cut", "delete"},
    {"Clear", "eraser"},
};

} // namespace

// Loads the 19 by 11 symbol into the member fKeyboardIcon, whose address the button's picture is
// given. The button sits at the right of the edit and has no background. It is not a tab stop, so
// tabbing skips it.
void MEdit::CreateKeyboardButton()
{
    LoadMaskPattern(fKeyboardIcon, kEditKeyboardPicture, 19, 11);
    MContent picture;
    picture.Edit().SetAlphaMask(&fKeyboardIcon);
    MLayout* layout = new MLayoutRight(this);
    fKeyboardButton = new MButton(this, "Key", picture);
    fKeyboardButton->SetControlType(MControlType::EnumFromName("nobackground"));
    fKeyboardButton->ApplyStyleDefaults();
    fKeyboardButton->SetFlag(MControlFlag::TabStop, false);
    fKeyboardButton->OnButtonClick.AddHandler(this, &MEdit::OnKeyboardButtonClick);
    layout->AddControl(fKeyboardButton);
}

void MEdit::OnKeyboardButtonClick(MOnClickParams*) { ShowKeyboard(); }

// Makes a keyboard embedded in parent that types straight into this edit, with the edit's filter
// and line mode. The unique_ptr guards it only until release, so the returned pointer is not owned
// here.
MKeyboardControl* MEdit::CreateKeyboard(MControl* parent)
{
    auto keyboard = std::make_unique<MKeyboardControl>(parent, "Keyboard", fFilter, IsMultiLine());
    keyboard->SetTargetEdit(this);
    return keyboard.release();
}

// Keys type into a copy edit inside a separate keyboard window. The copy's settings come back to
// this edit only when the window closes, in OnKeyboardClosed.
void MEdit::ShowKeyboard()
{
    // The edit named here was made as a child of the previous keyboard window, which is deleted
    // below.
    fKeyboardEdit = nullptr;
    auto keyboard = std::make_unique<MKeyboardControl>(nullptr, "Keyboard", fFilter, IsMultiLine());
    // The old window is deleted only after the new keyboard is made, so a throwing constructor
    // leaves the old one in place.
    delete fKeyboardWindow;
    fKeyboardWindow = keyboard.release();
    MKeyboardControl* kb = fKeyboardWindow;
    kb->SetControlType(MControlType::EnumFromName("window"));

    // The copy starts with this edit's text. CopySettings(this, edit) then does the reverse of the
    // call in OnKeyboardClosed.
    MEdit* edit = new MEdit(kb, "Edit", GetText(), false);
    fKeyboardEdit = edit;
    CopySettings(this, edit);
    kb->GetTopLayout()->AddControl(edit);
    kb->SetTargetEdit(edit);
    MButton* close = new MButton(kb, "Close", MButton::kClose);
    close->SetFlag(MControlFlag::TabStop, false);
    kb->GetBottomLayout()->AddControl(close);

    kb->InitAsWindow(this, MTranslateMessage("Keyboard"), 1, {0, 0}, {1, 1}, false);
    kb->SetCaptionType(MCaptionType::None);
    kb->SetFlag(MControlFlag::CaptionDrag, false);
    kb->SetFlag(MControlFlag::MoveToScreenCenter, false);
    kb->SetFlag(MControlFlag::AutoSaveState, false);
    kb->ComputeMinimalSizes();
    kb->SetFlag(MControlFlag::AutoDetectMinimalSize, false);
    // The stored size is widened to at least the minimum on each axis. For example, a size of 200
    // by 300 with a minimum of 350 by 120 becomes 350 by 300.
    const MVector2DT<int> minimal = kb->GetMinimalSize();
    kb->StoreSize({std::max(kb->GetSize().x, minimal.x), std::max(kb->GetSize().y, minimal.y)});

    // Centred over the edit, top-aligned with it, kept on the work area.
    MVector2DT<int> at = GetOrigin();
    // Without a window system or a window, the origin is used as it is. Otherwise the window
    // frame's top-left corner is added to it.
    if (MWindowSystem* system = GetWindowSystem(); system && GetWindow()) {
        const MRectT<int> frame = system->GetFrame(GetWindow());
        at = {at.x + frame.x1, at.y + frame.y1};
    }
    const int32_t editWidth = GetCurrentSize().x;
    const MVector2DT<int> size = kb->GetCurrentSize();
    // Rects are inclusive, hence the -1 below. For example, an edit 200 wide at x 100 and a
    // keyboard 300 wide give x1 = 100 + 100 - 150 = 50 and x2 = 349.
    MRectT<int> rect{at.x + editWidth / 2 - size.x / 2, at.y, 0, 0};
    rect.x2 = rect.x1 + size.x - 1;
    rect.y2 = rect.y1 + size.y - 1;
    const MRectT<int> area = GetWindow() ? GetWindow()->GetScreenArea() : GetScreenArea();
    ShiftSpanInto(rect.x1, rect.x2, area.x1, area.x2);
    ShiftSpanInto(rect.y1, rect.y2, area.y1, area.y2);
    kb->SetBounds(rect);

    // The handler is registered before the window is shown, so any close after showing reaches
    // OnKeyboardClosed.
    kb->OnClose.AddHandler(this, &MEdit::OnKeyboardClosed);
    edit->SetFocus();
    // Returns at once. The result arrives later through OnKeyboardClosed.
    kb->ShowModalNonBlocking(this);
}

void MEdit::OnKeyboardClosed(MOnNotifyParams*)
{
    // Nothing is copied back unless a keyboard edit was made.
    if (!fKeyboardEdit)
        return;
    CopySettings(fKeyboardEdit, this);
    PostOnChange();
}

void MEdit::ShowContextMenu()
{
    // The flags are worked out under a read lock, and the lock is released before the menu is
    // built and shown. For example, a read-only edit with a selection and the clipboard allowed
    // enables only Copy.
    bool enabled[4];
    {
        MSynchronizationGuard guard(GetLock(), MERWLock::kRead);
        const bool clipboard = IsClipboardAllowed(), writable = !IsReadOnly(), selection = HasSelection();
        enabled[kMenuCopy] = selection && clipboard;
        enabled[kMenuPaste] = writable && clipboard;
        // Cutting copies to the clipboard too.
        enabled[kMenuCut] = writable && selection && clipboard;
        enabled[kMenuClear] = writable && !fText.IsEmpty();
    }
    auto menu = std::make_unique<MMenu>(nullptr, MString());
    for (int32_t id = kMenuCopy; id <= kMenuClear; ++id) {
        const EditMenuEntry& entry = kEditMenuEntries[id];
        // Each item carries its menu id, which OnContextMenuItem reads back through GetChosenId.
        auto item = std::make_unique<MMenuItem>(MTranslateMessage(entry.caption), MStdIcon::EnumFromName(entry.icon), id);
        item->SetEnabled(enabled[id]);
        menu->AddItem(item.release());
    }
    menu->OnClose.AddHandler(this, &MEdit::OnContextMenuItem);
    // Replacing fContextMenu deletes any menu shown earlier.
    delete fContextMenu;
    fContextMenu = menu.release();
    fContextMenu->ShowModalNonBlocking(this);
}

void MEdit::OnContextMenuItem(MOnNotifyParams*)
{
    // A negative chosen id does nothing. Clear empties the text, repaints and posts a change
    // itself; the clipboard actions are left to their own methods.
    if (!fContextMenu || fContextMenu->GetChosenId() < 0)
        return;
    switch (fContextMenu->GetChosenId()) {
    case kMenuCopy:
        CopyToClipboard();
        break;
    case kMenuPaste:
        PasteFromClipboard();
        break;
    case kMenuCut:
        CutToClipboard();
        break;
    case kMenuClear:
        SetText(MString());
        Invalidate();
        PostOnChange();
        break;
    default:
        break;
    }
}
