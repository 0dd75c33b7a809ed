#pragma once
// The zoomer: a view (start and size) on a continuous range, moved by a
// scroll bar and magnified by zoom-in, zoom-out and zoom-default buttons.
// Every change goes through Update, which clamps the view, brings the bar,
// the buttons and the owner's two doubles up to date and, when notifying,
// posts OnChange and repaints the linked control.

#include <cstdint>

#include "gui/MControl.h"

class MButton;
class MScrollBar;

class MZoomer : public MControl {
public:
    // The buttons of the full constructor, by bit.
    enum : int32_t { kZoomInButton = 1, kZoomOutButton = 2, kZoomDefaultButton = 4 };
    // The scroll bar's fixed range: 0..2^30 - 1 units over the zoomer's range.
    static constexpr int32_t kScrollUnits = 1073741823;

    using ClickHandler = void (MZoomer::*)(MOnClickParams*);

    // Empty until LoadFromXml builds the parts.
    MZoomer(MControl* parent, const MString& id);
    // Orientation 1 horizontal, 2 vertical; the view is the whole range.
    MZoomer(MControl* parent, const MString& id, int32_t orientation, int32_t buttons, double minimum,
            double maximum, double minimalPageSize);

    MButton* CreateZoomButton(const MString& id, int32_t icon, ClickHandler handler);
    void Update(bool notify);
    void SetViewStart(bool notify, double start);
    void SetViewSize(bool notify, double size);
    void SetRange(bool notify, double minimum, double maximum, double start, double size);
    void ZoomIn(bool notify);
    void ZoomOut(bool notify);
    // Around a value: it stays where it is on screen.
    void ZoomInAt(bool notify, double point);
    void ZoomOutAt(bool notify, double point);
    void ZoomDefault(bool notify);

    double GetMinimum() const { return fMinimum; }
    double GetMaximum() const { return fMaximum; }
    double GetMinimalPageSize() const { return fMinimalPageSize; }
    double GetViewStart() const { return fViewStart; }
    double GetViewSize() const { return fViewSize; }
    MScrollBar* GetScrollBar() const { return fScrollBar; }
    MButton* GetZoomInButton() const { return fZoomIn; }
    MButton* GetZoomOutButton() const { return fZoomOut; }
    MButton* GetZoomDefaultButton() const { return fZoomDefault; }
    // The owner's doubles that receive the view's start and end.
    void SetTargets(double* start, double* end)
    {
        fStartTarget = start;
        fEndTarget = end;
    }
    void SetLinkedControl(MControl* control) { fLinkedControl = control; }

    void LoadFromXml(const MXMLItem& element) override;
    bool HasOwnHelp() override { return true; }
    void GenerateDoc(MXMLItem* item) override;
    bool SaveState(MXMLItem& item) override;
    void LoadState(MXMLItem& item) override;

private:
    void BuildParts(int32_t orientation, int32_t buttons);
    void OnScroll(MOnNotifyParams*);
    void OnZoomInClicked(MOnClickParams*) { ZoomIn(true); }
    void OnZoomOutClicked(MOnClickParams*) { ZoomOut(true); }
    void OnZoomDefaultClicked(MOnClickParams*) { ZoomDefault(true); }

    MScrollBar* fScrollBar = nullptr;
    MButton* fZoomIn = nullptr;
    MButton* fZoomOut = nullptr;
    MButton* fZoomDefault = nullptr;
    double fMinimum = 0.0;
    double fMaximum = 1.0;
    double fMinimalPageSize = 0.1;
    double fViewStart = 0.0;
    double fViewSize = 1.0;
    double* fStartTarget = nullptr;
    double* fEndTarget = nullptr;
    MControl* fLinkedControl = nullptr;
    double fZoomFactor = 0.8;
    double fLineFraction = 0.15;
};
