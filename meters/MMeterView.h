#pragma once
// Meter views: a measured source, a bar meter and a time graph acting as
// one. The plug-in object holds one view of every kind for its whole life;
// the parts exist only while the editor is open and belong to the meters
// container. A detached view (no parts) does nothing.
//
// Process and ProcessChannel run on the audio thread under the processing
// lock; everything else on the main thread. Detach runs under the same lock
// (the container's DetachAndClose), so the audio thread never sees a part
// pointer change under it.

#include <cstdint>
#include <memory>
#include <type_traits>

#include "core/MEvent.h"
#include "core/MString.h"
#include "graphics/MColor.h"
#include "meters/MMeterBars.h"
#include "meters/MMeterSources.h"
#include "meters/MMeterTimeGraph.h"
#include "meters/MMetersContainer.h"

class MMenu;

namespace MMeters {

class MView : public MEventTarget {
public:
    MView();
    ~MView() override;

    virtual void Create(const MString& name, const MString& title) = 0;
    virtual void Register(MMeters& container) = 0;
    virtual void Detach() = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual void SetGraphColor(MColor) {}
    // The bar meter's way of showing its value (MMeterClassic::BarMode);
    // nothing for a view without a classic bar.
    virtual void SetBarMode(int32_t) {}
    // The opacity of the history graph (0..1); nothing without a graph.
    virtual void SetHistoryOpacity(float) {}
    virtual void SetHelp(const MString& text) = 0;
    virtual void SetDescription(const MString& text) = 0;
    virtual void ProcessChannel(int32_t channel, const float* samples, int32_t count) = 0;
    virtual void Process(const float* const* channels, int32_t count, int32_t channelCount) = 0;
    virtual void FillContextMenu(MMenu*) {}
    virtual bool OnContextMenuCommand(MMenu*, int32_t) { return false; }

    bool IsAttached() const noexcept { return fAttached; }
    MMenu* GetContextMenu() const noexcept { return fContextMenu.get(); }

    // The bar meter's right click: a new menu (the previous one deleted),
    // filled by FillContextMenu, shown without blocking when it holds
    // anything; the chosen item goes to OnContextMenuCommand when the menu
    // closes.
    void OnMeterNotify(MOnNotifyParams* params);
    void OnContextMenuClosed(MOnNotifyParams* params);

protected:
    // Whether a block goes to the source: the meter's test first, then the
    // graph's (either part may be absent).
    static bool ShouldProcess(const MMeterBase* meter, const MMeterBase* graph) noexcept
    {
        if (meter && meter->fContainer && meter->fContainer->IsProcessingEnabled(meter))
            return true;
        return graph && graph->fContainer && graph->fContainer->IsGraphProcessingEnabled(graph);
    }

    std::unique_ptr<MMenu> fContextMenu;
    bool fAttached = false;
};

// The part a view leaves out (MViewM has no graph, MViewT no bar meter).
struct MNoPart {};

// Source with an optional bar meter and an optional graph: MViewMT has
// both, MViewM only the meter, MViewT only the graph.
template <class Source, class Meter, class Graph>
class MViewParts : public MView {
public:
    static constexpr bool kHasMeter = !std::is_same_v<Meter, MNoPart>;
    static constexpr bool kHasGraph = !std::is_same_v<Graph, MNoPart>;

    void Create(const MString& name, const MString& title) override
    {
        auto source = std::make_unique<Source>();
        std::unique_ptr<Meter> meter;
        std::unique_ptr<Graph> graph;
        if constexpr (kHasMeter) {
            meter = std::make_unique<Meter>(name);
            meter->fSource = source.get();
            meter->fNotify.AddHandler(static_cast<MView*>(this), &MView::OnMeterNotify);
        }
        if constexpr (kHasGraph) {
            graph = std::make_unique<Graph>(title);
            graph->fSource = source.get();
        }
        fSource = source.release();
        fMeter = meter.release();
        fGraph = graph.release();
    }
    void Register(MMeters& container) override
    {
        if (!fSource)
            return;
        container.AddSource(fSource);
        if constexpr (kHasMeter)
            container.AddMeter(fMeter);
        if constexpr (kHasGraph)
            container.AddGraph(fGraph);
        fAttached = true;
    }
    void Detach() override
    {
        fAttached = false;
        fSource = nullptr;
        fMeter = nullptr;
        fGraph = nullptr;
    }
    void SetVisible(bool visible) override
    {
        ForEachPart([&](MMeterBase& part) { part.SetVisible(visible); });
    }
    virtual void SetEnabled(bool enabled)
    {
        ForEachPart([&](MMeterBase& part) { part.fEnabled = enabled; });
    }
    void SetGraphColor(MColor colour) override
    {
        if constexpr (kHasGraph) {
            if (fAttached)
                fGraph->fColor = colour;
        }
    }
    void SetBarMode(int32_t mode) override
    {
        if constexpr (std::is_base_of_v<MMeterClassic, Meter>) {
            if (fAttached)
                fMeter->fBarMode = mode;
        }
    }
    void SetHistoryOpacity(float opacity) override
    {
        if constexpr (kHasGraph) {
            if (fAttached)
                fGraph->fAlpha = opacity;
        }
    }
    void SetHelp(const MString& text) override
    {
        ForEachPart([&](MMeterBase& part) { part.fHelp = text; });
    }
    void SetDescription(const MString& text) override
    {
        ForEachPart([&](MMeterBase& part) { part.fDescription = text; });
    }
    void ProcessChannel(int32_t channel, const float* samples, int32_t count) override
    {
        if (fAttached && ShouldProcess(MeterPart(), GraphPart()))
            fSource->ProcessChannel(channel, samples, count);
    }
    void Process(const float* const* channels, int32_t count, int32_t channelCount) override
    {
        if (fAttached && ShouldProcess(MeterPart(), GraphPart()))
            fSource->Process(channels, count, channelCount);
    }

    Source* fSource = nullptr;
    Meter* fMeter = nullptr;
    Graph* fGraph = nullptr;

protected:
    const MMeterBase* MeterPart() const noexcept
    {
        if constexpr (kHasMeter)
            return fMeter;
        return nullptr;
    }
    const MMeterBase* GraphPart() const noexcept
    {
        if constexpr (kHasGraph)
            return fGraph;
        return nullptr;
    }
    // Does nothing while detached.
    template <class Action>
    void ForEachPart(Action action)
    {
        if (!fAttached)
            return;
        if constexpr (kHasMeter)
            action(*fMeter);
        if constexpr (kHasGraph)
            action(*fGraph);
    }
};

template <class Source, class Meter, class Graph>
class MViewMT : public MViewParts<Source, Meter, Graph> {};

template <class Source, class Meter>
class MViewM : public MViewParts<Source, Meter, MNoPart> {};

template <class Source, class Graph>
class MViewT : public MViewParts<Source, MNoPart, Graph> {};

// Two complete views acting as one (mid and side).
template <class First, class Second>
class MViewCompound : public MView {
public:
    void Create(const MString&, const MString&) override {}
    void Register(MMeters& container) override
    {
        fFirst.Register(container);
        fSecond.Register(container);
    }
    void Detach() override
    {
        fFirst.Detach();
        fSecond.Detach();
    }
    void SetVisible(bool visible) override
    {
        fFirst.SetVisible(visible);
        fSecond.SetVisible(visible);
    }
    void SetGraphColor(MColor colour) override
    {
        fFirst.SetGraphColor(colour);
        fSecond.SetGraphColor(colour);
    }
    void SetBarMode(int32_t mode) override
    {
        fFirst.SetBarMode(mode);
        fSecond.SetBarMode(mode);
    }
    void SetHelp(const MString& text) override
    {
        fFirst.SetHelp(text);
        fSecond.SetHelp(text);
    }
    void SetDescription(const MString& text) override
    {
        fFirst.SetDescription(text);
        fSecond.SetDescription(text);
    }
    void ProcessChannel(int32_t channel, const float* samples, int32_t count) override
    {
        fFirst.ProcessChannel(channel, samples, count);
        fSecond.ProcessChannel(channel, samples, count);
    }
    void Process(const float* const* channels, int32_t count, int32_t channelCount) override
    {
        fFirst.Process(channels, count, channelCount);
        fSecond.Process(channels, count, channelCount);
    }
    void FillContextMenu(MMenu* menu) override
    {
        fFirst.FillContextMenu(menu);
        fSecond.FillContextMenu(menu);
    }
    bool OnContextMenuCommand(MMenu* menu, int32_t id) override
    {
        return fFirst.OnContextMenuCommand(menu, id) || fSecond.OnContextMenuCommand(menu, id);
    }

    First fFirst;
    Second fSecond;
};

// Creates both members (an empty title becomes the name) and registers them.
template <class First, class Second>
void CreateCompoundView(MViewCompound<First, Second>& compound, MMeters& container, const MString& firstName,
                        const MString& secondName, const MString& firstTitle, const MString& secondTitle)
{
    compound.fFirst.Create(firstName, firstTitle.IsEmpty() ? firstName : firstTitle);
    compound.fSecond.Create(secondName, secondTitle.IsEmpty() ? secondName : secondTitle);
    compound.Register(container);
}

}  // namespace MMeters
