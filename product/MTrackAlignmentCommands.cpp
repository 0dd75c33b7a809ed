// The editor's commands; they run on the main thread while the members' audio
// threads record and run the group steps.
#include "product/MTrackAlignmentTrack.h"

#include "core/MString.h"
#include "core/MStringFormatter.h"
#include "core/MThread.h"
#include "core/MTryLock.h"
#include "core/MTranslate.h"
#include "product/MTrackAlignmentDistance.h"

#include <algorithm>
#include <cmath>
#include <iterator>

void MTrackAlignmentUI::Wait(int32_t milliseconds)
{
    MThread::Sleep(milliseconds);
}

namespace {
MTrackAlignmentUI gNoEditor;
// How long arming waits for a member's processing lock (milliseconds).
constexpr int32_t kArmingLockWait = 200;
}  // namespace

void MTrackAlignmentTrack::ArmAnalysis(std::vector<MTrackAlignmentTrack*>& members, std::vector<uint64_t>* registrations)
{
    const double samples = GetMaximumDelayValue() * GetSampleRate();
    const int32_t maximumDelay = std::isfinite(samples) ? static_cast<int32_t>(std::clamp(samples, -1e9, 1e9)) : 0;
    std::vector<MTrackAlignmentTrack*> taken;
    // The group is ours until it is given back: no step uses a member, and
    // a member removed meanwhile on another thread waits to leave.
    TakeGroupMembers(this, taken);
    struct MGiveBack {
        std::vector<MTrackAlignmentTrack*>& members;
        ~MGiveBack() { GiveBack(members); }
    } giveBack{taken};
    // Every delay this analysis can find fits in the members' lines before
    // it runs, so applying it allocates nothing on their audio threads. The
    // set-up made room for the widest window at the member's own rate; only
    // a member at a lower rate than this one's needs more. A member's blocks
    // run under its lock pointer (in a plug-in, the processing lock): the
    // lines grow between two blocks. A member whose set-up keeps that lock
    // (and waits for us to give it back) is left out of this analysis.
    const int32_t longest = GetLongestDelayFor(maximumDelay);
    members.clear();
    for (MTrackAlignmentTrack* member : taken) {
        if (member->fDelayRoom.load(std::memory_order_relaxed) < longest) {
            MTryLock block(member, kArmingLockWait);
            if (!block.IsLocked() && member->GetLockPointer() != nullptr)
                continue;
            member->ReserveDelayRoom(longest);
        }
        members.push_back(member);
    }
    // The recordings and transforms are made here, outside the global lock
    // that every member's blocks take, and only swapped in under it; what
    // they replace goes with `rooms` and `works`, after the lock.
    std::vector<MRecordingRoom> rooms;
    std::vector<std::unique_ptr<MTrackAlignmentWork::MRecordingWork>> works;
    rooms.reserve(members.size());
    works.reserve(members.size());
    for (MTrackAlignmentTrack* member : members) {
        works.push_back(member->MakeAnalysisWork());
        rooms.push_back(member->MakeRecordingRoom());
    }
    // The recordings change hands while no member is at its recording; a
    // member's block that meets the pause records nothing.
    for (MTrackAlignmentTrack* member : members)
        member->fRecordingPaused.store(true);
    // However arming ends, no member stays paused.
    struct MResume {
        std::vector<MTrackAlignmentTrack*>& members;
        ~MResume()
        {
            for (MTrackAlignmentTrack* member : members)
                member->fRecordingPaused.store(false);
        }
    } resume{members};
    const int32_t algorithm = GetAlgorithmValue();
    RetryUnderLock([&](const MSynchronizerGuard& global) {
        for (MTrackAlignmentTrack* member : members)
            if (member->fRecordingWrite.load())
                return false;
        const int32_t mark = GetCounter(GetGroup());
        for (size_t i = 0; i < members.size(); ++i) {
            MTrackAlignmentTrack* member = members[i];
            MStepState& step = member->fStep.Get(global);
            if (works[i])
                step.work->recording.swap(works[i]);
            member->AllocateRecordingBuffers(rooms[i], global);
            // Every arming records afresh; the next group step chooses the
            // one start of every member's recording.
            member->fStartMark.store(mark);
            member->fRecordingStart.store(kUndecided);
            step.recordingFill = 0;
            member->fAnalysisNote.store(MAnalysisNote::kNone);
            step.analysisAlgorithm = algorithm;
            step.maximumDelay = maximumDelay;
        }
        if (registrations) {
            registrations->clear();
            for (MTrackAlignmentTrack* member : members)
                registrations->push_back(member->GetRegistration());
        }
        return true;
    });
}

bool MTrackAlignmentTrack::IsAnalysisDone() const
{
    // Acquires what the step stored before it made the mark idle.
    return fStartMark.load(std::memory_order_acquire) == kIdle;
}

MString MTrackAlignmentTrack::GetAnalysisReason(MAnalysisNote note)
{
    // In the order of the notes.
    static constexpr const char* kReasons[] = {nullptr, kNotHeardTogetherReason, kDifferentPositionsReason,
        kStoppedPlayingReason, kOtherSpeedReason, kNoOtherTrackReason, kNoPositionReason, kLeftOutStoppedReason,
        kLeftOutNotHeardReason, kLeftOutOtherPositionReason};
    const auto index = static_cast<size_t>(note);
    return index < std::size(kReasons) && kReasons[index] ? MTranslateMessage(MString(kReasons[index])) : MString();
}

namespace {

// What the log of a track says in place of its delay after an analysis
// that did not reach it.
MString LogReasonOf(MTrackAlignmentTrack::MAnalysisNote note)
{
    const MString reason = MTrackAlignmentTrack::GetAnalysisReason(note);
    if (MTrackAlignmentTrack::IsLeftOut(note))
        return MTranslateMessage(MString(kLeftOutLogBecause)) + reason;
    return reason;
}

}  // namespace

bool MTrackAlignmentTrack::Analyse()
{
    std::vector<MTrackAlignmentTrack*> members;
    std::vector<uint64_t> registrations;
    ArmAnalysis(members, &registrations);
    MTrackAlignmentUI& ui = fEditor ? *fEditor : gNoEditor;
    if (members.size() < 2) {
        // No other instance of the group to align with in this process.
        fAnalysisNote.store(MAnalysisNote::kNoOtherTrack);
        fStartMark.store(kIdle);
    } else {
        // The pointers stay unread from here on: a member may be removed on
        // another thread while the group records.
        members.clear();
        ui.ShowProgress(MTranslateMessage(MString(kAnalysingMessage)), 40.0);
        MAnalysisNote shown = MAnalysisNote::kNone;
        for (int32_t poll = 0; poll < 80 && !IsAnalysisDone(); ++poll) {
            ui.Wait(100);
            ui.AdvanceProgress(1.0);
            // Why the group records again; a member left out ends the wait.
            const MAnalysisNote note = fAnalysisNote.load();
            if (note != shown && note != MAnalysisNote::kNone && !IsLeftOut(note))
                ui.SetProgressNote(MTranslateMessage(MString(kRecordingAgainBecause)) + GetAnalysisReason(note) + ".");
            shown = note;
        }
        ui.CloseProgress();
    }
    const bool done = IsAnalysisDone();
    MAnalysisNote note = fAnalysisNote.load();
    // Nothing told why, and the host played this track without a position:
    // no block could be placed, so no group step ever ran.
    if (!done && note == MAnalysisNote::kNone && fBlockWithoutPosition.load(std::memory_order_relaxed))
        note = MAnalysisNote::kNoPosition;
    const MString reason = GetAnalysisReason(note);
    if (!done || note == MAnalysisNote::kNoOtherTrack) {
        ShowAnalysisReason(reason);
        // The members stay armed: a later group step can still evaluate them
        // (a track alone was disarmed: there is nothing to evaluate).
        MString message = MTranslateMessage(MString(kAnalysisNotDoneMessage));
        if (!reason.IsEmpty()) {
            message = MTranslateMessage(MString(kAnalysisNotDoneBecause)) + reason;
            if (note == MAnalysisNote::kNoOtherTrack)
                message += MString(" (") + MTranslateMessage(MString(kOneHostProcessHint)) + MString(")");
            message += MString(".");
        }
        ui.ShowInformationMessage(message);
        return false;
    }
    // Only the members still registered are refreshed and disarmed; the
    // lock keeps them from leaving meanwhile.
    {
        MLockGuard global(GetGlobalLock());
        ForEachInstance(global, [&](MTrackAlignmentTrack* member) {
            if (std::find(registrations.begin(), registrations.end(), member->GetRegistration()) == registrations.end())
                return;
            // A member left out says so in its log; the others show their delays.
            const MAnalysisNote memberNote = member->fAnalysisNote.load();
            member->ShowAnalysisReason(IsLeftOut(memberNote) ? LogReasonOf(memberNote) : MString());
            member->fStartMark.store(kIdle, std::memory_order_relaxed);
        });
    }
    if (IsLeftOut(note)) {
        ui.ShowInformationMessage(MTranslateMessage(MString(kLeftOutBecause)) + reason + ".");
        return false;
    }
    return true;
}

void MTrackAlignmentTrack::ToggleGroupBypass()
{
    const int32_t group = GetGroup();
    MTrackAlignmentGroups::SetGroupBypass(group, !MTrackAlignmentGroups::GetGroupBypass(group));
    std::vector<MTrackAlignmentTrack*> members;
    GetGroupMembers(this, members);
    MLockGuard global(GetGlobalLock());
    for (MTrackAlignmentTrack* member : members)
        member->UpdateLog();
}

void MTrackAlignmentTrack::ToggleMainTrack()
{
    std::vector<MTrackAlignmentTrack*> members;
    GetGroupMembers(this, members);
    const bool set = !fMainTrack.load(std::memory_order_relaxed);
    fMainTrack.store(set, std::memory_order_relaxed);
    if (!set)
        return;
    MLockGuard global(GetGlobalLock());
    for (MTrackAlignmentTrack* member : members)
        if (member != this)
            member->fMainTrack.store(false, std::memory_order_relaxed);
    for (MTrackAlignmentTrack* member : members)
        member->UpdateLog();
}

MString MTrackAlignmentTrack::FormatLogRow(int32_t totalDelay, double sampleRate)
{
    // Before the first InitProcessing there is no rate: the time and distance show 0.
    const double milliseconds = sampleRate > 0.0 ? totalDelay / (sampleRate * 0.001) : 0.0;
    const MLogDistance distance = ComputeLogDistance(milliseconds);
    MStringFormatter formatter(MString(distance.near
            ? "<tr><td width=25%><center><l3>{0}</l3> samples</td><td width=25%><l3>{1}</l3> ms</td>"
              "<td width=25%><l3>{2}</l3> cm</td><td width=25%><l3>{3}</l3> inch</td></tr>"
            : "<tr><td width=25%><center><l3>{0}</l3> samples</td><td width=25%><l3>{1}</l3> ms</td>"
              "<td width=25%><l3>{2}</l3> m</td><td width=25%><l3>{3}</l3> ft</td></tr>"));
    formatter << static_cast<long long>(totalDelay);
    formatter.AddDouble(1, milliseconds);
    formatter.AddDouble(1, distance.metric);
    formatter.AddDouble(1, distance.imperial);
    return formatter.GetText();
}

void MTrackAlignmentTrack::ShowAnalysisReason(const MString& reason)
{
    fAnalysisReason = reason;
    fAnalysisReasonEvaluations = fEvaluations.load();
    UpdateLog();
}

void MTrackAlignmentTrack::UpdateLog()
{
    if (!fEditor)
        return;
    // Why the last analysis did not reach this track takes the delay's row
    // until a group step evaluates the track after all.
    const bool why = !fAnalysisReason.IsEmpty() && fEvaluations.load() == fAnalysisReasonEvaluations;
    const MString row = why ? MString("<tr><td width=100%><center>") + MTranslateMessage(MString(kLastAnalysisBecause)) +
            fAnalysisReason + MString(".</td></tr>")
                            : FormatLogRow(GetTotalDelay(), GetSampleRate());
    fEditor->SetLog(row, fInvertPhase.load(std::memory_order_relaxed),
        MTrackAlignmentGroups::GetGroupBypass(GetGroup()), fMainTrack.load(std::memory_order_relaxed));
}
