#pragma once
// The equaliser's editing side: its graph editor's preparation, the
// refresh of its own band controls and graph after an edit, and the report
// of changed band parameters to the host. The band settings window
// (MEqualizerBandSettingsWindow) calls back into it. GUI thread only.

#include "core/MEvent.h"
#include "core/MList.h"
#include "core/MString.h"
#include "gui/graphs/MAxisRenderer.h"

#include <cstdint>
#include <memory>

class MBitmap;
class MControl;
class MDocumentationContext;
class MEqualizerBandPoints;
class MEqualizerBase;
class MGraph;
class MGraphEditor;
struct MEqualizerBandPoint;

// The equaliser's host-parameter group of its bands: seven parameters per
// band at local index band * 7 + number, each with the normalised value the
// host last heard. The plug-in side fills the two operations.
class MEqualizerBandParameters {
public:
    static constexpr int32_t kParametersPerBand = 7;
    static constexpr int32_t kCount = 6 * kParametersPerBand;

    virtual ~MEqualizerBandParameters() = default;
    // False while no plug-in is attached: nothing is sent.
    virtual bool IsAttached() const = 0;
    virtual double GetNormalizedValue(int32_t localIndex) = 0;
    // Automation for the host parameter (the plug-in skips it while it is
    // itself sending automation).
    virtual void SendAutomation(int32_t hostIndex) = 0;

    int32_t firstHostIndex = 0;
    double cached[kCount] = {};
};

class MEqualizerBandEditing : public MEventTarget {
public:
    // The controls of one band in the equaliser's own panel; any may be
    // absent or empty.
    struct BandControls {
        MPointerList<MControl> controls;
        MControl* main = nullptr;
        MPointerList<MControl> gainControls;
        MControl* qControl = nullptr;
        MControl* typeIcon = nullptr;
    };
    // The graphs the editor shows, in the order they are added.
    enum GraphIndex { kBandPointsGraph, kSecondGraph, kFirstResponseGraph, kSecondResponseGraph, kAreasGraph };

    explicit MEqualizerBandEditing(MEqualizerBase& equalizer);
    ~MEqualizerBandEditing() override;
    MEqualizerBandEditing(const MEqualizerBandEditing&) = delete;
    MEqualizerBandEditing& operator=(const MEqualizerBandEditing&) = delete;

    // Point images, graphs (those present), ranges, value texts, the
    // documentation hook and the editor's help text.
    void PrepareGraphEditor(MGraphEditor* editor);
    // Once: the six point images from the module's resources, each coloured
    // with its band's colour. An image that cannot be found or read shows an
    // error box over the parent and stays empty; the others still load.
    // Without a module there are no resources and nothing is loaded.
    void LoadPointImages(MControl* errorParent);
    // Band index 0..5; empty until loaded.
    const MBitmap& GetPointImage(int32_t band) const { return *fPointImages[band]; }
    bool ArePointImagesLoaded() const { return fPointImagesLoaded; }
    void UpdateResponseGraphs();
    // Writes a band settings window of the first band into the documentation.
    void OnGraphDocumentation(MOnItemParams<MDocumentationContext*>* params);

    // The band's controls in the equaliser's own panel follow its type.
    void RefreshBandControls(int32_t band);
    // Every band's controls, the graph, then RefreshBandControls for all.
    void RefreshBandViews();
    // Recomputes the equaliser after a band edit.
    void UpdateBands();
    void OnBandChanged(MOnNotifyParams* params = nullptr);
    // The sender's band parameters (tag 2, or all seven) whose normalised
    // value moved are sent to the host; then UpdateBands and the graph.
    void ReportBandParameterChanges(MControl* sender);
    // Only the sending: band parameters first..last whose value moved.
    void SendBandParameterChanges(int32_t band, int32_t first, int32_t last);
    void OnBandValueChanged(MOnNotifyParams* params);

    MEqualizerBase& GetEqualizer() { return fEqualizer; }
    MEqualizerBandPoints& GetBands();
    MEqualizerBandPoint& GetBand(int32_t index);
    MGraphEditor* GetGraphEditor() const { return fGraphEditor; }
    BandControls& GetBandControls(int32_t band) { return fBandControls[band]; }

    MEqualizerBandParameters* parameters = nullptr;
    // The editor mode the band window uses instead of the style settings'.
    const int32_t* editorMode = nullptr;
    // The style settings' editor mode (0 sliders, 1 knobs, 2 buttons), which
    // the equaliser's owner hands down (the style layer lies above this one).
    int32_t styleEditorMode = 2;
    MGraph* graphs[5] = {};
    bool responseGraphsShown = true;
    bool secondResponseGraph = false;
    // One picture per filter type (may be null).
    MBitmap* typeImages[11] = {};
    // The graph's axes: round frequencies over the band range, and the gain
    // every 6 dB.
    MAxisRendererFrequencyLog frequencyAxis;
    MAxisRendererVolumedBValues gainAxis;

private:
    MEqualizerBase& fEqualizer;
    MEqualizerBandPoints& fBands;
    MGraphEditor* fGraphEditor = nullptr;
    BandControls fBandControls[6];
    std::unique_ptr<MBitmap> fPointImages[6];
    bool fPointImagesLoaded = false;
};

// The band control tags: band index, the type a button stands for, the
// band parameter a control edits.
constexpr uint32_t kEqualizerBandTag = 0;
constexpr uint32_t kEqualizerTypeTag = 1;
constexpr uint32_t kEqualizerParameterTag = 2;

// "{+0.2} dB".
MString FormatGainDecibels(double value);
