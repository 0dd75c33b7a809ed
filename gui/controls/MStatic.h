#pragma once
// The passive building blocks of windows: static texts and labels, plain
// panels and containers, and the progress bar.

#include <cstdint>

#include "graphics/MColor.h"
#include "gui/controls/MControlContent.h"

// A text or picture that takes no input: transparent to the mouse, no tab
// stop, and of its content's width unless stretched.
class MStatic : public MControlContent {
public:
    MStatic(MControl* parent, const MString& id, const MContent& content = MContent(), bool stretch = false);
    // The "static" element: an empty single-line text, vertically centred.
    static MControl* CreateForXml(MControl* parent);
};

// A static whose content is centred in its box (column headings).
class MStaticCentered : public MStatic {
public:
    MStaticCentered(MControl* parent, const MString& id, const MContent& content);
};

// A static followed by the style's "labelspace".
class MLabel : public MStatic {
public:
    using MStatic::MStatic;
    // The "label" element: as "static", placed left and centred, fixed size.
    static MControl* CreateForXml(MControl* parent);
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
};

// A static whose text wraps and that stretches both ways.
class MStaticMultiLine : public MStatic {
public:
    MStaticMultiLine(MControl* parent, const MString& id, const MString& text = MString(), uint8_t textFormat = 8);
};

// The text content of the statics' and buttons' elements: empty, single
// line, vertically centred.
MContent MEmptyLineContent();

// A box of one colour (a style colour or an explicit one), optionally with
// round corners and an inset, with its content over it.
class MColorBox : public MControlContent {
public:
    MColorBox(MControl* parent, const MString& id);
    MColorBox(MControl* parent, const MString& id, const MContent& content, bool stretch = false);

    // 1 by 1 without content.
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    // Never inverted.
    void Paint(MDrawer* drawer) override;
    // The colour painted: the explicit one when its alpha is not 0, else the
    // style's for the index; its alpha scaled by the opacity and by the
    // style's "shape" alpha.
    MColor GetPaintColor();

    int32_t colorIndex = 1; // "shape"
    uint8_t opacity = 255;
    MColor explicitColor{255, 255, 255, 0};
    int32_t cornerRadius = 0;
    int32_t inset = 0;
};

// A static over a vertical gradient between two colours, with optional
// one-pixel edges. A clickable one takes presses and posts OnChange.
class MPanelGradient : public MStatic {
public:
    MPanelGradient(MControl* parent, const MString& id, const MContent& content = MContent());

    void MakeClickable() { SetFlag(MControlFlag::Transparent, false); }
    int32_t HitTest(MVector2DT<int> point, MCursor*& custom) override;
    int32_t OnMessage(MGUIMessage& message) override;
    void Paint(MDrawer* drawer) override;
    // A left press on the panel; the base posts OnChange.
    virtual void OnPressed(const MGUIMessage&) { PostOnChange(); }

    int32_t topColorIndex = 1, bottomColorIndex = 1;
    MColor explicitTopColor{255, 255, 255, 0}, explicitBottomColor{255, 255, 255, 0};
    // -1: no edge line.
    int32_t leftEdgeIndex = -1, rightEdgeIndex = -1, topEdgeIndex = -1, bottomEdgeIndex = -1;
    float topFactor = 0.8f, bottomFactor = 0.2f;
    float leftEdgeFactor = 1.0f, rightEdgeFactor = 1.0f, topEdgeFactor = 1.0f, bottomEdgeFactor = 1.0f;
};

// Grey to black, with white content.
class MPanelGradientBlack : public MPanelGradient {
public:
    MPanelGradientBlack(MControl* parent, const MString& id, const MContent& content, bool wideBorders);
};

// Dark red, with white content.
class MPanelGradientRed : public MPanelGradient {
public:
    MPanelGradientRed(MControl* parent, const MString& id, const MContent& content);
};

// A plain control that holds others: with its "panel" background or, without,
// an invisible one that shows its parent's help.
class MPanel : public MControl {
public:
    MPanel(MControl* parent, const MString& id, bool background = true);
    // A collapsed or expanded panel tells its owner.
    void OnCollapsedChanged() override { NotifyChange(); }
    void NotifyChange() { PostOnChange(); }
};

// A panel of its own class, so that code and the loader tell containers
// from panels; without background by default.
class MContainer : public MPanel {
public:
    MContainer(MControl* parent, const MString& id, bool background = false) : MPanel(parent, id, background) {}
};

// The plain control of the "control" element.
class MControlContainer : public MControl {
public:
    using MControl::MControl;
};

// A bar from a minimum to a maximum with the percentage written over it; the
// style paints the bar from GetNormalized.
class MProgressBar : public MControl {
public:
    MProgressBar(MControl* parent, const MString& id, double minimum = 0.0, double maximum = 100.0);

    void LoadFromXml(const MXMLItem& element) override;
    // Repaints the whole bar when the percentage shown changes, else only
    // the strip between the old and the new position.
    void SetValue(double value);
    double GetValue();
    // 1 when the range is empty; not clamped.
    double Normalize(double x);
    double GetNormalized() { return Normalize(GetValue()); }
    // The percentage shown: round(100 * normalised), halves up.
    static int32_t Percent(double normalized);

    int32_t GetResizeMode() override { return 1; }
    bool HasOwnHelp() override { return true; }
    void Paint(MDrawer* drawer) override;
    void GenerateDoc(MXMLItem* item) override;

private:
    double fMinimum, fMaximum, fValue;
};
