#pragma once
// A horizontal piano keyboard of ten octaves that shows one current note (or
// a set of selected keys) and picks a note by a click on a key. It scrolls
// when narrower than the keyboard, with a scroll bar below it or with two
// arrow buttons at its sides.

#include <cstdint>

#include "core/MArray.h"
#include "core/MEvent.h"
#include "core/MString.h"
#include "graphics/MColor.h"
#include "gui/MControl.h"

class MRepeaterButton;
class MScrollBar;

class MPiano : public MControl {
public:
    // A colour of the style by MStdColor id, or an explicit one.
    struct KeyColor {
        int32_t id;
        MColor color;
        bool useExplicit = false;
    };
    // The note SetNote takes: a value (with byValue) or back to the piano's
    // own note (without), or an integer of the caller's to show and edit.
    struct NoteReference {
        int32_t value = 0;
        int32_t* target = nullptr;
        bool byValue = false;
    };

    MPiano(MControl* parent, const MString& id, bool buttonMode);
    ~MPiano() override;

    void SetScrollable(bool on);
    void SetNote(const NoteReference& reference);
    int32_t GetNote() const { return *fNote; }
    bool IsChanged() const { return fChanged != 0; }
    void ClearChanged() { fChanged = 0; }
    void ScrollToNote(int32_t key);
    void SetScrollPosition(int32_t pixels);
    int32_t GetScrollPosition();
    // The key under a point (piano coordinates), or -1.
    int32_t KeyAt(int32_t x, int32_t y);
    int32_t GetHoveredKey() const { return fHoveredKey; }
    int32_t GetOctaveCount() const { return fOctaveCount; }

    // One byte per key (octave count x 12); the piano deletes owned arrays.
    void SetSelection(uint8_t* keys, bool owned);
    void SetMarks(uint8_t* keys, bool owned);
    // A label per octave (not owned); without, the octave's number.
    void SetOctaveLabels(const MArray<MString>* labels) { fOctaveLabels = labels; }
    void SetSelectedColor(const KeyColor& color) { fSelectedColor = color; }
    void SetMarkColor(const KeyColor& color) { fMarkColor = color; }
    MScrollBar* GetScrollBar() const { return fScrollBar; }
    MRepeaterButton* GetLeftButton() const { return fLeftButton; }
    MRepeaterButton* GetRightButton() const { return fRightButton; }

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t GetResizeMode() override { return 1; }
    void UpdatePlacement() override;
    void Paint(MDrawer* drawer) override;
    void Actualise() override { Invalidate(); }
    void GenerateDoc(MXMLItem* item) override;
    bool HasOwnHelp() override { return true; }
    int32_t OnMessage(MGUIMessage& message) override;

    // Posted with the piano as sender after every click on it.
    MOnNotifyEvent OnNote;

private:
    void Press(int32_t x, int32_t y);
    void UpdateScrollRange();
    int32_t VisibleWidth() const;
    int32_t TotalWidth();
    MColor ResolveColor(MDrawer& drawer, const KeyColor& color) const;
    void OnScrollChange(MOnNotifyParams*);
    void OnLeftButton(MOnClickParams*);
    void OnRightButton(MOnClickParams*);

    MScrollBar* fScrollBar = nullptr;
    MRepeaterButton* fLeftButton = nullptr;
    MRepeaterButton* fRightButton = nullptr;
    int32_t fOwnScrollPosition = 0;
    int32_t fButtonStep = 0;
    int32_t fNoteStorage = 0;
    int32_t* fNote = &fNoteStorage;
    uint8_t fChanged = 1;
    int32_t fHoveredKey = -1;
    int32_t fOctaveCount = 10;
    uint8_t* fSelection = nullptr;
    uint8_t* fMarks = nullptr;
    const MArray<MString>* fOctaveLabels = nullptr;
    KeyColor fSelectedColor{2, MColor()};
    KeyColor fMarkColor{4, MColor()};
    bool fSelectionOwned = false;
    bool fMarksOwned = false;
    bool fScrollable = true;
};
