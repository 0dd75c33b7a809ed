#pragma once
// The A/B/C/D morphing window: a square pad whose corners stand for the
// settings slots A (top left), B (top right), C (bottom left) and D (bottom
// right). Pressing or dragging on the pad sets every host parameter to the
// bilinear blend of its values in the four slots. The corner values are
// read once, when the window is built, by loading each slot into the
// plug-in; the processing lock is held for the whole read, so no audio block
// runs with a corner's settings. Main thread.

#include <cstdint>
#include <memory>
#include <vector>

#include "gui/MControlBuilders.h"
#include "gui/MWindow.h"

class MVantrelAudioEffectPlugin;
class MXMLItem;

class MABCDEditor : public MWindow {
public:
    struct MCorners {
        double a = 0, b = 0, c = 0, d = 0;
    };

    MABCDEditor(MControl* owner, MVantrelAudioEffectPlugin& plugin);
    ~MABCDEditor() override;

    // The plug-in's settings when the window was built.
    MXMLItem& GetSavedSettings() const { return *fSaved; }
    const std::vector<MCorners>& GetCorners() const noexcept { return fCorners; }
    double GetX() const noexcept { return fX; }
    double GetY() const noexcept { return fY; }
    void SetPosition(double x, double y);

    // Writes the blend of the position into the plug-in.
    void ApplyMorph();
    // The marker's hit box, right and bottom inclusive, in the pad's coordinates.
    MRectT<int> GetMarkerRect() const;

    void Paint(MDrawer* drawer) override;
    int32_t OnMessage(MGUIMessage& message) override;
    // "hollow" while dragging, "move" over the marker.
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

private:
    MVector2DT<int> MarkerCentre() const;
    void PositionFromPointer(MVector2DT<int> pointer, MVector2DT<int> offset);

    MVantrelAudioEffectPlugin& fPlugin;
    double fX = 0.5;
    double fY = 0.5;
    bool fDragging = false;
    MVector2DT<int> fGrabOffset{0, 0};
    MOkCancelButtons fButtons;
    std::vector<MCorners> fCorners;
    std::unique_ptr<MXMLItem> fSaved;
};

// Opens the window modally over the editor window. OK keeps the blend and
// answers true; Cancel or closing loads the settings from before it back.
bool RunABCDEditor(MControl* owner, MVantrelAudioEffectPlugin& plugin);
