#pragma once
// The horizontal slider: the value follows the pointer along the track,
// vertical movement with command or the middle button steps it finely, the
// wheel and keys step it, right click resets it. With a maximum it edits a
// range: the left button works on the lower end, the right button on the
// upper end, and option turns the wheel, keys and fine drag to the upper end.

#include "gui/controls/MControlValue.h"

class MTracker : public MControlValue {
public:
    // Mode bits of the drag state.
    enum : uint8_t {
        kFineDrag = kDragging,
        kPositionDrag = kClickShowsMenu,
    };

    MTracker(MControl* parent, const MString& id, MValue* value = nullptr, uint8_t flags = 0,
             MValue* maximum = nullptr, bool ownsMaximum = false);

    // A style with a value button for trackers shows it at the track's right
    // end (with the value text in it) only for trackers that ask for it.
    bool HasValueButton() const { return fValueButton; }
    void SetValueButton(bool on);

    int32_t GetResizeMode() override { return 1; }
    bool HasOwnHelp() override { return true; }
    void GenerateDoc(MXMLItem* item) override;
    int32_t OnMessage(MGUIMessage& message) override;
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;

private:
    bool OnText(MVector2DT<int> point);
    double PositionAt(int32_t x);

    MVector2DT<int> fDragPoint;
    bool fValueButton = false;
    double fValueAtPress = 0;
};
