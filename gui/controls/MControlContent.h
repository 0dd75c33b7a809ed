#pragma once
// The base of the controls that show one content (statics, labels, buttons,
// check boxes, value controls): the shared content handle under its own
// re-entrant lock, its XML attributes, measuring and painting.

#include <cstdint>

#include "core/MSynchronizer.h"
#include "gui/MControl.h"
#include "values/MContent.h"

class MControlContent : public MControl {
public:
    MControlContent(MControl* parent, const MString& id, const MContent& content = MContent());

    // Called with the control's own handle after the content was replaced.
    virtual void OnContentChanged(MContent&) {}
    // A copy of the handle shown now.
    virtual MContent GetContent();
    // The control's own handle, for callers that change it in place and
    // repaint themselves.
    virtual MContent* GetContentRef() { return &fContent; }

    // Shares the new content and repaints.
    void SetContent(const MContent& content);
    // For callers that hold the window lock during their own measuring.
    void SetContentNoRepaint(const MContent& content);

    // The common attributes, then the content's own.
    void LoadFromXml(const MXMLItem& element) override;
    void GetMinimalContentSize(int32_t& width, int32_t& height) override;
    int32_t ComputePlasticControlSize(int32_t axis, int32_t length) override;
    bool PaintBackground(MDrawer* drawer) override;
    void Paint(MDrawer* drawer) override;

    // A switched button without background is filled with the contrasting
    // shape colour before its content.
    bool HasContrastHighlight() const { return fContrastHighlight; }
    void SetContrastHighlight(bool on) { fContrastHighlight = on; }

protected:
    MContent fContent;
    MLock fContentLock;

private:
    bool fContrastHighlight = false;
};

// A drawer that measures for a control outside a paint pass: the window
// renderer's when there is one, else a software drawer with the control's
// style. Null (and nothing measured) without a style.
class MMeasuringDrawer {
public:
    explicit MMeasuringDrawer(MControl* control);
    ~MMeasuringDrawer();
    MMeasuringDrawer(const MMeasuringDrawer&) = delete;
    MMeasuringDrawer& operator=(const MMeasuringDrawer&) = delete;
    MDrawer* Get() const { return fDrawer; }

private:
    MControl* fControl;
    MRenderer* fRenderer = nullptr;
    MDrawer* fDrawer = nullptr;
};
