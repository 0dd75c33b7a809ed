#pragma once
// A direction: a two-dimensional vector of doubles that the editor keeps at
// length 1 (or at zero). A circle with a line from its centre towards the
// vector; a press or a drag with the left button points it at the mouse.

#include "core/MGeometry.h"
#include "gui/MControl.h"
#include "gui/controls/MStateBinding.h"

// A vector taken into the editor's own storage, or a caller's variable that
// the editor then edits in place.
using MVector2DBinding = MStateBindingT<MVector2DT<double>, MVector2DT<double>>;

class MVector2DEditor : public MControl {
public:
    MVector2DEditor(MControl* parent, const MString& id, const MVector2DBinding& binding = MVector2DBinding::Own());

    // A held vector that differs, or another variable to edit; normalised
    // at once. A vector with a non-finite coordinate is refused.
    void SetValue(const MVector2DBinding& binding);
    MVector2DT<double> GetValue();
    // Off: positive y points down the screen; on: up.
    void SetFlipVertical(bool flip);
    bool IsFlipVertical() const { return fFlipVertical; }

    // Scales to length 1; the zero vector stays zero.
    static MVector2DT<double> Normalized(MVector2DT<double> vector);

    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void Paint(MDrawer* drawer) override;
    void GenerateDoc(MXMLItem* item) override;
    bool HasOwnHelp() override { return true; }
    int32_t OnMessage(MGUIMessage& message) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

private:
    // The centre and radius of the circle in the client rectangle.
    void GetCircle(int32_t& cx, int32_t& cy, int32_t& r) const;

    MVector2DT<double> fVector;
    MVector2DT<double>* fTarget = &fVector;
    bool fFlipVertical = false;
};
