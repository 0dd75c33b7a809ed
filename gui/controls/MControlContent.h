#pragma once
// A control that shows one content: statics, labels, buttons, check boxes
// and the value controls build on it. The content (and a text shown turned
// by a quarter turn) sits behind the control's own re-entrant content lock,
// taken inside the window lock.

#include <cstddef>

#include "core/MSynchronizer.h"
#include "gui/MControl.h"

class MAlphaMask;

class MControlContent : public MControl {
public:
    MControlContent(MControl* parent, const MString& id, const MContent& content);
    ~MControlContent() override;

    // Called after the content was replaced; buttons centre theirs.
    virtual void OnContentChanged(MContent&) {}
    virtual MContent GetContent();
    // The control's own handle, for callers that change it in place and
    // repaint themselves.
    virtual MContent* GetContentRef() { return &fContent; }

    void SetContent(const MContent& content);
    // Without the window lock and without repainting: for callers that hold
    // the window lock during their own size computation.
    void SetContentNoRepaint(const MContent& content);
    // The text is drawn turned clockwise (reading downwards), or
    // counter-clockwise with bottomToTop; it replaces the content when the
    // control is next measured or painted.
    void SetRotatedText(const MString& text, bool bottomToTop);

    void LoadFromXml(const MXMLItem& element) override;
    void ReleaseStyleResources() override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t ComputePlasticControlSize(int32_t axis, int32_t length) override;
    bool PaintBackground(MDrawer* drawer) override;
    void Paint(MDrawer* drawer) override;

    // A switched button without background gets a contrasting fill.
    bool HasContrastHighlight() const { return fContrastHighlight; }
    void SetContrastHighlight(bool on) { fContrastHighlight = on; }

protected:
    // Draws the painted content into the control's content rectangle.
    void PaintContent(MDrawer* drawer);
    // What Paint draws (content lock held): the content.
    virtual const MContent& GetPaintedContent() { return fContent; }
    // What GetContent returns and measuring reads (content lock held): the
    // content. A control that shows another one overrides this.
    virtual const MContent& GetShownContent() { return fContent; }
    // Renders a pending rotated text into the content (content lock held).
    void PrepareRotatedText();
    MLock& GetContentLock() { return fContentLock; }

    MContent fContent;

private:
    void ReplaceContent(const MContent& content);

    MLock fContentLock;
    MString fRotatedText;
    MAlphaMask* fRotatedMask;
    bool fBottomToTop = false;
    bool fContrastHighlight = false;
};

// A drawer to measure a control's contents outside a paint pass: the
// renderer's when the window has one, else a software drawer of the style.
// A layout measures thousands of times: the style's drawer is made in place.
class MMeasuringDrawer {
public:
    explicit MMeasuringDrawer(MControl* control);
    ~MMeasuringDrawer();
    MMeasuringDrawer(const MMeasuringDrawer&) = delete;
    MMeasuringDrawer& operator=(const MMeasuringDrawer&) = delete;
    MDrawer& operator*() { return *fDrawer; }

    // Room for the style's software drawer.
    static constexpr size_t kInPlaceBytes = 256;

private:
    MControl* fControl;
    MRenderer* fRenderer;
    MDrawer* fDrawer;
    bool fInPlace = false;
    alignas(16) unsigned char fInPlaceDrawer[kInPlaceBytes];
};
