#pragma once
// A keyboard drawn on the screen, made of buttons: letter rows with a space
// bar, a number block, editing keys and, in a side panel, the capital-letter
// modes and symbols. The blocks and the enabled keys follow the character
// filter of the edit it serves. Keys go straight to the target control and
// the target edit, not through the focus.

#include <cstdint>

#include "core/MCharFilter.h"
#include "core/MEvent.h"
#include "graphics/MAlphaMask.h"
#include "gui/MControl.h"
#include "gui/controls/MCheckBox.h"

class MButton;
class MEdit;
class MLayout;

class MKeyboardControl : public MControl {
public:
    // The attachment tag under which every key carries its key code.
    static constexpr uint32_t kKeyCodeTag = 0;

    MKeyboardControl(MControl* parent, const MString& id, const MCharFilter::Interface* filter, bool multiLine);

    // Where users put a control above the keys and controls below them.
    MLayout* GetTopLayout() const { return fTopLayout; }
    MLayout* GetBottomLayout() const { return fBottomLayout; }
    // The receivers of the keys, in this order; not owned.
    void SetTargetControl(MControl* control) { fTargetControl = control; }
    void SetTargetEdit(MEdit* edit) { fTargetEdit = edit; }
    MEdit* GetTargetEdit() const { return fTargetEdit; }

    bool IsAutoCapitals() const { return fAutoCapitals != 0; }
    bool IsCapsLock() const { return fCapsLock != 0; }
    MCheckBoxGroup& GetModeGroup() { return fModeGroup; }

    // One row of character keys in a block, between two indents.
    void AddKeyRow(MControl* block, const char* characters, const MCharFilter::Interface* filter, int32_t leftIndent,
                   int32_t rightIndent);
    void OnKeyClick(MOnClickParams* params);
    void OnSpecialKeyClick(MOnClickParams* params);

private:
    // A block without background in the layout, its keys from top to bottom.
    MControl* AddBlock(MControl* parent, MLayout* layout, const char* id, int32_t ratioX);
    void AddRightPanel(bool letters, bool symbols);
    MCheckBox* AddModeBox(MControl* block, const char* id, const char* text, uint8_t* state);
    MButton* AddSpecialKey(MControl* block, const char* id, const char* text, MAlphaMask* picture, int32_t code);
    void AddSpacer();
    // The letter as typed: capital or not by the mode and the target text.
    int32_t ApplyCapitals(int32_t code);
    // Hands a message to the target control, then to the target edit.
    void Deliver(MGUIMessage& message);
    MGUIMessage MakeMessage(uint32_t kind, uint32_t code, uint8_t extraModifiers);

    uint8_t fAutoCapitals = 1;
    uint8_t fCapsLock = 0;
    MCheckBoxGroup fModeGroup;
    MAlphaMask fEnterPicture;
    MAlphaMask fBackspacePicture;
    MLayout* fTopLayout = nullptr;
    MLayout* fBottomLayout = nullptr;
    MLayout* fBlocks = nullptr;
    MControl* fTargetControl = nullptr;
    MEdit* fTargetEdit = nullptr;
};
