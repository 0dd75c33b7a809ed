#pragma once
// A small VST 2 host for the offline tools: loads a plug-in library with
// dlopen, creates effects through its exported entry exactly as a host
// does, and drives them through their effect records with a moving
// transport. Not thread-safe by itself: one thread sets up, one audio
// thread processes at a time.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/vst2/Vst2ABI.h"
#include "plugin/MPluginArguments.h"

// The host's transport: every instance of a session reads the same one, so a
// block of all tracks has one position.
class MVST2Transport {
public:
    MVST2Transport(double sampleRate, double tempo);
    // Back to the start, playing.
    void Rewind();
    // Moves on by a block that every instance has processed.
    void Advance(int32_t frames);
    Vst2::VstTimeInfo* GetTimeInfo() noexcept { return &fInfo; }
    double GetSamplePosition() const noexcept { return fInfo.samplePos; }

private:
    void Update();
    Vst2::VstTimeInfo fInfo{};
};

// One loaded plug-in library with its two entry functions.
class MVST2Library {
public:
    // Throws an MException naming the library when it does not load or
    // lacks VSTPluginMain.
    explicit MVST2Library(const std::string& path);
    ~MVST2Library();
    MVST2Library(const MVST2Library&) = delete;
    MVST2Library& operator=(const MVST2Library&) = delete;

    Vst2::AEffect* CreateEffect(Vst2::audioMasterCallback callback) const;
    // The product interface function the library exports, or null.
    MPluginInterfaceFunction GetInterfaceFunction() const noexcept { return fInterface; }

private:
    void* fHandle = nullptr;
    Vst2::AEffect* (*fEntry)(Vst2::audioMasterCallback) = nullptr;
    MPluginInterfaceFunction fInterface = nullptr;
};

// One effect instance as the host sees it, closed by the destructor.
class MVST2Instance {
public:
    // Creates, sets rate, block size and channels, and turns processing on.
    MVST2Instance(const MVST2Library& library, MVST2Transport& transport, double sampleRate, int32_t blockSize,
                  int32_t channels);
    ~MVST2Instance();
    MVST2Instance(const MVST2Instance&) = delete;
    MVST2Instance& operator=(const MVST2Instance&) = delete;

    Vst2::AEffect* GetEffect() const noexcept { return fEffect; }
    int32_t GetChannelCount() const noexcept { return fChannels; }
    Vst2::VstIntPtr Dispatch(Vst2::VstInt32 opcode, Vst2::VstInt32 index = 0, Vst2::VstIntPtr value = 0,
                             void* ptr = nullptr, float opt = 0.0f) const;

    // The state chunk's bytes; throws when the effect hands none.
    std::vector<uint8_t> GetChunk() const;
    // Throws when the effect refuses the state.
    void SetChunk(const std::vector<uint8_t>& chunk) const;
    // The effect object behind the instance (vendor-specific request with
    // the effect's unique id), or null.
    void* GetEffectObject() const;
    // The effect's tail in samples, 0 when it has none or does not say.
    int32_t GetTailSamples() const;

    // One block in place: channels[c] holds `frames` samples (up to the
    // block size) for each of the instance's channels.
    void Process(float* const* channels, int32_t frames);

    // Answers of the host callback.
    MVST2Transport& fTransport;
    int32_t fIOChanges = 0;

private:
    Vst2::AEffect* fEffect = nullptr;
    int32_t fChannels = 0;
    std::vector<std::vector<float>> fOutputs;
};
