/*
 * Builds an on-screen keyboard out of buttons and turns their clicks into GUI messages. The
 * constructor puts blocks side by side in fBlocks: letters, a number pad, editing keys and a
 * collapsed right panel of case modes and symbols, chosen from the key groups the character filter
 * allows. Each key stores its code under kKeyCodeTag. OnKeyClick sends a character message whose
 * case ApplyCapitals picks, and OnSpecialKeyClick sends a key-down then a key-up. Deliver hands
 * every message to the target control and the target edit, whichever are set.
 */
#include "gui/controls/MKeyboardControl.h"

#include <algorithm>

#include "gui/MLayouts.h"
#include "gui/controls/MButton.h"
#include "gui/controls/MCollapsableContainer.h"
#include "gui/controls/MEdit.h"
#include "gui/controls/MMaskPattern.h"
#include "gui/controls/MStatic.h"
#include "gui/controls/MStaticLink.h"
#include "values/MGUIEnumerations.h"

namespace {

// A return arrow: a hook from the top right down and to the left, its head
// pointing left; 24 by 12.
const char* const kKeyboardEnterPicture[] = {
    "....................##..",
    "....................##..",
    "....................##..",
    "....................##..",
    "......#.............##..",
    ".....##.............##..",
    "....####################",
    "...#####################",
    "....####################",
    ".....##.................",
    "......#.................",
    "........................",
};

// An arrow pointing left; 20 by 5.
const char* const kKeyboardBackspacePicture[] = {
    "..#.................",
    ".##.................",
    "####################",
    ".##.................",
    "..#.................",
};

// The picture is drawn left of the text, with picture colour index 1. A null picture gives a plain
// text face.
MContent KeyboardKeyContent(const MString& text, MAlphaMask* picture)
{
    MContent content = MContent::FromText(text);
    if (picture) {
        MContentData& data = content.Edit();
        data.SetAlphaMask(picture);
        data.pictureColorIndex = 1;
        data.picturePosition = 1; // left of the text
    }
    return content;
}

// Only ASCII letters and digits count, so accented letters and all symbols end a word for
// ApplyCapitals.
bool IsKeyboardWordCharacter(char16_t c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// Shifts only 'A' to 'Z' down by 32, to 'a' to 'z'. Digits, symbols and space pass unchanged.
int32_t KeyboardLowerCase(int32_t code) { return code >= 'A' && code <= 'Z' ? code + 32 : code; }

} // namespace

MKeyboardControl::MKeyboardControl(MControl* parent, const MString& id, const MCharFilter::Interface* filter,
                                   bool multiLine)
    : MControl(parent, id)
{
    SetControlType(MControlType::EnumFromName("empty"));
    // Hosts reach these through GetTopLayout and GetBottomLayout to add controls above and below
    // the key blocks.
    fTopLayout = new MLayoutTop(this);
    fBottomLayout = new MLayoutBottom(this);
    fBlocks = new MLayoutHorizontal(this);
    LoadMaskPattern(fEnterPicture, kKeyboardEnterPicture, 24, 12);
    LoadMaskPattern(fBackspacePicture, kKeyboardBackspacePicture, 20, 5);

    // Letters appear when the filter allows letters or hex letters. The symbol panel needs all
    // three of the bits 2, 4 and 16, not just one of them.
    const uint8_t classes = MCharFilter::KeyGroupsOf(filter);
    const bool letters = (classes & (MCharFilter::KeyGroupLetters | MCharFilter::KeyGroupHexLetters)) != 0;
    const bool symbols = (classes & (2 | 4 | 16)) == (2 | 4 | 16);
    if (letters) {
        MControl* block = AddBlock(this, fBlocks, "Letters", 10);
        // Rows are indented 0, 10 and 20 on the left and 0, 10 and 30 on the right, which staggers
        // them.
        AddKeyRow(block, "QWERTYUIOP", filter, 0, 0);
        AddKeyRow(block, "ASDFGHJKL", filter, 10, 10);
        AddKeyRow(block, "ZXCVBNM", filter, 20, 30);
        // The spacebar row is inset 30 and 40. Its key sends code 32 through the same OnKeyClick
        // as letters, and ApplyCapitals leaves it unchanged.
        MControl* row = new MContainer(block, "SpacebarContainer");
        block->GetLayout(block->GetLayoutCount() - 1)->AddControl(row);
        (new MLayoutOccupyBorder(row))->SetBands(30, 0, 40, 0);
        MButton* space = new MButton(row, "Spacebar", KeyboardKeyContent(MString(), nullptr));
        space->SetFlag(MControlFlag::TabStop, false);
        space->SetAttachmentValue(kKeyCodeTag, 32);
        space->OnButtonClick.AddHandler(this, &MKeyboardControl::OnKeyClick);
        row->SetClientControl(space);
        AddSpacer();
    }
    if (classes & MCharFilter::KeyGroupNumberPad) {
        MControl* block = AddBlock(this, fBlocks, "Numbers", 3);
        for (const char* keys : {"789", "456", "123", ".0-"})
            AddKeyRow(block, keys, filter, 0, 0);
        // With no letter block beside it, the number pad gets a minimal client width of 150 and
        // keeps its height.
        if (!letters)
            block->SetMinimalClientSize({150, block->GetMinimalClientSize().y});
    }
    AddSpacer();
    // The editing keys are always built, while Tab and Enter are built only for multi-line edits.
    // Codes 8, 127, 9 and 13 go out as key-down and key-up messages, not as characters.
    MControl* editing = AddBlock(this, fBlocks, "SpecKeys2", 0);
    AddSpecialKey(editing, "BackSpace", "Backspace", &fBackspacePicture, 8);
    AddSpecialKey(editing, "Delete", "Delete", nullptr, 127);
    if (multiLine) {
        AddSpecialKey(editing, "Tab", "Tab", nullptr, 9);
        AddSpecialKey(editing, "Enter", "Enter", &fEnterPicture, 13);
    }
    if (letters || symbols)
        AddRightPanel(letters, symbols);
}

void MKeyboardControl::AddRightPanel(bool letters, bool symbols)
{
    AddSpacer();
    auto* panel = new MCollapsableContainer(this, "RightPanel", 0, 0);
    // The panel starts collapsed, bound to a fixed true, and has horizontal ratio 0, like the
    // editing block.
    panel->BindCollapsed(MSwitchBinding::Set(true));
    panel->SetLayoutRatio({0, panel->GetLayoutRatio().y});
    fBlocks->AddControl(panel);
    MContainer* inner = panel->GetInnerContainer();
    MLayout* columns = new MLayoutHorizontal(inner);
    if (letters) {
        MControl* modes = AddBlock(inner, columns, "SpecKeys1", 0);
        MControl* filler = new MContainer(modes, "Filler");
        modes->GetLayout(modes->GetLayoutCount() - 1)->AddControl(filler);
        // Auto capitals joins first and is on: it becomes the selection.
        AddModeBox(modes, "AutoCapsLock", " Auto Caps ", &fAutoCapitals);
        AddModeBox(modes, "CapsLock", " Caps Lock ", &fCapsLock);
        AddModeBox(modes, "NoCapsLock", " Disabled ", nullptr);
    }
    if (symbols) {
        MControl* block = AddBlock(inner, columns, "SpecChar", 0);
        for (const char* keys : {"+-/*=", ".,!?:", "`@#$%", "<>()~"})
            AddKeyRow(block, keys, nullptr, 0, 0);
    }
}

// Every box joins fModeGroup. A box given state binds to that member, which is fAutoCapitals or
// fCapsLock, both read by ApplyCapitals. The Disabled box binds to no member.
MCheckBox* MKeyboardControl::AddModeBox(MControl* block, const char* id, const char* text, uint8_t* state)
{
    MCheckBox* box = new MCheckBox(block, id, MContent::FromText(text),
                                   state ? MCheckBoxBinding::External(state) : MCheckBoxBinding::Own());
    box->SetFlag(MControlFlag::TabStop, false);
    fModeGroup.Add(box);
    block->GetLayout(block->GetLayoutCount() - 1)->AddControl(box);
    return box;
}

// Each block's vertical layout is its last one, which AddKeyRow, AddSpecialKey and AddModeBox find
// with GetLayout(GetLayoutCount() - 1). Adding another layout to a block later would redirect
// them.
MControl* MKeyboardControl::AddBlock(MControl* parent, MLayout* layout, const char* id, int32_t ratioX)
{
    MControl* block = new MContainer(parent, id);
    block->SetLayoutRatio({ratioX, block->GetLayoutRatio().y});
    new MLayoutVertical(block);
    layout->AddControl(block);
    return block;
}

// Adds an 8 by 8 gap to fBlocks between neighbouring blocks.
void MKeyboardControl::AddSpacer() { fBlocks->AddControl(new MSpacer(this, "spacer", {8, 8})); }

MButton* MKeyboardControl::AddSpecialKey(MControl* block, const char* id, const char* text, MAlphaMask* picture,
                                         int32_t code)
{
    MButton* key = new MButton(block, id, KeyboardKeyContent(text, picture));
    key->SetFlag(MControlFlag::TabStop, false);
    key->SetAttachmentValue(kKeyCodeTag, code);
    key->OnButtonClick.AddHandler(this, &MKeyboardControl::OnSpecialKeyClick);
    block->GetLayout(block->GetLayoutCount() - 1)->AddControl(key);
    return key;
}

// One container per row: an occupy-border layout sets the indents, and a horizontal layout holds
// the keys. Each key sends its own ASCII character. Keys the filter rejects are still made but
// disabled, so rows keep their shape.
void MKeyboardControl::AddKeyRow(MControl* block, const char* characters, const MCharFilter::Interface* filter,
                                 int32_t leftIndent, int32_t rightIndent)
{
    MControl* row = new MContainer(block, "ButtonLine");
    block->GetLayout(block->GetLayoutCount() - 1)->AddControl(row);
    (new MLayoutOccupyBorder(row))->SetBands(leftIndent, 0, rightIndent, 0);
    MLayout* keys = new MLayoutHorizontal(row);
    // This is looked up once, on the first row ever built, and then reused by every later
    // keyboard.
    static const int32_t largeFont = MStdFont::EnumFromName("large1");
    for (const char* c = characters; *c; ++c) {
        MButton* key = new MButton(row, MString(), KeyboardKeyContent(MString(char16_t(*c)), nullptr));
        key->SetFlag(MControlFlag::TabStop, false);
        key->SetFont(largeFont);
        key->SetAttachmentValue(kKeyCodeTag, *c);
        key->OnButtonClick.AddHandler(this, &MKeyboardControl::OnKeyClick);
        keys->AddControl(key);
        if (filter && !filter->Accept(char16_t(*c)))
            key->SetEnabled(false);
    }
}

// Without auto capitals or a target edit, letters stay upper case only with Caps Lock on.
// Otherwise the scan looks back from the selection start, or from the cursor when there is no
// selection, clamped to the text's end. A letter or digit met first lowers the code, while '.',
// '!', '?' or the text start keeps it. For example, "Hi. " with the cursor at 4 stops at '.', but
// "Hi " reaches 'i' and lowers.
int32_t MKeyboardControl::ApplyCapitals(int32_t code)
{
    if (!fAutoCapitals || !fTargetEdit)
        return fCapsLock ? code : KeyboardLowerCase(code);
    const MString text = fTargetEdit->GetText();
    int32_t start = 0, end = 0;
    fTargetEdit->GetSelection(start, end);
    int32_t p = (start >= 0 ? start : fTargetEdit->GetCursorPos()) - 1;
    for (p = std::min(p, text.GetLength() - 1); p >= 0; --p) {
        const char16_t c = text[p];
        if (IsKeyboardWordCharacter(c))
            return KeyboardLowerCase(code);
        if (c == '.' || c == '!' || c == '?')
            break;
    }
    return code;
}

// The key and character fields carry the same code, and character is set only for kMsgCharacter.
// The current modifiers are ORed with extraModifiers.
MGUIMessage MKeyboardControl::MakeMessage(uint32_t kind, uint32_t code, uint8_t extraModifiers)
{
    MGUIMessage message;
    message.kind = kind;
    const MVector2DT<int> mouse = GetMousePosition();
    message.x = mouse.x;
    message.y = mouse.y;
    message.modifiers = static_cast<uint8_t>(GetKeyModifiers() | extraModifiers);
    message.key = code;
    message.character = kind == kMsgCharacter ? code : 0;
    return message;
}

// Each target gets its own copy, so changes one makes don't reach the other. When both are set,
// the control gets the message first.
void MKeyboardControl::Deliver(MGUIMessage& message)
{
    if (fTargetControl) {
        MGUIMessage copy = message;
        fTargetControl->OnMessage(copy);
    }
    if (fTargetEdit) {
        MGUIMessage copy = message;
        fTargetEdit->OnMessage(copy);
    }
}

void MKeyboardControl::OnKeyClick(MOnClickParams* params)
{
    const MControl* key = static_cast<MControl*>(params->sender);
    // A sender without an attached code sends 0.
    const int32_t code = ApplyCapitals(int32_t(key->GetAttachmentValue(kKeyCodeTag, 0)));
    MGUIMessage message = MakeMessage(kMsgCharacter, uint32_t(code), 0);
    Deliver(message);
}

void MKeyboardControl::OnSpecialKeyClick(MOnClickParams* params)
{
    const MControl* key = static_cast<MControl*>(params->sender);
    const uint32_t code = uint32_t(key->GetAttachmentValue(kKeyCodeTag, 0));
    // With command, a tab is typed instead of moving the focus.
    MGUIMessage down = MakeMessage(kMsgKeyDown, code, code == kKeyTab ? kModCommand : 0);
    Deliver(down);
    // Only the kind differs, so the key-up keeps the code and the modifiers, including command for
    // tab.
    MGUIMessage up = down;
    up.kind = kMsgKeyUp;
    Deliver(up);
}
