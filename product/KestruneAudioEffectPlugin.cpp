/*
 * Builds the effect's six declarations and publishes the three that other threads read (group,
 * delay, noise floor) into the track after set-up, every change and every load. Editor requests
 * build and remove the effect's own controls through a maker stored for the whole process, and the
 * periodic refresh repaints them. Once processing was prepared, each refresh also rebuilds the
 * log. For each audio block, a host sample is worked out from the sample position or the musical
 * position before the block goes to the track. The interface function creates an instance for a
 * null object and sends every other code to its dispatcher.
 */
#include "product/KestruneAudioEffectPlugin.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "core/MException.h"
#include "plugin/MPluginCodes.h"
#include "values/MValueTexts.h"

namespace {

// SetEnum is given Groups::kGroupCount as the number of names, so this table must hold at least
// that many.
const char* const kGroupNames[] = {"A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M",
                                   "N", "O", "P", "Q", "R", "S", "T", "U", "V", "W", "X", "Y", "Z"};
// The index is the algorithm value the analysis reads: only 1, the default set below, lets the
// found polarity be applied.
const char* const kAlgorithmNames[] = {"Standard", "Standard with phase"};

// Values read by the track, never shown to the host as parameters.
void KeepFromHost(MPluginParameterInfo& record, bool refreshAfterChange)
{
    record.SetFlag(MPluginParameterInfo::FlagAutomatable, false);
    // Maximum delay and latency pass true and keep FlagMarksEffect; group, algorithm and noise
    // floor pass false and lose it.
    if (!refreshAfterChange)
        record.SetFlag(MPluginParameterInfo::FlagMarksEffect, false);
}

}  // namespace

KestruneAudioEffectPlugin::KestruneAudioEffectPlugin()
{
    // The chosen index reaches the track only through PublishSettings, which passes it to
    // SetGroup.
    MPluginParameterInfo& group = fParameters[kGroup];
    group.SetEnum("Group", "Group",
                  "<name>Group</name> lets you use multiple sets of tracks to synchronize with each other. All tracks "
                  "with the same group are analysed together.",
                  kGroupNames, Groups::kGroupCount, 0, nullptr, 0);
    KeepFromHost(group, false);

    MPluginParameterInfo& algorithm = fParameters[kAlgorithm];
    algorithm.SetEnum("Algorithm", "Algorithm",
                      "<name>Algorithm</name> controls detection algorithm. <value>Standard</value> detects delays "
                      "between tracks. <value>Standard with phase</value> detects also potential phase rotation and "
                      "inverts channels if necessary.Note that this parameter is relevant only in the instance you "
                      "click the <reference>Analyse button</reference> in.",
                      kAlgorithmNames, 2, 1, nullptr, 0);
    KeepFromHost(algorithm, false);

    MPluginParameterInfo& maxDelay = fParameters[kMaxDelay];
    maxDelay.SetFloat("Maximum delay", "MaxDelay",
                      "<name>Maximum delay</name> defines maximum time offset to be detected. In most cases the delay "
                      "between microphones is lower than 10ms and making this value higher can make the plugin "
                      "generate higher delays due repeating sequences in the audio. Note that this parameter is "
                      "relevant only in the instance you click the <reference>Analyse button</reference> in.",
                      "", ConvertMillisecondsText, 0.0001, 1.0, 0.01);
    maxDelay.curve = MPluginParameterInfo::CurveSquare;
    KeepFromHost(maxDelay, true);

    // Not passed through KeepFromHost, so it keeps the flags SetInteger gives it; PublishSettings
    // stores its integer value into fDelayValue.
    fParameters[kDelay].SetInteger(
        "Delay", "Delay",
        "<name>Delay</name> lets you manually move the computed offset. You can use this to fix the results if you "
        "are not satisfied with them. What you do is immediately updated in the log. You cannot have negative delay, "
        "since it is impossible without inducing latency. But note that the meters showing better values may not "
        "mean the results are actually better. You should always trust your ears.",
        -32, 32, 0, "{0.2} samples", nullptr);

    MPluginParameterInfo& latency = fParameters[kLatency];
    // Held in seconds, as SetLatencyValue takes it; GetLatency turns it into samples at the
    // current rate, and a change to it also calls ShareLatency.
    latency.SetFloat("Latency", "Latency",
                     "<name>Latency</name> lets all of them instances in the group report this latency. Since the "
                     "process of aligning delays the tracks, they slightly shift in time, always forwards. You may "
                     "therefore experience a feeling of different timing. To compensate for it, the plugin can report "
                     "latency, which the host compensates for, which in effects moves the audio backwards in time. It "
                     "is usually necessary to restart playback after changing this value.",
                     "", ConvertMillisecondsText, 0.0, 0.1, 0.0);
    latency.curve = MPluginParameterInfo::CurveSquare;
    KeepFromHost(latency, true);

    MPluginParameterInfo& noiseFloor = fParameters[kNoiseFloor];
    // The analysis squares the track's noise-floor value into its gate: with 0.01, recorded
    // samples whose magnitude is below 0.0001 are zeroed.
    noiseFloor.SetFloat("Noise floor", "NoiseFloor",
                        "<name>Noise floor</name> controls the input volume considered noise floor, which helps the "
                        "plugin distinguish between useful signal and noise during analysis. It has no effect on the "
                        "audio or metering.",
                        "", ConvertSqrtGainDecibelText, 0.0, 1.0, 0.01);
    noiseFloor.curve = MPluginParameterInfo::CurveFourthPower;
    KeepFromHost(noiseFloor, false);

    // The description points into fParameters itself, so the host-facing records and the getters
    // in the header read the same storage.
    fDescription.parameters = fParameters;
    fDescription.parameterCount = kParameterCount;
    // The group cycle follows the host's position.
    fDescription.SetFlag(MPluginDescription::FlagWantsTransport, true);
    // The defaults are published into the track before Register is called.
    PublishSettings();
    Register();
}

KestruneAudioEffectPlugin::~KestruneAudioEffectPlugin()
{
    // Pairs with the constructor's Register.
    Unregister();
}

namespace {

// Installed once by the product's editor library, before any editor opens.
constinit KestruneAudioEffectPlugin::EditorPartMaker gEditorPartMaker = nullptr;

}  // namespace

void KestruneAudioEffectPlugin::SetEditorPartMaker(EditorPartMaker maker) noexcept
{
    // A single maker for the whole process: each later SetEditor of any instance uses whatever is
    // stored then, and null makes SetEditor build nothing.
    gEditorPartMaker = maker;
}

void KestruneAudioEffectPlugin::SetEditor(void** areas)
{
    MTrackAlignmentProcessor::SetEditor(areas);
    // The old part is dropped before a new one is built, so an instance never holds two; nothing
    // is built without a maker or without a first area.
    fEditorPart.reset();
    if (gEditorPartMaker && areas && *areas)
        fEditorPart = gEditorPartMaker(*this, *areas);
}

void KestruneAudioEffectPlugin::ClearEditor(uint64_t argument)
{
    // The controls go before the base clears the editor, while the panel's areas still exist.
    fEditorPart.reset();
    MTrackAlignmentProcessor::ClearEditor(argument);
}

void KestruneAudioEffectPlugin::NotifyParameterChange(int32_t index)
{
    // The index is the first argument of the host call, e.g. kLatency goes as 4.
    MPluginArguments arguments(static_cast<uint64_t>(index), 0, 0);
    CallHost(MPluginHostCode::kParameterChanged, &arguments);
}

void KestruneAudioEffectPlugin::ParameterChanged(int32_t index)
{
    // All three shared values are republished whichever index changed; only a latency change is
    // also shared.
    PublishSettings();
    if (index == kLatency)
        ShareLatency();
}

void KestruneAudioEffectPlugin::ApplyParameterChanges()
{
    PublishSettings();
}

void KestruneAudioEffectPlugin::PublishSettings() noexcept
{
    SetGroup(fParameters[kGroup].enumeration.index);
    fDelayValue.store(fParameters[kDelay].integer.value, std::memory_order_relaxed);
    fNoiseFloorValue.store(fParameters[kNoiseFloor].value, std::memory_order_relaxed);
}

bool KestruneAudioEffectPlugin::SaveParameters(MXMLItem* element)
{
    const bool result = MTrackAlignmentProcessor::SaveParameters(element);
    // A null element skips the extra state but still reaches the base, whose result is returned
    // either way.
    if (element)
        SaveExtraState(*element);
    return result;
}

bool KestruneAudioEffectPlugin::LoadParameters(MXMLItem* element)
{
    const bool result = MTrackAlignmentProcessor::LoadParameters(element);
    // The extra state is loaded after the base has loaded the declarations; the base's result is
    // what the caller gets.
    if (element)
        LoadExtraState(*element);
    return result;
}

int64_t KestruneAudioEffectPlugin::HandleCode20(uint64_t command, uint64_t /*argument*/)
{
    // A button's command never lets an exception out to the caller; a failed
    // analysis command answers "not done".
    const bool analysis =
        command == kCommandAnalyse || command == kCommandArmAnalysis || command == kCommandIsAnalysisDone;
    // MEntryPoint's last argument is the answer when the command throws: 0 for the three analysis
    // commands, -1 for the others.
    return MEntryPoint(
        "KestruneAudioEffectPlugin::HandleCode20",
        [&]() -> int64_t {
            switch (command) {
            case kCommandAnalyse:
                return Analyse() ? 1 : 0;
            case kCommandToggleGroupBypass:
                ToggleGroupBypass();
                // Answers the group's bypass state as read after the toggle.
                return MTrackAlignmentGroups::GetGroupBypass(GetGroup()) ? 1 : 0;
            case kCommandToggleMainTrack:
                ToggleMainTrack();
                return fMainTrack.load() ? 1 : 0;
            case kCommandArmAnalysis: {
                std::vector<MTrackAlignmentTrack*> members;
                // ArmAnalysis is handed an empty vector; the answer is 1 whatever it holds, and
                // command 5 then tells when the analysis is done.
                ArmAnalysis(members);
                return 1;
            }
            case kCommandIsAnalysisDone:
                return IsAnalysisDone() ? 1 : 0;
            default:
                return -1;
            }
        },
        int64_t(analysis ? 0 : -1));
}

int32_t KestruneAudioEffectPlugin::InitProcessing(uint32_t channels, double sampleRate)
{
    // No block runs during set-up: the track starts from the declarations as they are.
    PublishSettings();
    // A host that offers more than kMaxChannels channels still gets a track of kMaxChannels.
    InitTrack(static_cast<int32_t>(std::min<uint32_t>(channels, kMaxChannels)), sampleRate);
    // Set on every preparation and never cleared.
    fLogRefreshMark = true;
    return 0;
}

void KestruneAudioEffectPlugin::ProcessUpdate()
{
    MEntryPoint("KestruneAudioEffectPlugin::ProcessUpdate", [&] {
        // Without an editor, the log is not rebuilt either.
        if (!fEditor)
            return;
        fEditor->ProcessUpdate();
        if (fLogRefreshMark)
            UpdateLog();
    });
}

int64_t KestruneAudioEffectPlugin::GetBlockSample(const MPluginProcessInfo* info, MSampleSource& source) const noexcept
{
    // kHost stays the source when a usable sample position is returned.
    source = MSampleSource::kHost;
    if (!info)
        return kUnknownSample;
    // Far beyond any session; a larger value is no position. -1 is the
    // framework's "none"; any other negative sample is a pre-roll's.
    constexpr double kLargest = 9.0e15;
    const double sample = info->samplePosition;
    // 48000.4 rounds to 48000 and a pre-roll's -512 passes; -1, NaN or 1e16 fall through to the
    // musical position.
    if (std::isfinite(sample) && sample != -1.0 && std::fabs(sample) < kLargest)
        return static_cast<int64_t>(std::llround(sample));
    // A host that gives only the musical position: at a steady tempo the
    // two say the same, and under a tempo change every member is told alike.
    // A position the adapter counted from its own activation is no place of
    // the host's: instances made apart count apart.
    const double rate = GetSampleRate();
    const double quarters = info->musicalPosition;
    // A position counted by the adapter from its own activation is refused, as is a zero tempo or
    // an unknown sample rate.
    if (std::isfinite(quarters) && quarters != -1.0 && !info->musicalPositionCounted && info->tempo > 0.0 &&
        rate > 0.0) {
        // E.g. 8 quarters at 120 per minute and 48000 Hz: 8 * 60 / 120 * 48000 = 192000.
        const double derived = quarters * 60.0 / info->tempo * rate;
        source = MSampleSource::kMusicalPosition;
        if (std::fabs(derived) < kLargest)
            return static_cast<int64_t>(std::llround(derived));
    }
    // While playing with no usable position the source becomes kNone, replacing kMusicalPosition;
    // when stopped it keeps what was set above.
    if (info->playing)
        source = MSampleSource::kNone;
    return kUnknownSample;
}

void KestruneAudioEffectPlugin::Process(MPluginProcessInfo* info, float** inputs, float** outputs, uint32_t samples)
{
    if (!inputs || !outputs)
        return;
    // The group's cycles follow the same place the recording does: the
    // host's sample, which every member is told alike, or its musical
    // position, never the adapter's own count from the instance's activation.
    MSampleSource source;
    const int64_t sample = GetBlockSample(info, source);
    // An unknown sample gives the cycle Groups::kNoPosition; otherwise it gets the same sample as
    // a double.
    const double position = sample != kUnknownSample ? static_cast<double>(sample) : Groups::kNoPosition;
    // The block size is clamped into int32_t, and a negative or missing sub-block offset becomes
    // 0.
    ProcessBlock(position, sample, inputs, outputs, static_cast<int32_t>(std::min<uint32_t>(samples, 0x7fffffff)),
        source, info ? std::max(info->subBlockOffset, int32_t(0)) : 0);
}

int64_t KestruneAudioEffectPluginInterface(void* object, int64_t code, MPluginArguments* arguments)
{
    // A failed creation answers 0, so the host gets no object.
    if (!object) {
        try {
            object = static_cast<MPlugin*>(new KestruneAudioEffectPlugin());
        } catch (const std::bad_alloc&) {
            return 0;
        } catch (const MException&) {
            return 0;
        }
    }
    if (code == MPluginCode::kGetObject)
        return reinterpret_cast<intptr_t>(object);
    // After a creation, any code other than kGetObject also goes straight to the new object's
    // dispatcher.
    return static_cast<MPlugin*>(object)->Dispatch(code, arguments);
}
