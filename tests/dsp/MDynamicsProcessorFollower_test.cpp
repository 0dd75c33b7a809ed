/*
 * Tests the level follower's attack/release envelope processor, its settings storage and its
 * side-chain filters. Follower bundles settings, processor and state. Its Prepare runs Configure,
 * ClearState and PrepareState in that order, and each test calls it after setting fields and
 * before Run, which turns power values into the envelope in place. The side-chain tests drive an
 * MDynamicsProcessorFollower through InitSideChain and SetSampleRate, then measure its biquad
 * sections with DynamicsProcessorFollowerResponse. The storage tests round-trip through MXMLItem
 * with an XMLStoreContext whose first field is 1 for writing and 0 for reading.
 */
#include "dsp/MDynamicsProcessorFollower.h"

#include "io/MXMLItem.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

using namespace MAudioFilters;

namespace {

constexpr double kDynamicsProcessorFollowerPi = 3.141592653589793;

struct Follower {
    MAttackReleaseSettings settings;
    MAttackReleaseProcessor processor;
    MAttackReleaseState state;

    // Only the sample rate is set here, so every other setting keeps the default that the first
    // test pins down.
    explicit Follower(double fs) { settings.sampleRate = fs; }
    void Prepare()
    {
        Configure(processor, settings);
        ClearState(state);
        PrepareState(processor, state);
    }
    // Runs the power values through and returns the envelope.
    std::vector<float> Run(std::vector<float> power)
    {
        // power is taken by value and overwritten, so the caller's vector is left intact and can
        // feed a second follower or run.
        Process(processor, state, power.data(), static_cast<int>(power.size()));
        return power;
    }
};

std::complex<double> DynamicsProcessorFollowerResponse(const Filter<double>& filter, double f, double fs)
{
    // z1 is z^-1 on the unit circle at f. The denominator subtracts negA1 and negA2, so those
    // fields hold the feedback coefficients with their signs flipped.
    const std::complex<double> z1 = std::polar(1.0, -2 * kDynamicsProcessorFollowerPi * f / fs);
    return (filter.b0 + filter.b1 * z1 + filter.b2 * z1 * z1) / (1.0 - filter.negA1 * z1 - filter.negA2 * z1 * z1);
}

} // namespace

TEST(LevelFollowerProcessor, DefaultsFollowAStepWithTheAttackTimeConstant)
{
    Follower f(44100);
    f.Prepare();
    // The coefficients are exp(-1/τ) with τ in samples: 44.1 samples is 1 ms of attack and 441
    // samples is 10 ms of release at 44.1 kHz.
    EXPECT_DOUBLE_EQ(f.processor.attackCoefficient, std::exp(-1 / 44.1));
    EXPECT_DOUBLE_EQ(f.state.releaseCoefficient, std::exp(-1 / 441.0));
    const std::vector<float> envelope = f.Run(std::vector<float>(200, 1.0f));
    for (int k : {1, 10, 44, 100, 200})
        EXPECT_NEAR(envelope[k - 1], 1 - std::exp(-k / 44.1), 1e-6) << k;
    // blockPeak equals the last value, which for a rising step is also the largest.
    EXPECT_FLOAT_EQ(static_cast<float>(f.state.blockPeak), envelope.back());
    // Then the release: the linear one-pole's opposite, the geometric step.
    const std::vector<float> released = f.Run(std::vector<float>(441, 0.0f));
    // 441 zeros, one release time constant, take the envelope below half its value but not to
    // zero.
    EXPECT_LT(released.back(), envelope.back() * 0.5);
    EXPECT_GT(released.back(), 0);
}

TEST(LevelFollowerProcessor, PeakHoldTrueAndDecaying)
{
    // True hold at 48 kHz: a spike keeps its height for 480 samples, and the
    // envelope (instant attack, slow release) starts to fall only then.
    Follower hold(48000);
    // 0.01 s of hold at 48 kHz is 480 samples.
    hold.settings.peakHold = 0.01;
    hold.settings.attack = 0;
    hold.settings.release = 0;
    hold.Prepare();
    std::vector<float> power(1000, 0.0f);
    // A single unit of power at sample 0, with silence after it.
    power[0] = 1.0f;
    std::vector<float> out = hold.Run(power);
    EXPECT_NEAR(out[0], 1.0f, 1e-6);
    EXPECT_NEAR(out[479], 1.0f, 1e-6);
    EXPECT_LT(out[480], 1e-6);

    // Without true hold the spike decays by exp(-1/480) per sample (power).
    Follower decay(48000);
    decay.settings.peakHold = 0.01;
    decay.settings.trueHold = false;
    decay.settings.attack = 0;
    decay.settings.release = 0;
    decay.Prepare();
    // The same spike feeds the second follower, since Run worked on a copy.
    out = decay.Run(power);
    for (int k : {1, 100, 480, 900})
        EXPECT_NEAR(out[k], std::sqrt(std::exp(-k / 480.0)), 1e-5) << k;
}

TEST(LevelFollowerProcessor, TrueRMSReachesTheMeanAfterItsLength)
{
    Follower f(44100);
    // An rmsLength of 0.01 s at 44.1 kHz is a 441-sample window.
    f.settings.rmsLength = 0.01;
    f.settings.attack = 0;
    f.settings.release = 0;
    f.Prepare();
    const std::vector<float> out = f.Run(std::vector<float>(600, 0.25f));
    // Until the window has filled, the level stays below the steady 0.5.
    EXPECT_LT(out[439], 0.5f);
    EXPECT_FLOAT_EQ(out[440], 0.5f); // 441 values: sqrt of the mean power
    EXPECT_FLOAT_EQ(out[599], 0.5f);

    // Exponential averaging approaches the power smoothly instead.
    Follower g(44100);
    g.settings.rmsLength = 0.01;
    g.settings.trueRMS = false;
    g.settings.attack = 0;
    g.settings.release = 0;
    g.Prepare();
    const std::vector<float> smooth = g.Run(std::vector<float>(441, 0.25f));
    // After one time constant of 441 samples the average reaches 1 - e^-1 of 0.25, about 0.158,
    // which is about 0.398 as amplitude.
    EXPECT_NEAR(smooth[440], std::sqrt(0.25 * (1 - std::exp(-1.0))), 1e-4);
}

TEST(LevelFollowerProcessor, AutomaticReleaseMovesBetweenItsLimits)
{
    Follower f(48000);
    f.settings.releaseTimeMode = kReleaseAutomatic;
    f.settings.attack = 0.0001;
    f.settings.release = 0.5;
    f.settings.threshold = 0.3;
    f.settings.autoReleaseSpeed = 10;
    f.Prepare();
    f.Run(std::vector<float>(48000 * 4, 1.0f));
    // releaseTime is held in samples. Four seconds at full level drive it up to the 0.5 s setting,
    // 24000 samples.
    EXPECT_DOUBLE_EQ(f.state.releaseTime, 0.5 * 48000);
    f.Run(std::vector<float>(48000 * 4, 0.0f));
    // Four seconds of silence drive it down to the 1 ms floor, 48 samples.
    EXPECT_DOUBLE_EQ(f.state.releaseTime, 0.001 * 48000);

    // "Automatic fast" climbs by a fixed step per update, up to the release.
    Follower fast(48000);
    fast.settings.releaseTimeMode = kReleaseAutomaticFast;
    fast.settings.release = 0.5;
    fast.Prepare();
    // 160 samples give ten updates, one every 16 samples.
    fast.Run(std::vector<float>(16 * 10, 1.0f));
    // The first update (sample 16) finds the envelope still below the
    // threshold and sets the shortest time, 1 ms; nine steps of 1.6 follow.
    EXPECT_NEAR(fast.state.releaseTime, 48 + 9 * 1.6, 1e-9);
}

TEST(LevelFollowerProcessor, FlatCustomShapesBehaveLikeTheOnePoles)
{
    const std::vector<float> input = [] {
        std::vector<float> v(3000);
        for (size_t i = 0; i < v.size(); ++i)
            v[i] = static_cast<float>(0.5 + 0.5 * std::sin(i * 0.01) * std::sin(i * 0.0013));
        return v;
    }();
    struct Case {
        int custom, attackTwin, releaseTwin;
    };
    // Each custom mode is paired with the fixed attack and release modes that its default shape is
    // expected to match: kCustom with kFast and kSlow, and kCustomLogarithmic with kSlowest and
    // kFast.
    const Case cases[] = {{MAttackReleaseProcessor::kCustom, MAttackReleaseProcessor::kFast, MAttackReleaseProcessor::kSlow},
                          {MAttackReleaseProcessor::kCustomLogarithmic, MAttackReleaseProcessor::kSlowest,
                           MAttackReleaseProcessor::kFast}};
    for (const Case& c : cases) {
        Follower custom(48000), twin(48000);
        custom.settings.attackMode = custom.settings.releaseMode = c.custom;
        twin.settings.attackMode = c.attackTwin;
        twin.settings.releaseMode = c.releaseTwin;
        custom.Prepare();
        twin.Prepare();
        const std::vector<float> a = custom.Run(input), b = twin.Run(input);
        // Only every 37th sample is compared.
        for (size_t i = 0; i < a.size(); i += 37)
            ASSERT_NEAR(a[i], b[i], 1e-5) << "mode " << c.custom << " at " << i;
    }
}

TEST(LevelFollowerProcessor, EveryModePairStaysBetweenTheExtremesOfItsInput)
{
    for (int attack = 0; attack < MAttackReleaseProcessor::kModeCount; ++attack) {
        for (int release = 0; release < MAttackReleaseProcessor::kModeCount; ++release) {
            // Every attack mode, release mode and release-time mode from manual to opto is
            // combined.
            for (int releaseMode = kReleaseManual; releaseMode <= kReleaseOpto; ++releaseMode) {
                Follower f(44100);
                f.settings.attackMode = attack;
                f.settings.releaseMode = release;
                f.settings.releaseTimeMode = releaseMode;
                f.Prepare();
                std::vector<float> power(4000);
                for (size_t i = 0; i < power.size(); ++i)
                    power[i] = (i / 500) % 2 == 0 ? 0.64f : 0.01f;
                const std::vector<float> out = f.Run(power);
                for (float v : out)
                    ASSERT_TRUE(v >= 0 && v <= 0.8f + 1e-6f) << attack << "/" << release << "/" << releaseMode << " " << v;
                // It has moved towards both levels.
                EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.3f) << attack << "/" << release;
            }
        }
    }
}

TEST(LevelFollowerSettings, StoreRoundTripAndReadingRules)
{
    MAttackReleaseSettings written;
    written.attack = 0.02;
    written.releaseTimeMode = kReleaseOpto;
    written.attackMode = MAttackReleaseProcessor::kCustomLogarithmic;
    written.releaseMode = MAttackReleaseProcessor::kExtreme;
    written.trueHold = false;
    written.rmsLength = 0.3;
    MXMLItem item;
    XMLStoreContext writing{1, &item};
    StoreSettings(written, writing);
    // Modes are written as names rather than numbers.
    EXPECT_EQ(item.GetAttribute("AttackMode", MString()), MString("Custom (logarithmic)"));
    EXPECT_EQ(item.GetAttribute("ReleaseTimeMode", MString()), MString("Opto"));
    // A false trueHold is left out entirely, while the true trueRMS is written as "1".
    EXPECT_FALSE(item.HasAttribute("TrueHold"));
    EXPECT_EQ(item.GetAttribute("TrueRMS", MString()), MString("1"));

    MAttackReleaseSettings read;
    XMLStoreContext reading{0, &item};
    // The same call with a reading context fills each field back in from the attributes.
    StoreSettings(read, reading);
    EXPECT_DOUBLE_EQ(read.attack, 0.02);
    EXPECT_DOUBLE_EQ(read.rmsLength, 0.3);
    EXPECT_EQ(read.releaseTimeMode, kReleaseOpto);
    EXPECT_EQ(read.attackMode, MAttackReleaseProcessor::kCustomLogarithmic);
    EXPECT_EQ(read.releaseMode, MAttackReleaseProcessor::kExtreme);
    EXPECT_FALSE(read.trueHold);

    struct Case {
        const char* attribute;
        const char* text;
        int mode;
    };
    // The fields are preset to 0 and 5, so unknown or empty text is shown to fall back to a fixed
    // mode (3 for AttackMode, 0 for ReleaseTimeMode) rather than keeping the old value.
    const Case modes[] = {{"AttackMode", "fastest", 4}, {"AttackMode", "Whatever", 3}, {"AttackMode", "", 3},
                          {"ReleaseTimeMode", "linear 2", 4}, {"ReleaseTimeMode", "nope", 0}};
    for (const Case& c : modes) {
        MXMLItem other;
        other.SetAttribute(c.attribute, c.text);
        MAttackReleaseSettings s;
        s.attackMode = 0;
        s.releaseTimeMode = 5;
        XMLStoreContext context{0, &other};
        StoreSettings(s, context);
        // The first letter of the attribute picks the field to compare.
        EXPECT_EQ(c.attribute[0] == 'A' ? s.attackMode : s.releaseTimeMode, c.mode) << c.text;
        EXPECT_FALSE(s.trueHold); // missing reads as false
        EXPECT_TRUE(s.trueRMS);   // missing keeps the value
    }

    // Stored numbers the processor cannot run with come into range.
    MXMLItem damaged;
    damaged.SetAttribute("RMSLength", "1e12");
    damaged.SetAttribute("Attack", "-3");
    damaged.SetAttribute("Threshold", "1");
    damaged.SetAttribute("PeakHold", "nan");
    MAttackReleaseSettings s;
    XMLStoreContext context{0, &damaged};
    StoreSettings(s, context);
    EXPECT_LE(s.rmsLength, 10);
    EXPECT_EQ(s.attack, 0);
    EXPECT_LT(s.threshold, 1);
    // RMSLength ends at most 10, the negative Attack at 0, a Threshold of 1 below 1 and the nan
    // PeakHold at 0.
    EXPECT_EQ(s.peakHold, 0);
}

TEST(LevelFollowerSideChain, CornersSwitchOnlyWhereTheyFilter)
{
    MDynamicsProcessorFollower follower;
    InitSideChain(follower, 48000);
    follower.SetSampleRate(48000);
    // With the defaults, neither side-chain filter is on.
    EXPECT_FALSE(IsSideChainActive(follower));

    struct Case {
        bool enabled;
        double maxF, minF, fs;
        bool lowPass, highPass;
    };
    // The low-pass switches on for 5000 Hz but not for 20000.5 Hz, nor for 19000 Hz above a 16000
    // Hz Nyquist. The high-pass switches on at 100 Hz but not at 20 or 20.9 Hz, nor at 30000 Hz
    // past Nyquist. Disabling turns both off.
    const Case cases[] = {{true, 20000.5, 20, 48000, false, false}, {true, 19000, 20, 32000, false, false},
                          {true, 5000, 20, 48000, true, false},     {true, 20000, 100, 48000, false, true},
                          {true, 20000, 20.9, 48000, false, false}, {false, 5000, 100, 48000, false, false},
                          {true, 5000, 30000, 48000, true, false}};
    for (const Case& c : cases) {
        follower.enabled = c.enabled;
        follower.maxFrequency = c.maxF;
        follower.minFrequency = c.minF;
        // SetSampleRate is what recomputes the two flags from the fields just set.
        follower.SetSampleRate(c.fs);
        EXPECT_EQ(follower.lowPassActive, c.lowPass) << c.maxF << " at " << c.fs;
        EXPECT_EQ(follower.highPassActive, c.highPass) << c.minF << " at " << c.fs;
        EXPECT_EQ(IsSideChainActive(follower), c.lowPass || c.highPass);
    }
    // The low-pass designed is the cookbook one at the resonance.
    follower.maxFrequency = 5000;
    follower.resonance = 2;
    follower.SetSampleRate(48000);
    // The cookbook low-pass has a gain equal to its Q at the corner, so a resonance of 2 gives a
    // magnitude of 2 at 5000 Hz.
    EXPECT_NEAR(std::abs(DynamicsProcessorFollowerResponse(follower.lowPass, 5000, 48000)), 2.0, 1e-6);
}

TEST(LevelFollowerSideChain, PsychoAcousticSectionAboveNyquistPassesEverything)
{
    MDynamicsProcessorFollower follower;
    InitSideChain(follower, 48000);
    // A copy, so the 48 kHz design can still be compared after the redesign.
    const Filter<double> at48k = follower.psychoSections[3];
    EXPECT_NE(at48k.b2, 0);
    // At 11025 Hz, Nyquist is 5512.5 Hz, so section 3 becomes a pass-through with b0 of 1.
    InitSideChain(follower, 11025);
    const Filter<double>& section = follower.psychoSections[3];
    EXPECT_EQ(section.b0, 1);
    // Every coefficient is cleared, b2 too: the 48 kHz design must not linger.
    EXPECT_EQ(section.b1, 0);
    EXPECT_EQ(section.b2, 0);
    EXPECT_EQ(section.negA1, 0);
    EXPECT_EQ(section.negA2, 0);
    // The version rises with the redesign.
    EXPECT_GT(section.version, at48k.version);
    for (double f : {100.0, 1000.0, 5000.0})
        EXPECT_NEAR(std::abs(DynamicsProcessorFollowerResponse(section, f, 11025)), 1.0, 1e-12);
    // The sections below Nyquist stay designed.
    EXPECT_NE(follower.psychoSections[2].b1, 0);

    // A running channel state takes the pass-through too.
    MSideChainChannelState state;
    follower.psychoAcoustic = true;
    InitSideChain(follower, 48000);
    std::vector<float> x(256, 0.5f), y(256);
    // Processing at 48 kHz fills this channel's filter taps.
    ProcessSideChain(follower, state, x.data(), y.data(), 256, false);
    InitSideChain(follower, 11025);
    EXPECT_EQ(follower.psychoSections[3].b2, 0);
    ProcessSideChain(follower, state, x.data(), y.data(), 256, false);
    // The next block after the redesign clears the stale tap of section 3.
    EXPECT_EQ(state.psychoAcoustic[3].taps[2], 0);
}

TEST(LevelFollowerSideChain, SpectralSmoothingGivesARectifiedEnvelope)
{
    MDynamicsProcessorFollower follower;
    follower.threePhase = true;
    // threePhase alone makes the side chain active, with no filter corners set.
    InitSideChain(follower, 44100);
    EXPECT_TRUE(IsSideChainActive(follower));
    MSideChainChannelState state;
    const double a = 0.5;
    const int n = 44100;
    std::vector<float> x(n), y(n);
    for (int i = 0; i < n; ++i)
        x[i] = static_cast<float>(a * std::sin(2 * kDynamicsProcessorFollowerPi * 1000 * i / 44100.0));
    // allowSmoothing is true here, so the 1 kHz sine is smoothed.
    ProcessSideChain(follower, state, x.data(), y.data(), n, true);
    double sum = 0, low = 1e9, high = -1e9;
    // Only the second half is measured, after the smoothing has settled.
    for (int i = n / 2; i < n; ++i) {
        sum += y[i];
        low = std::min<double>(low, y[i]);
        high = std::max<double>(high, y[i]);
    }
    const double mean = sum / (n - n / 2);
    EXPECT_NEAR(mean, 0.9 * a, 0.05 * a);
    EXPECT_GT(low, 0.7 * a); // never near the sine's zero crossings
    // The mean must be near 0.45, the minimum above 0.35 and the ripple under 0.15.
    EXPECT_LT(high - low, 0.3 * a);

    // Without allowSmoothing the signal passes (copied) unchanged.
    std::vector<float> copy(n);
    ProcessSideChain(follower, state, x.data(), copy.data(), n, false);
    EXPECT_EQ(copy, x);
}

TEST(LevelFollowerSideChain, StoreAndTheEqualiser)
{
    MDynamicsProcessorFollower follower;
    follower.enabled = true;
    follower.maxFrequency = 8000;
    follower.eqEnabled = true;
    MEqualizerBase::BandPoint& stored = follower.equalizer.GetBand(2);
    stored.enabled = true;
    stored.Y = 6;
    // X holds log10 of the frequency, so band 2 sits at 1500 Hz with +6 dB.
    stored.X = std::log10(1500.0);
    follower.equalizer.highPassF = 2.0;
    MXMLItem item;
    XMLStoreContext writing{1, &item};
    StoreSideChain(follower, writing, true);
    EXPECT_EQ(item.GetAttribute("SideChainMaxF", MString()).ToDouble(), 8000);
    EXPECT_EQ(item.GetAttribute("SideChainEqEnabled", MString()), MString("1"));
    MXMLItem* eq = item.FindFirstSubItem("SideChainEq");
    ASSERT_NE(eq, nullptr);
    // Values at their defaults are not written.
    EXPECT_FALSE(eq->HasAttribute("LowPassF")); // at its default
    EXPECT_TRUE(eq->HasAttribute("HighPassF"));
    EXPECT_FALSE(eq->HasAttribute("AutoListenEnabled"));
    // The bands are the graph's six "point" children.
    MXMLItem* graph = eq->FindFirstSubItem("Graph");
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->GetSubItemCount(), 6);
    EXPECT_EQ(graph->GetSubItem(2)->name, MString("point"));

    MDynamicsProcessorFollower read;
    // Band 0 is preset on so that reading is shown to replace band state rather than merge with
    // it.
    read.equalizer.GetBand(0).enabled = true;
    XMLStoreContext reading{0, &item};
    StoreSideChain(read, reading, true);
    EXPECT_TRUE(read.enabled);
    EXPECT_DOUBLE_EQ(read.maxFrequency, 8000);
    EXPECT_FALSE(read.equalizer.GetBand(0).enabled);
    EXPECT_TRUE(read.equalizer.GetBand(2).enabled);
    EXPECT_DOUBLE_EQ(read.equalizer.GetBand(2).Y, 6);
    EXPECT_DOUBLE_EQ(read.equalizer.highPassF, 2.0);

    // Settings without the equaliser element switch every band off.
    MXMLItem bare;
    bare.SetAttribute("EnabledSideChain", 1);
    XMLStoreContext bareContext{0, &bare};
    StoreSideChain(read, bareContext, true);
    for (int32_t i = 0; i < MEqualizerBase::kBandCount; ++i)
        EXPECT_FALSE(read.equalizer.GetBand(i).enabled);

    // The equaliser's sections: one per band switched on (the reset's
    // fourth band too), gain scaled by the level; probe listening replaces
    // them by one band-pass.
    MEqualizerBase& equalizer = follower.equalizer;
    // Turning band 3 off leaves band 2 as the only section.
    equalizer.GetBand(3).enabled = false;
    equalizer.SetSampleRate(48000);
    ASSERT_EQ(equalizer.bandSectionCount, 1);
    const auto gainAt1500 = [&equalizer] {
        // The gain in dB at 1500 Hz, taken from the first section's response.
        return 20 * std::log10(std::abs(DynamicsProcessorFollowerResponse(equalizer.bandSections[0], 1500, 48000)));
    };
    EXPECT_NEAR(gainAt1500(), 6, 1e-6);
    equalizer.level = 0.5f;
    // The level takes effect only after UpdateSections. A level of 0.5 halves the 6 dB to 3 dB.
    equalizer.UpdateSections();
    EXPECT_NEAR(gainAt1500(), 3, 1e-6);
    equalizer.probeListen = true;
    equalizer.probeShape = 1;
    equalizer.UpdateSections();
    EXPECT_EQ(equalizer.bandSectionCount, 1);
    EXPECT_EQ(equalizer.bandSections[0].type, kFilterBandPass);
    // Probe shape 1 gives a narrow band-pass with a Q of 0.05.
    EXPECT_NEAR(equalizer.bandSections[0].Q, 0.05, 1e-12);
    EXPECT_FALSE(equalizer.highPassOn); // no cut filters while listening
    equalizer.probeListen = false;
    // Auto listen keeps only the listened band (a band past the last is
    // the last) and switches the cut filters off.
    equalizer.autoListen = true;
    equalizer.GetBand(5).enabled = true;
    equalizer.listenedBand = 9;
    equalizer.UpdateSections();
    EXPECT_EQ(equalizer.bandSectionCount, 1);
    // listenedBand 9 lies past the last band and so maps to band 5, whose frequency is 10^X.
    EXPECT_NEAR(equalizer.bandSections[0].frequency, std::pow(10.0, equalizer.GetBand(5).X), 1e-9);
    EXPECT_FALSE(equalizer.highPassOn);
    // Without listening the high-cut (100 Hz, 24 dB/oct) runs after the
    // sections.
    equalizer.autoListen = false;
    equalizer.UpdateSections();
    EXPECT_TRUE(equalizer.highPassOn);
    // Two sections make up the 24 dB/oct cut.
    EXPECT_EQ(equalizer.highPassCount, 2);
}
