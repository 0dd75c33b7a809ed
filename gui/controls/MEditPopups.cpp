// The edit's pop-ups: the context menu, the "Key" button and the
// on-screen keyboard window it opens.

#include <memory>
#include <string>

#include "core/MSynchronizationObject.h"
#include "core/MTranslate.h"
#include "gui/MLayouts.h"
#include "gui/MMenu.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MEdit.h"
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

// The picture in the drawing library's memory form of an alpha mask.
void LoadEditKeyboardPicture(MAlphaMask& mask)
{
    constexpr int32_t width = 19, height = 11;
    std::string bytes = "MASK";
    for (int32_t word : {width, height, 0, 0})
        bytes.append(reinterpret_cast<const char*>(&word), sizeof(word));
    for (const char* row : kEditKeyboardPicture)
        for (int32_t x = 0; x < width; ++x)
            bytes.push_back(row[x] == '#' ? char(255) : char(0));
    mask.LoadFromMemory(bytes.data(), int32_t(bytes.size()));
}

struct EditMenuEntry {
    const char* caption;
    const char* icon;
};

const EditMenuEntry kEditMenuEntries[] = {
    {"Copy", "clipboardcopy"},
    {"Paste", "clipboardpaste"},
    {"Cut", "delete"},
    {"Clear", "eraser"},
};

} // namespace

void MEdit::CreateKeyboardButton()
{
    LoadEditKeyboardPicture(fKeyboardIcon);
    MContent picture;
    picture.Edit().SetAlphaMask(&fKeyboardIcon);
    MLayout* layout = new MLayoutRight(this);
    fKeyboardButton = new MButton(this, "Key", picture);
    fKeyboardButton->SetControlType(MControlType::EnumFromName("nobackground"));
    fKeyboardButton->ApplyStyleDefaults();
    fKeyboardButton->SetFlag(MControlFlag::TabStop, false);
    layout->AddControl(fKeyboardButton);
}

void MEdit::ShowContextMenu()
{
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
        MMenuItem* item = menu->AddItem(new MMenuItem(MTranslateMessage(entry.caption),
                                                      MStdIcon::EnumFromName(entry.icon), id));
        item->SetEnabled(enabled[id]);
    }
    menu->OnClose.AddHandler(this, &MEdit::OnContextMenuItem);
    delete fContextMenu;
    fContextMenu = menu.release();
    fContextMenu->ShowModalNonBlocking(this);
}

void MEdit::OnContextMenuItem(MOnNotifyParams*)
{
    if (!fContextMenu || fContextMenu->GetChosenIndex() < 0)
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
