// Stored level-follower, side-chain, equaliser and MIDI reset settings from
// presets and states: any XML must load (or throw MException), and the
// processing set up from what it loaded must run without reading or
// writing outside its buffers or producing values that never settle.

#include "core/MException.h"
#include "dsp/MDynamicsProcessorFollower.h"
#include "dsp/MMIDIProcessor.h"
#include "fuzz/XMLFuzzSupport.h"
#include "io/MXMLItem.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    MXMLItem root;
    if (!LoadFuzzedXML(data, size, root))
        return 0;
    static std::unique_ptr<MDynamicsProcessorFollower> follower = std::make_unique<MDynamicsProcessorFollower>();
    static std::unique_ptr<MAttackReleaseProcessor> processor = std::make_unique<MAttackReleaseProcessor>();
    static float block[512];
    XMLStoreContext context{0, &root};
    try {
        MAttackReleaseSettings settings;
        StoreSettings(settings, context);
        settings.sampleRate = 48000;
        Configure(*processor, settings);
        MAttackReleaseState state;
        ClearState(state);
        PrepareState(*processor, state);
        for (int i = 0; i < 512; ++i)
            block[i] = static_cast<float>((i % 64) / 64.0);
        Process(*processor, state, block, 512);
        for (float v : block) {
            if (!std::isfinite(v))
                std::abort();
        }
    } catch (const MException&) {
    }
    try {
        StoreSideChain(*follower, context, true);
        InitSideChain(*follower, 44100);
        follower->SetSampleRate(44100);
        UpdateSideChainEq(*follower);
        follower->psychoAcoustic = follower->threePhase = follower->eqEnabled = true;
        MSideChainChannelState channel;
        for (int i = 0; i < 512; ++i)
            block[i] = static_cast<float>(std::sin(i * 0.1));
        ProcessSideChain(*follower, channel, block, block, 512, true);
    } catch (const MException&) {
    }
    try {
        MMIDIResetProcessor reset;
        reset.Store(context);
        if (reset.minNote < 0 || reset.maxNote > 127 || reset.channel < 0 || reset.channel > 16)
            std::abort();
    } catch (const MException&) {
    }
    return 0;
}
