/*
 * Test doubles for driving an MAudioPlugin block by block. FakeAdapter records what the plug-in
 * sends its host. FakeRegistry keeps parameter values and logs each set into a shared Journal, and
 * FakeEffect logs each Process sub-block and each note into the same Journal while delaying its
 * audio. Because every entry carries the number of Process calls made before it, a test can read
 * the order of sets, notes and sub-blocks. HostBuffers lays out host channel pointers, Prepare
 * makes the set-up calls, and SetupHeldElsewhere holds plug-in locks on a second thread.
 */
#pragma once

// A fake host adapter, a fake parameter registry and a fake effect that
// passes its inputs to its outputs delayed by a chosen latency, for driving
// the plug-in object block by block.

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>
#include <vector>

#include "core/MException.h"
#include "plugin/MAudioPlugin.h"

namespace plugin_test {

// Records every automation value, MIDI output and editor size it is sent, and counts
// full-automation and latency reports; nothing is forwarded anywhere.
struct FakeAdapter : MAudioPluginAdapter {
    struct Automation {
        int32_t index;
        double value;
    };
    std::vector<Automation> automation;
    int sendAllCount = 0;
    int latencyReports = 0;
    std::vector<MMIDIEvent> midiOut;
    bool acceptSize = true;
    std::vector<MEditorSize> sizes;

    void SendAutomation(int32_t index, double value) override { automation.push_back({index, value}); }
    void SendAllAutomation() override { ++sendAllCount; }
    void SendBypassAutomation(bool) override {}
    void GenerateMIDIEvent(const MMIDIEvent& event) override { midiOut.push_back(event); }
    void ReportLatency() override { ++latencyReports; }
    // The size is recorded whether or not it is accepted; acceptSize alone decides the answer.
    bool ChangeEditorSize(const MEditorSize& size) override
    {
        sizes.push_back(size);
        return acceptSize;
    }
};

// What happened, in order, with the number of Process calls made before it.
struct Happening {
    enum Kind { kParameterSet, kNote, kProcess } kind;
    // Journal::processCalls at the moment of logging, so a set logged with 2 came after the second
    // sub-block and before the third.
    int32_t callsBefore;
    int32_t index;  // parameter index, note number or sub-block length
    double value;   // parameter value, velocity or musical position
    // Stays -1 for parameter sets and notes, whose entries are built without it.
    double hostSample = -1.0;  // a sub-block's host sample
};

// Capacity reserved up front, so recording allocates nothing on the block road.
struct Journal {
    Journal() { entries.reserve(1 << 16); }
    std::vector<Happening> entries;
    int32_t processCalls = 0;
    void Clear()
    {
        // clear keeps the reserved capacity, so a cleared journal still records without
        // allocating.
        entries.clear();
        processCalls = 0;
    }
    // The sample counts of the Process calls in call order; calls of 20 and then 44 samples give
    // {20, 44}.
    std::vector<int32_t> SubBlocks() const
    {
        std::vector<int32_t> lengths;
        for (const Happening& h : entries)
            if (h.kind == Happening::kProcess)
                lengths.push_back(h.index);
        return lengths;
    }
};

// Global parameters 0..count-1, all in one adapter (adapter 0, local =
// global), with a flag for the smoothed ones.
struct FakeRegistry : MAudioPluginParameterRegistry {
    // Every value starts at 0.0 and no parameter starts smoothed; sets is reserved like the
    // journal.
    explicit FakeRegistry(Journal& journal, int32_t count = 8) : journal(journal), values(count, 0.0), interpolating(count, false)
    {
        sets.reserve(1 << 16);
    }
    Journal& journal;
    std::vector<double> values;
    std::vector<bool> interpolating;
    struct Set {
        int32_t index;
        uint8_t quiet;
        double value;
    };
    std::vector<Set> sets;

    void Check(int32_t index) const
    {
        // Any index outside 0..count-1 throws, so an out-of-range call from the plug-in surfaces
        // as an exception instead of indexing past the vectors.
        if (index < 0 || index >= static_cast<int32_t>(values.size()))
            MThrow("Undefined automation adapter.");
    }
    // Stores the value, keeps it with its quiet flag in sets, and logs a kParameterSet entry
    // stamped with the current Process-call count.
    void SetParameter(int32_t index, uint8_t quiet, double value) override
    {
        Check(index);
        values[index] = value;
        sets.push_back({index, quiet, value});
        journal.entries.push_back({Happening::kParameterSet, journal.processCalls, index, value});
    }
    void SetParameterIfChanged(int32_t index, uint8_t quiet, double value) override
    {
        Check(index);
        // Values closer than 1e-7 count as unchanged: with 0.5 stored, 0.50000005 is dropped,
        // while 0.5001 is set and logged.
        if (std::fabs(values[index] - value) > 1e-7)
            SetParameter(index, quiet, value);
    }
    double GetParameter(int32_t index) override
    {
        Check(index);
        return values[index];
    }
    // All the name-like queries return "P" after the range check; ParseParameterValueName ignores
    // the text and returns the current value.
    MString GetParameterName(int32_t index) override
    {
        Check(index);
        return MString("P");
    }
    MString GetParameterID(int32_t index) override { return GetParameterName(index); }
    MString GetParameterValueName(int32_t index) override { return GetParameterName(index); }
    MString GetParameterValueNameFrom01(int32_t index, double) override { return GetParameterName(index); }
    double ParseParameterValueName(int32_t index, const MString&) override { return GetParameter(index); }
    MString GetParameterUnitsName(int32_t index) override { return GetParameterName(index); }
    int32_t GetParameterType(int32_t index) override
    {
        Check(index);
        return 2;
    }
    double GetParameterDefaultValue(int32_t index) override
    {
        Check(index);
        return 0.25;
    }
    // A single adapter holds every parameter, so the adapter argument is ignored and the local
    // index is used as the global one.
    int32_t GetAdapterCount() override { return 1; }
    double GetAdapterParameter(int32_t, int32_t local) override { return GetParameter(local); }
    void SetAdapterParameter(int32_t, int32_t local, uint8_t quiet, double value) override
    {
        SetParameter(local, quiet, value);
    }
    void SetAdapterParameterInterpolation(int32_t, int32_t local, bool on) override
    {
        // Only records the flag; no smoothing is done here.
        Check(local);
        interpolating[local] = on;
    }
};

// An effect that passes each processed channel through a delay of
// `latency` samples and records its calls.
class FakeEffect : public MAudioPlugin {
public:
    using MAudioPlugin::Process;

    // Builds one output name per channel per bus, plus an input name when withInputs is set,
    // cycling through eight channel names so a ninth channel reuses "L". Each delay line starts as
    // latency + 1 zeros.
    explicit FakeEffect(Journal& journal, int32_t latency = 0, int32_t buses = 1, int32_t channelsPerBus = 2,
                        bool withInputs = true)
        : fJournal(journal), fLatency(latency)
    {
        fChannelsPerBus = channelsPerBus;
        static const char* const kNames[] = {"L", "R", "C", "LFE", "Ls", "Rs", "Lb", "Rb"};
        for (int32_t b = 0; b < buses; ++b) {
            for (int32_t c = 0; c < channelsPerBus; ++c) {
                MString input("In ");
                input += kNames[c % 8];
                MString output("Out ");
                output += kNames[c % 8];
                if (withInputs)
                    fInputChannelNames.Add(input);
                fOutputChannelNames.Add(output);
            }
        }
        for (auto& line : fLines)
            line.assign(static_cast<size_t>(latency) + 1, 0.0f);
    }

    void SetLatency(int32_t latency)
    {
        // Resizes and zeroes every line and restarts the write position, so audio delayed under
        // the old latency is dropped.
        fLatency = latency;
        for (auto& line : fLines)
            line.assign(static_cast<size_t>(latency) + 1, 0.0f);
        fWrite = 0;
    }

    int32_t GetInternalLatency() override { return fLatency; }
    int32_t GetInternalTailSize() override { return fTail; }

    void Process(float** inputs, float** outputs, int32_t samples) override
    {
        // Logs the sub-block with the base class's musical and host sample positions before any
        // audio is touched, then runs each of fProcessingOutputChannels channels through its line.
        // A null input array or channel feeds zeros.
        fJournal.entries.push_back({Happening::kProcess, fJournal.processCalls, samples, musicalPosition,
                                    hostSamplePosition});
        ++fJournal.processCalls;
        const int32_t channels = fProcessingOutputChannels;
        // One shared write position: every channel advances together.
        for (int32_t i = 0; i < samples; ++i) {
            for (int32_t c = 0; c < channels; ++c) {
                const float input = inputs != nullptr && inputs[c] != nullptr ? inputs[c][i] : 0.0f;
                std::vector<float>& line = fLines[c];
                line[fWrite] = input;
                // The slot after the write position is the oldest, written latency samples ago.
                // With latency 2 (three slots), the input written to slot 0 at sample 0 is read
                // back at sample 2, when the write is at slot 2. With latency 0 the read is the
                // sample just written.
                const size_t read = (fWrite + 1) % line.size();
                outputs[c][i] = line[read];
            }
            // Wrapping by fLatency + 1 matches each line's size, which the constructor and
            // SetLatency keep equal.
            fWrite = (fWrite + 1) % (static_cast<size_t>(fLatency) + 1);
        }
    }

    void ProcessNotePerform(MMIDINoteEvent& note) override
    {
        // Notes are only logged, with the velocity in the value field.
        fJournal.entries.push_back({Happening::kNote, fJournal.processCalls, note.note, note.velocity});
    }

    void OnProgramChange(int32_t program) override { programs.push_back(program); }
    void InitProcessingGUI() override { ++settingsReadyCalls; }
    void ActualiseGUIAfterStore() override { ++settingsLoadedCalls; }
    void ReinitializeProcessing() override
    {
        // Counts the call, then runs the base class's own reinitialisation.
        ++reinitializeCalls;
        MAudioPlugin::ReinitializeProcessing();
    }

    std::vector<int32_t> programs;
    int settingsReadyCalls = 0;
    int settingsLoadedCalls = 0;
    int reinitializeCalls = 0;
    int32_t fTail = -1;

private:
    Journal& fJournal;
    int32_t fLatency;
    // One line per output channel index, indexed by c in Process.
    std::vector<float> fLines[8];
    size_t fWrite = 0;
};

// Host buffers: `buses` buses of `channels` channels of `samples` samples,
// with the 128-slot pointer arrays the plug-in object takes.
struct HostBuffers {
    // Makes buses × channels zeroed vectors for each direction, then points the slot arrays into
    // them.
    HostBuffers(int32_t buses, int32_t channels, int32_t samples)
        : channels(channels), samples(samples), inputData(buses * channels, std::vector<float>(samples, 0.0f)),
          outputData(buses * channels, std::vector<float>(samples, 0.0f))
    {
        Repoint();
    }
    void Repoint()
    {
        // Clears all 128 slots, then puts bus b channel c at slot 8*b + c, so each bus owns eight
        // slots: two stereo buses fill slots 0, 1, 8 and 9 and every other slot stays null. Must
        // run again after anything reallocates the vectors, because the slots hold their data
        // pointers.
        for (float*& p : inputs)
            p = nullptr;
        for (float*& p : outputs)
            p = nullptr;
        for (size_t i = 0; i < inputData.size(); ++i) {
            const int32_t b = static_cast<int32_t>(i) / channels;
            const int32_t c = static_cast<int32_t>(i) % channels;
            inputs[8 * b + c] = inputData[i].data();
            outputs[8 * b + c] = outputData[i].data();
        }
    }
    // Flat index bus * channels + channel, the same order Repoint walks.
    float& In(int32_t bus, int32_t channel, int32_t i) { return inputData[bus * channels + channel][i]; }
    float& Out(int32_t bus, int32_t channel, int32_t i) { return outputData[bus * channels + channel][i]; }
    void ClearInputs()
    {
        for (auto& channel : inputData)
            std::fill(channel.begin(), channel.end(), 0.0f);
    }

    int32_t channels;
    int32_t samples;
    std::vector<std::vector<float>> inputData;
    std::vector<std::vector<float>> outputData;
    float* inputs[128];
    float* outputs[128];
};

// Sets up a plug-in the way an adapter does.
inline void Prepare(MAudioPlugin& plugin, FakeAdapter& adapter, int32_t inputs, int32_t outputs,
                    double rate = 48000.0)
{
    // Adapter, sample rate, channel counts, then InitProcessing, in that order.
    plugin.SetAdapter(&adapter);
    plugin.SetSampleRate(rate);
    plugin.SetChannels(inputs, outputs);
    plugin.InitProcessing();
}

// A reconfiguration running on another thread: holds the plug-in's set-up
// lock, or all three plug-in locks in their order (as a state load or
// InitProcessing does), from construction until Release (or destruction).
class SetupHeldElsewhere {
public:
    enum Locks { kSetupOnly, kAllThree };

    explicit SetupHeldElsewhere(MAudioPlugin& plugin, Locks locks = kSetupOnly)
        : fThread([this, &plugin, locks] {
              // Set-up lock first, then editor, then processing; the guards release in reverse
              // order once Hold returns.
              MLockGuard setup(plugin.GetSetupLock());
              if (locks == kAllThree) {
                  MLockGuard editor(plugin.GetEditorLock());
                  MLockGuard processing(plugin.GetProcessingLock());
                  Hold();
              } else {
                  Hold();
              }
          })
    {
        // Spins until the thread holds its locks (stage 1), so on return the plug-in's locks are
        // taken elsewhere.
        while (fStage.load() != 1)
            std::this_thread::yield();
    }
    ~SetupHeldElsewhere() { Release(); }
    void Release()
    {
        // A second call, including the destructor's, finds nothing joinable and returns.
        if (!fThread.joinable())
            return;
        fStage = 2;
        fThread.join();
    }

private:
    void Hold()
    {
        fStage = 1;
        while (fStage.load() != 2)
            std::this_thread::yield();
    }

    // 0: starting, 1: locks held, 2: told to let go. It is declared before fThread, so it is
    // initialised before the thread that reads it starts.
    std::atomic<int> fStage{0};
    std::thread fThread;
};

}  // namespace plugin_test
