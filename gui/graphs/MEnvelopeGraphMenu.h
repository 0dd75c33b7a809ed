#pragma once
// The envelope graph's right-click window: check boxes for the envelope's
// drawing and snapping and the points' lock and smoothing flags, buttons
// that insert, distribute, randomise, clear or build the envelope from a
// step sequencer, and the curvature types with their previews. Every change
// reaches the points at once; "Insert" and "Clear" close the window with a
// result the graph carries out.

#include <cstdint>

#include "core/MArray.h"
#include "graphics/MAlphaMask.h"
#include "gui/MWindowMenu.h"
#include "gui/graphs/MEnvelopePreviews.h"

class MButton;
class MCheckBox;
struct MEnvelope;
class MEnvelopeGraph;
class MGraphEditor;
class MMenu;
class MSelector;
struct MEnvelopePoint;

class MEnvelopeGraphMenu : public MWindowMenu {
public:
    // Modal results the graph acts on.
    enum : int32_t { kResultStepSequencer = 1, kResultInsert = 10, kResultClear = 12 };

    // points: indices of the envelope's points the menu works on.
    MEnvelopeGraphMenu(MGraphEditor* editor, MEnvelopeGraph* graph, MVector2DT<int> mouse,
                       const MArray<int32_t>& points, bool allowInsert);
    ~MEnvelopeGraphMenu() override;

    // Posts the graph's two change events and repaints the editor.
    void PostOnChange() override;

    void OnGlobalChange(MOnNotifyParams* = nullptr);
    void OnLockChange(MOnNotifyParams* = nullptr);
    void OnLockSidesChange(MOnNotifyParams* = nullptr);
    void OnProportionalChange(MOnNotifyParams* = nullptr);
    void OnSmoothnessCheckChange(MOnNotifyParams* = nullptr);
    void OnCurvatureChange(MOnNotifyParams* = nullptr);
    void OnClearCurvature(MOnClickParams* = nullptr);
    void OnClearSmoothing(MOnClickParams* = nullptr);
    // Evenly spaced x between the first and the last listed point; locked
    // and fixed points stay where they are.
    void OnDistribute(MOnClickParams* = nullptr);
    // Each listed y moves by up to a tenth of the Y range; locked points and
    // points fixed in Y stay.
    void OnRandomize(MOnClickParams* = nullptr);
    void OnStepSequencer(MOnClickParams* = nullptr);
    void OnSnapButton(MOnClickParams* params);

    // The pop-up of the snap units of an axis (0 X, 1 Y): "Disable", 3 .. 16,
    // the current one checked. The caller owns it.
    MMenu* BuildSnapMenu(int32_t axis);
    // The icon of a pop-up entry: "checkboxon" for the current units.
    static int32_t SnapItemIcon(int32_t current, int64_t id) { return id == current ? 100 : 99; }
    // A chosen id: below 3 switches the units off.
    void ApplySnapUnits(int32_t axis, int64_t id);
    // The envelope's points from the graph's step sequence: count "Stairs"
    // points from MinX on.
    void ApplyStepSequence();

    int32_t GetPointCount() const { return fPoints.GetCount(); }
    const MAlphaMask& GetPreview(int32_t type) const { return fPreviews[type]; }
    MCheckBox* GetCheckBox(const char* id) const;
    MSelector* GetCurvatureSelector() const { return fCurvature; }

private:
    // Under the envelope's lock, then PostOnChange; failures go by the
    // handler's entry-point rule.
    template <class Change>
    void ChangeListedPoints(const char* handler, Change change);
    MCheckBox* AddCheckBox(MControl* parent, const char* id, const char* title, const char* description,
                           bool checked, void (MEnvelopeGraphMenu::*handler)(MOnNotifyParams*));
    MButton* AddButton(MControl* parent, const char* id, int32_t icon, const char* title, const char* description);
    bool IsChecked(MCheckBox* box) const;

    MGraphEditor* fEditor;
    MEnvelope* fEnvelope;
    MEnvelopeGraph* fGraph;
    MArray<MEnvelopePoint*> fPoints;
    MVector2DT<int> fMouse;
    int32_t fLockedCount = 0;
    MCheckBox* fDrawingMode = nullptr;
    MCheckBox* fSnapX = nullptr;
    MCheckBox* fSnapY = nullptr;
    MCheckBox* fLocked = nullptr;
    MCheckBox* fProportional = nullptr;
    MCheckBox* fLockSides = nullptr;
    MCheckBox* fFasterSmoothness = nullptr;
    MSelector* fCurvature = nullptr;
    int32_t fCurvatureIndex = 0;
    MAlphaMask fPreviews[kEnvelopePreviewTypes];
};
