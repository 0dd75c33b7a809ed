#pragma once
// The live picture of a signal generator's wave table, which the user drags
// sideways (or turns with the wheel) to move the generator's phase; and the
// harmonics axis of the generator's harmonics graphs.

#include <cstdint>

#include "core/MEvent.h"
#include "gui/MControl.h"

class MAxisRendererList;
class MSignalGenerator;

class MSignalGeneratorViewer : public MControl {
public:
    MSignalGeneratorViewer(MControl* parent, const MString& id, MSignalGenerator* generator);

    void SetGenerator(MSignalGenerator* generator);
    MSignalGenerator* GetGenerator() const { return fGenerator; }
    bool IsDragging() const { return fDragging; }

    // The picture grows both ways with the room it gets.
    int32_t GetResizeMode() override { return 3; }
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    void Paint(MDrawer* drawer) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

    // Fired after every change of the phase.
    MOnNotifyEvent OnPhaseChange;

private:
    void ChangePhase(double phase);

    MSignalGenerator* fGenerator = nullptr;
    double* fPhase = nullptr;
    MPointListF fPoints;
    MVector2DT<int> fRemembered;
    bool fDragging = false;
};

// The labels "0" .. "n" at the fractions i / n of n harmonics; a count of 0
// gives "0" alone at 0, a negative count no labels.
void BuildHarmonicsAxis(MAxisRendererList& axis, int32_t count);
