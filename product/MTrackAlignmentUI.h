#pragma once

#include <cstdint>

class MString;

// What "Analyse" shows when no group step evaluated the recording in time.
inline constexpr const char* kAnalysisNotDoneMessage =
    "Analysis has not been done. Typical reasons:\n- The playback wasn't active\n- The plugin is bypassed, so "
    "that it doesn't receive any signal from the host.";
// The progress window's text while "Analyse" waits.
inline constexpr const char* kAnalysingMessage = "Analysing audio...";

// What the analysis commands need of an open editor: the progress window, the
// message box, the log control and the two switch buttons. Without a window
// system the default waits and shows nothing.
class MTrackAlignmentUI {
public:
    virtual ~MTrackAlignmentUI() = default;
    virtual void ShowProgress(const MString& /*message*/, double /*stages*/) {}
    virtual void AdvanceProgress(double /*step*/) {}
    virtual void CloseProgress() {}
    virtual void ShowInformationMessage(const MString& /*message*/) {}
    // The log row (STML markup) and the states of "INV", "Bypass all" and "Main track".
    virtual void SetLog(const MString& /*row*/, bool /*invertPhase*/, bool /*groupBypass*/, bool /*mainTrack*/) {}
    // One poll interval of "Analyse".
    virtual void Wait(int32_t milliseconds);
    // The periodic refresh while the editor shows: the curves repaint.
    virtual void ProcessUpdate() {}
};
