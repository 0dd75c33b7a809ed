#pragma once
// The meters container of one plug-in object: owns every source, bar meter
// and time graph the views create while the editor is open, keeps their
// time base, decides per block which views are processed, builds the meters
// panel, refreshes it and stores the "Meters" state.
//
// Threads: the audio thread calls only IsProcessingEnabled and
// IsGraphProcessingEnabled (relaxed switch reads). Everything else runs on
// the main thread; what changes the parts the audio thread touches (the
// lists, rings, pixel buffers) does so under the plug-in's processing lock,
// allocating before it takes the lock where it can.

#include <cstdint>
#include <memory>

#include "core/MEvent.h"
#include "core/MList.h"
#include "core/MString.h"
#include "meters/MMeterBars.h"
#include "meters/MRelaxed.h"

class MAxisRendererLevelGeneralized;
class MButton;
class MControl;
class MGraphEditor;
class MLayout;
class MSynchronizer;
class MXMLItem;
struct MOnClickParams;
struct XMLStoreContext;
class MMetersTimeGraphSettings;

namespace MMeters {

class MMeterBase;
class MMeterClassic;
class MSourceSingleValue;
class MTimeGraph;
class TimeGraphPosGraphType;

// "Momentary", "ShortTerm", "Integrated" for 0, 1, 2; any other text reads as 0.
MString LoudnessModeName(int32_t mode);
int32_t ParseLoudnessMode(const MString& text);

class MMeters : public MEventTarget {
public:
    static constexpr double kDefaultSecondsPerPixel = 0.005;
    static constexpr double kMinimumSecondsPerPixel = 1e-6;
    static constexpr double kMaximumSecondsPerPixel = 1.0;

    MMeters();
    ~MMeters() override;
    MMeters(const MMeters&) = delete;
    MMeters& operator=(const MMeters&) = delete;

    // --- Registration (main thread, while the editor is built) ---------------
    void AddSource(MSourceSingleValue* source);
    void AddMeter(MMeterClassic* meter);
    void AddGraph(MTimeGraph* graph);
    int32_t GetSourceCount() const noexcept { return fSources.GetCount(); }
    int32_t GetMeterCount() const noexcept { return fMeters.GetCount(); }
    int32_t GetGraphCount() const noexcept { return fGraphs.GetCount(); }
    MSourceSingleValue* GetSource(int32_t index) const { return fSources[index]; }
    MMeterClassic* GetMeter(int32_t index) const { return fMeters[index]; }
    MTimeGraph* GetGraph(int32_t index) const { return fGraphs[index]; }

    // --- Time base (main thread) ------------------------------------------
    void SetProcessingLock(MSynchronizer* lock) noexcept { fProcessingLock = lock; }
    MSynchronizer* GetProcessingLock() const noexcept { return fProcessingLock; }
    // The host's largest block: every source's buffers hold one such block.
    void SetMaximumBlockSize(int32_t samples);
    void SetMeterChannelCount(int32_t count, double sampleRate);
    void SetSampleRate(double sampleRate);
    // TimePlus (+1) and TimeMinus (-1).
    void Zoom(int32_t tag);
    void SetSecondsPerPixel(double seconds);
    double GetSecondsPerPixel() const noexcept { return fSecondsPerPixel; }
    int32_t GetSamplesPerPixel() const noexcept { return fSamplesPerPixel; }
    int32_t GetMeteredChannelCount() const noexcept { return fMeteredChannelCount; }
    int32_t GetTotalChannelCount() const noexcept { return fTotalChannelCount; }
    double GetSampleRate() const noexcept { return fSampleRate; }
    // Audio thread: automatic resolution detection is not offered.
    void DetectResolution(const float*, int32_t) noexcept {}

    // --- Processing tests (audio thread) ---------------------------------
    // Inline: every view asks them for every block, shown or not.
    // A bar meter is measured while it is enabled and shown: a hidden bar
    // costs the audio thread nothing.
    bool IsProcessingEnabled(const MMeterBase* meter) const noexcept
    {
        if (!fGUI || fFreeze || !fEnabled)
            return false;
        if (fMode && fPanelExists)
            return false;
        return meter && meter->fEnabled && meter->fVisible;
    }
    bool IsGraphProcessingEnabled(const MMeterBase* graph) const noexcept
    {
        if (!fGUI || fFreeze || !fEnabled)
            return false;
        if (fProcessHiddenGraphs)
            return true;
        if (!fMode && fPanelExists)
            return false;
        return graph && graph->fVisible && graph->fEnabled;
    }

    // --- Panel and refresh (main thread) -------------------------------
    // Builds the panel in parent: the bar panels' host, the time-graph
    // control and the switch between them, and the buttons on side.
    void CreateMetersPanel(MControl* parent, int32_t side);
    // Axis builders: each adds its scale to the bar panels' layout (nothing
    // without a panel). The gain axis labels every (high - low) / 4 dB when
    // divisions is below 1.
    void AddStereoAxis();
    void AddDecibelAxis(double low, double high, int32_t divisions);
    void AddGainAxis(double low, double high, int32_t divisions);
    void GUICreated();
    void ApplyState();
    void ApplyMode();
    // The two level scales onto the time-graph control (left, right).
    void ApplyAxes();
    // The history graph's level axis (2 "-80dB", 3 "-40dB"), attached again.
    void SetLevelAxisType(int32_t type)
    {
        fAxis1 = type;
        ApplyAxes();
    }
    void UpdateLayouts();
    void RefreshMeters();
    void UpdateGraphs(int32_t width);
    void RefreshMeterViews();
    void ResetHistories();
    // After the plug-in object detached its views: keeps the state for the
    // next editor and deletes every part under the processing lock.
    void EditorClosed();
    void Store(XMLStoreContext& context);

    bool IsGUICreated() const noexcept { return fGUI; }
    bool IsTimeGraphStatic() const noexcept { return fTimeGraphStatic; }
    void SetStaticPosition(int32_t position) noexcept { fStaticPosition = position; }
    int32_t GetStaticPosition() const noexcept { return fStaticPosition; }
    int32_t GetGraphLowerBound() const noexcept { return fGraphLowerBound; }
    int32_t GetGraphWidth() const noexcept { return fGraphWidth; }
    MControl* GetMetersPanel() const noexcept { return fMetersPanel; }
    // After the editor was laid out: the displayed height of the panel's
    // control, 0 while it or one of its parents is hidden (and without one).
    void KeepPanelHeight();
    int32_t GetPanelHeight() const noexcept { return fPanelHeight; }
    MGraphEditor* GetTimeGraphControl() const noexcept { return fTimeGraph; }
    TimeGraphPosGraphType* GetPositionLayer() const noexcept { return fPositionLayer.get(); }
    // The time graph's left (0) and right (1) level scale.
    MAxisRendererLevelGeneralized* GetLevelScale(int32_t index) const noexcept { return fLevelAxes[index & 1].get(); }
    // The panel's button of that name ("TimeGraphSwitch", "TimePlus", ...), or null.
    MButton* GetControlButton(const MString& name) const;
    // The "TimeGraphSettings" button and a right click on the time graph:
    // deletes an open settings window, makes a new one over the "Meters"
    // panel, shows it and fires fShowTimeGraphSettings.
    void ShowTimeGraphSettings();
    MMetersTimeGraphSettings* GetTimeGraphSettings() const noexcept { return fSettingsWindow.get(); }
    // Deletes the settings window, when one is open.
    void CloseTimeGraphSettings();
    // The "MetersPopup" button: moves the whole panel into a floating
    // "Meters" window, or back when one is open.
    void TogglePopup();
    // Moves the panel back into its parent and deletes the pop-up.
    void ClosePopup();
    MControl* GetPopup() const noexcept { return fPopup.get(); }
    // Moves the panel's controls to another parent (not while the pop-up
    // holds them); the new parent hosts them from now on.
    void SetPanelParent(MControl* parent);
    MControl* GetPanelParent() const noexcept { return fPanelParent; }
    MOnNotifyEvent fShowTimeGraphSettings;
    // Under the processing lock: the graph's history cleared (when one is
    // given), then every ring brought to the static position in static
    // mode, else left where it is.
    void AlignSourceHistories(MTimeGraph* cleared);

    // --- Switches (written on the main thread, read by the audio thread) ---
    MRelaxed<bool> fEnabled{true};
    MRelaxed<bool> fMode{false};
    MRelaxed<bool> fTimeGraphStatic{true};
    MRelaxed<bool> fProcessHiddenGraphs{false};
    MRelaxed<bool> fFreeze{false};
    bool fStaticModeButtonAvailable = true;
    bool fTimeGraphButtonsAvailable = true;
    bool fPopupAvailable = true;

    // --- Layout settings -------------------------------------------------
    bool fHorizontalBars = false;
    bool fValueText = true;
    bool fPerChannelValueTexts = false;
    int32_t fNameFontIndex = 1;
    int32_t fNameWidth = 80;
    int32_t fNameHeight = 30;
    // The generalized level scales of the time graph, "None" (0) to "EBU +27" (6).
    int32_t fAxis1 = 0;
    int32_t fAxis2 = 0;

private:
    // The settings window binds its controls to the resolution and axes.
    friend class ::MMetersTimeGraphSettings;

    void InitAll();
    void AddToBarLayout(MControl* control);
    void ResizeSourceBuffers();
    void RecomputeSamplesPerPixel();
    void StoreState(XMLStoreContext& context);
    void DeleteParts();
    void Invalidate();

    void OnTimeGraphPaint(MOnNotifyParams* params);
    void OnTimeGraphRightClick(MOnClickParams* params);
    void OnPopupClosed(MOnNotifyParams* params);
    void CreateControls(MControl* panel, MLayout* layout);
    void OnControlButton(MOnClickParams* params);
    // The time-graph-only buttons follow "Enabled" and "Mode"; every switch
    // button shows its flag.
    void UpdateControls();

    MList<MSourceSingleValue> fSources;
    MList<MMeterClassic> fMeters;
    MList<MTimeGraph> fGraphs;

    MSynchronizer* fProcessingLock = nullptr;
    MRelaxed<bool> fGUI{false};
    MRelaxed<bool> fPanelExists{false};
    double fSampleRate = 44100.0;
    int32_t fMeteredChannelCount = 2;
    int32_t fTotalChannelCount = 8;
    int32_t fMaximumBlock = 4096;
    double fSecondsPerPixel = kDefaultSecondsPerPixel;
    int32_t fSamplesPerPixel = 221;
    int32_t fGraphWidth = 1;
    int32_t fPanelHeight = 0;
    int32_t fStaticPosition = -1;
    int32_t fGraphLowerBound = -40;

    MControl* fPanelParent = nullptr;
    MControl* fControls = nullptr;
    MControl* fMetersPanel = nullptr;
    MControl* fDisabledPanel = nullptr;
    MGraphEditor* fTimeGraph = nullptr;
    std::unique_ptr<TimeGraphPosGraphType> fPositionLayer;
    std::unique_ptr<MAxisRendererLevelGeneralized> fLevelAxes[2];
    std::unique_ptr<MXMLItem> fCachedState;
    std::unique_ptr<MMetersTimeGraphSettings> fSettingsWindow;
    std::unique_ptr<MControl> fPopup;
    MControl* fPopupClient = nullptr;
    bool fStatePending = false;
};

}  // namespace MMeters
