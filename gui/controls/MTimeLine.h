#pragma once
// A row of labelled points on a line, one per step, with the current step
// emphasised: a larger dot, full opacity and optionally a font of its own.
// It only displays; the owner changes the items and the current step and
// repaints.

#include <cstdint>

#include "core/MArray.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MTimeLine : public MControl {
public:
    // The items stay the owner's.
    MTimeLine(MControl* parent, const MString& id, MArray<MContent>* items);

    void SetCurrent(int32_t index) { fCurrent = index; }
    int32_t GetCurrent() const { return fCurrent; }
    // An MStdFont id for the current step's label; -1: the control's font.
    void SetCurrentFont(int32_t font) { fCurrentFont = font; }

    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void Paint(MDrawer* drawer) override;

private:
    MArray<MContent>* fItems;
    int32_t fCurrent = 0;
    int32_t fCurrentFont = -1;
};
