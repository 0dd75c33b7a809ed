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

void MTrackAlignmentUI::Wait(int32_t milliseconds)
{
    MThread::Sleep(milliseconds);
}

namespace {
MTrackAlignmentUI gNoEditor;
}  // namespace

void MTrackAlignmentTrack::ArmAnalysis(std::vector<MTrackAlignmentTrack*>& members)
{
    const double samples = GetMaximumDelayValue() * GetSampleRate();
    members.clear();
    GetGroupMembers(this, members);
    const int32_t maximumDelay = std::isfinite(samples) ? static_cast<int32_t>(std::clamp(samples, -1e9, 1e9)) : 0;
    // Every delay this analysis can find fits in the members' lines before
    // it runs, so applying it allocates nothing on their audio threads. The
    // set-up made room for the widest window at the member's own rate; only
    // a member at a lower rate than this one's needs more. A member's blocks
    // run under its lock pointer (in a plug-in, the processing lock): the
    // lines grow between two blocks.
    const int32_t longest = GetLongestDelayFor(maximumDelay);
    for (MTrackAlignmentTrack* member : members) {
        if (member->fDelayRoom.load(std::memory_order_relaxed) >= longest)
            continue;
        MTryLock block(member, MSynchronizer::kWaitForever);
        member->ReserveDelayRoom(longest);
    }
    // The recordings are made here, outside the global lock that every
    // member's blocks take, and only swapped in under it; what they replace
    // goes with `rooms`, after the lock.
    std::vector<MRecordingRoom> rooms;
    rooms.reserve(members.size());
    for (MTrackAlignmentTrack* member : members) {
        member->PrepareAnalysis();
        rooms.push_back(member->MakeRecordingRoom());
    }
    // The recordings change hands while no step has a member out of the
    // lock and no member is at its recording; a member's block that meets
    // the pause records nothing and has the recording started again.
    for (MTrackAlignmentTrack* member : members)
        member->fRecordingPaused.store(true);
    const auto writing = [](MTrackAlignmentTrack* member, const MSynchronizerGuard&) {
        return member->fRecordingWrite.load();
    };
    // However arming ends, no member stays paused.
    struct MResume {
        std::vector<MTrackAlignmentTrack*>& members;
        ~MResume()
        {
            for (MTrackAlignmentTrack* member : members)
                member->fRecordingPaused.store(false);
        }
    } resume{members};
    WaitOutOfStep(members.data(), members.size(), [&](const MSynchronizerGuard& global) {
        const int32_t mark = GetCounter(GetGroup());
        const int32_t algorithm = GetAlgorithmValue();
        for (size_t i = 0; i < members.size(); ++i) {
            MTrackAlignmentTrack* member = members[i];
            member->AllocateRecordingBuffers(rooms[i], global);
            MStepState& step = member->fStep.Get(global);
            // Every arming records afresh, from the same cycle in every member.
            member->fStartMark.store(mark);
            step.recordingFill = 0;
            member->fRecordingSpoiled.store(false, std::memory_order_relaxed);
            step.analysisAlgorithm = algorithm;
            step.maximumDelay = maximumDelay;
            // Under the lock still: no cycle after the mark has opened.
            member->fRecordingPaused.store(false);
        }
        // A block that missed the lock may have played in the cycle after
        // the mark, which nobody opened yet, before its member was armed:
        // then every recording starts one cycle later. The marks are set
        // before the look, and such a block notes its cycle before it reads
        // its mark, so one of the two sees the other; a block that started
        // meanwhile is dropped by the fill's new generation.
        bool ahead = false;
        for (MTrackAlignmentTrack* member : members)
            ahead = ahead || member->GetMissedCycle() > mark;
        if (ahead) {
            for (MTrackAlignmentTrack* member : members) {
                member->fStartMark.store(mark + 1);
                member->fStep.Get(global).recordingFill = 0;
            }
        }
    }, writing);
}

bool MTrackAlignmentTrack::IsAnalysisDone() const
{
    return fStartMark.load(std::memory_order_relaxed) == kIdle;
}

bool MTrackAlignmentTrack::Analyse()
{
    std::vector<MTrackAlignmentTrack*> members;
    ArmAnalysis(members);
    MTrackAlignmentUI& ui = fEditor ? *fEditor : gNoEditor;
    ui.ShowProgress(MTranslateMessage(MString(kAnalysingMessage)), 40.0);
    for (int32_t poll = 0; poll < 80 && !IsAnalysisDone(); ++poll) {
        ui.Wait(100);
        ui.AdvanceProgress(1.0);
    }
    ui.CloseProgress();
    if (!IsAnalysisDone()) {
        // The members stay armed: a later group step can still evaluate them.
        ui.ShowInformationMessage(MTranslateMessage(MString(kAnalysisNotDoneMessage)));
        return false;
    }
    for (MTrackAlignmentTrack* member : members) {
        member->UpdateLog();
        member->fStartMark.store(kIdle, std::memory_order_relaxed);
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

void MTrackAlignmentTrack::UpdateLog()
{
    if (!fEditor)
        return;
    fEditor->SetLog(FormatLogRow(GetTotalDelay(), GetSampleRate()), fInvertPhase.load(std::memory_order_relaxed),
        MTrackAlignmentGroups::GetGroupBypass(GetGroup()), fMainTrack.load(std::memory_order_relaxed));
}
