#pragma once

#include <cstdint>

class MString;

// What "Analyse" shows when no group step evaluated the recording in time.
inline constexpr const char* kAnalysisNotDoneMessage =
    "Analysis has not been done. Typical reasons:\n- The playback wasn't active\n- The plugin is bypassed, so "
    "that it doesn't receive any signal from the host.";
// The progress window's text while "Analyse" waits.
inline constexpr const char* kAnalysingMessage = "Analysing audio...";
// Why an analysis has not finished: the failure message and the log say it
// after their lead-ins, the progress window while the group records again.
inline constexpr const char* kNotHeardTogetherReason = "the tracks were not heard together";
inline constexpr const char* kDifferentPositionsReason = "the host gave the tracks different positions";
inline constexpr const char* kStoppedPlayingReason = "a track stopped playing";
inline constexpr const char* kOtherSpeedReason = "the host played at another speed";
inline constexpr const char* kNoOtherTrackReason = "no other track of the group was heard";
inline constexpr const char* kNoPositionReason = "the host gave the tracks no position";
inline constexpr const char* kAnalysisNotDoneBecause = "Analysis has not been done: ";
inline constexpr const char* kRecordingAgainBecause = "Recording again: ";
// What the failure message adds, in brackets, when no other track was heard.
inline constexpr const char* kOneHostProcessHint = "instances find each other only within one host process";
inline constexpr const char* kLastAnalysisBecause = "Last analysis: ";
// Why the others were aligned without a track: its message and its log say
// it after their lead-ins.
inline constexpr const char* kLeftOutStoppedReason = "it stopped playing";
inline constexpr const char* kLeftOutNotHeardReason = "it was not heard with the others";
inline constexpr const char* kLeftOutOtherPositionReason = "the host gave it another position";
inline constexpr const char* kLeftOutBecause = "The other tracks were aligned; this track was left out: ";
inline constexpr const char* kLeftOutLogBecause = "left out, ";

// What the analysis commands need of an open editor: the progress window, the
// message box, the log control and the two switch buttons. Without a window
// system the default waits and shows nothing.
class MTrackAlignmentUI {
public:
    virtual ~MTrackAlignmentUI() = default;
    virtual void ShowProgress(const MString& /*message*/, double /*stages*/) {}
    virtual void AdvanceProgress(double /*step*/) {}
    // A line under the progress window's message (empty: none).
    virtual void SetProgressNote(const MString& /*note*/) {}
    virtual void CloseProgress() {}
    virtual void ShowInformationMessage(const MString& /*message*/) {}
    // The log row (STML markup) and the states of "INV", "Bypass all" and "Main track".
    virtual void SetLog(const MString& /*row*/, bool /*invertPhase*/, bool /*groupBypass*/, bool /*mainTrack*/) {}
    // One poll interval of "Analyse".
    virtual void Wait(int32_t milliseconds);
    // The periodic refresh while the editor shows: the curves repaint.
    virtual void ProcessUpdate() {}
};
