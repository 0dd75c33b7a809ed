/*
 * Builds the scale panels that stand between bar meters. Each axis constructor prepares its own
 * renderer and then calls Build, which copies the container's bar-panel geometry: a name space,
 * then a value-text space only when the bars have one. The axis control fills the client area that
 * is left, in the same place as the bars it labels.
 */
#include "meters/MMeterAxes.h"

#include "gui/MLayouts.h"
#include "meters/MMetersContainer.h"

namespace MMeters {

MAxisBase::MAxisBase(MControl* parent, MMeters& container) : MPanel(parent, "Axis", false), fContainer(container) {}

void MAxisBase::Build(MAxisRenderer* renderer, const MString& axisName)
{
    // The name space matches a bar panel's name label: fNameWidth wide on the left for horizontal
    // bars, fNameHeight tall on top for vertical ones.
    const bool horizontal = fContainer.fHorizontalBars;
    auto* nameSpace = new MStatic(this, "NameSpace", MContent::FromText(MString()));
    if (horizontal) {
        nameSpace->SetMinimalSize({fContainer.fNameWidth, 0});
        (new MLayoutLeft(this))->AddControl(nameSpace);
    } else {
        nameSpace->SetMinimalSize({0, fContainer.fNameHeight});
        (new MLayoutTop(this))->AddControl(nameSpace);
    }
    if (fContainer.fValueText || fContainer.fPerChannelValueTexts) {
        auto* contentSpace = new MStatic(this, "ContentSpace", MContent::FromText(" "));
        if (horizontal) {
            // These are the sizes MMeterClassic::BuildPanel gives its value button and per-channel
            // texts: 40 wide, or 16 high.
            contentSpace->SetMinimalSize({40, 0});
            (new MLayoutRight(this))->AddControl(contentSpace);
        } else {
            contentSpace->SetMinimalSize({0, 16});
            (new MLayoutBottom(this))->AddControl(contentSpace);
        }
    }
    fAxis = new MStaticAxis(this, axisName, renderer);
    (new MLayoutClient(this, horizontal ? MLayoutClient::Horizontal : MLayoutClient::Vertical))->AddControl(fAxis);
}

MAxisdBLog::MAxisdBLog(MControl* parent, MMeters& container, double low, double high, int32_t divisions,
                       const MString& name)
    : MAxisBase(parent, container), fRenderer(divisions, name, low, high)
{
    // Build takes the renderer's address, so it runs in the body, once fRenderer is constructed.
    Build(&fRenderer, "dB");
}

MAxisStereo::MAxisStereo(MControl* parent, MMeters& container) : MAxisBase(parent, container)
{
    const char* const labels[] = {"mono", "33%", "66%", "100%", "inv"};
    // The labels sit at 0, 0.25, 0.5, 0.75 and 1 along the scale.
    for (int32_t i = 0; i < 5; ++i)
        fRenderer.AddTextItem(0.25 * i, labels[i]);
    Build(&fRenderer, "WAxis");
}

}  // namespace MMeters
