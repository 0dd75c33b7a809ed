/*
 * Saves and loads a signal generator's settings to and from XML items, and keeps copies
 * consistent. Store hands off to Save or Load, and both branch on the mode. "Harmonics" keeps its
 * state in a "Harmonics" sub-element through StoreHarmonics and StoreHarmonicsGenerator. "Normal"
 * keeps the shape, the envelope, a "Step" sub-element and "Operations" next to the attributes. The
 * helpers follow one two-way pattern: the same call writes or reads depending on a flag or the
 * context. Load ends by freeing both samples and rebuilding the table, and ApplyPendingUpdate
 * turns host-set flags into the same rebuild.
 */
#include "dsp/MSignalGenerator.h"

#include "core/MException.h"
#include "core/MRandom.h"
#include "dsp/MSettingStore.h"
#include "io/MXMLItem.h"
#include "values/MAudioDSPNames.h"
#include "values/MEnumeration.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

struct MSignalGeneratorModeNames : MEnumeration<MSignalGeneratorModeNames> {
    static const MEnumDescription& Description();
};
// This list backs the "Mode" attribute: Save writes names through GetName and
// SignalGeneratorModeFromName reads them back.
MDEFINE_ENUMERATION(MSignalGeneratorModeNames, 0, "Normal", "Harmonics")

int32_t ClampCount(int64_t value, int32_t low, int32_t high)
{
    // Clamps in 64 bits before narrowing, so a stored count such as 5000000000 becomes high
    // instead of wrapping; (100, 1, 32) gives 32.
    return static_cast<int32_t>(std::clamp<int64_t>(value, low, high));
}

MString IndexedName(const char* prefix, int32_t index)
{
    // Builds names such as "Item3" or "Harmonic2" from a prefix and an index.
    return MString(prefix) + MString::FromInteger(index);
}

// The attribute's text, or the "value" of a sub-element of that name.
bool FindIndexedText(MXMLItem& item, const MString& name, MString& text)
{
    // A sub-element of the name is checked first and wins over an attribute of the same name; its
    // "value" attribute is required.
    if (MXMLItem* element = item.FindFirstSubItem(name)) {
        text = element->GetRequiredAttribute("value");
        return true;
    }
    if (item.HasAttribute(name)) {
        // Returns the text of the attribute that HasAttribute just found.
        text = item.GetCachedAttribute();
        return true;
    }
    // On false, text is left as the caller passed it.
    return false;
}

// Writing removes the element's old children first so stale envelope points are not kept; reading
// an absent element leaves the envelope unchanged.
void StoreEnvelopeOn(MXMLItem& parent, bool writing, const char* name, MEnvelope& envelope)
{
    if (writing) {
        MXMLItem* element = parent.GetOrCreateSubItem(name);
        element->RemoveAllSubItems();
        XMLStoreContext context{1, element};
        envelope.Store(context);
    } else if (MXMLItem* element = parent.FindFirstSubItem(name)) {
        XMLStoreContext context{0, element};
        envelope.Store(context);
    }
}

// A spectrum as compressed binary text of count floats; read tolerantly:
// short texts give zeros for the rest, bad texts zeros.
void StoreSpectrum(MXMLItem& element, bool writing, float* values, int32_t count)
{
    if (writing) {
        // count * 4 is the byte size of count floats, so 32 harmonics give 128 bytes.
        element.WriteBinaryTextFromBuffer(values, count * 4, true);
        return;
    }
    try {
        // Exceptions from a damaged text are caught here so the rest of the load goes on.
        element.ReadBinaryTextToBuffer(values, count * 4, true, 2);
    } catch (const MException&) {
    }
}

// Exactly count floats from a deflated binary text, else false.
bool ReadExactFloats(const MXMLItem& element, int32_t count, std::vector<float>& values)
{
    // Zero-filled, with one spare slot after the count floats.
    values.assign(static_cast<size_t>(count) + 1, 0.0f);
    // For count 256, wanted is 1024 bytes and the read may take up to 1028; only a result of
    // exactly 1024 succeeds, so shorter payloads fail as well.
    const int32_t wanted = count * static_cast<int32_t>(sizeof(float));
    // One float more than wanted shows a payload that is too long.
    return element.ReadBinaryTextToBuffer(values.data(), wanted + static_cast<int32_t>(sizeof(float)), true, 1) ==
           wanted;
}

} // namespace

uint8_t StepTypeFromInteger(int64_t type)
{
    // Valid types are 0 through 36; 37 or -1 both read as 0.
    return type >= 0 && type < MSignalGenerator::kStepShapeCount ? static_cast<uint8_t>(type) : 0;
}

void ReadStepTypes(MXMLItem& item, uint8_t* types, int32_t count)
{
    for (int32_t i = 0; i < count; ++i) {
        MString text;
        // Each type goes through FindIndexedText, so either an attribute or a sub-element
        // "Types<i>" counts; a missing one gives 0.
        types[i] = FindIndexedText(item, IndexedName("Types", i), text) ? StepTypeFromInteger(text.ToInteger(10)) : 0;
    }
}

int32_t SignalGeneratorModeFromName(const MString& name)
{
    return MSignalGeneratorModeNames::EnumFromName(name);
}

int32_t HarmonicDetectionModeFromName(const MString& name)
{
    return ::MHarmonicDetectionMode::EnumFromName(name);
}

void StoreIndexedFloats(XMLStoreContext& context, float* values, int32_t count, const char* prefix, int32_t first)
{
    MXMLItem& item = *context.item;
    for (int32_t i = 0; i < count; ++i) {
        const MString name = IndexedName(prefix, first + i);
        if (context.IsWriting()) {
            // Writing always uses attributes, never sub-elements.
            item.SetAttribute(name, values[i]);
            continue;
        }
        MString text;
        // The found flag is not checked, so each value is overwritten from the text whether or not
        // the name exists.
        FindIndexedText(item, name, text);
        values[i] = static_cast<float>(text.ToDouble());
    }
}

void StoreIndexedBytes(XMLStoreContext& context, uint8_t* values, int32_t count, const char* prefix, int32_t first,
                       uint8_t defaultValue)
{
    MXMLItem& item = *context.item;
    for (int32_t i = 0; i < count; ++i) {
        const MString name = IndexedName(prefix, first + i);
        if (context.IsWriting()) {
            // Only zero versus nonzero is compared with the default: with default 0, the values
            // {0, 3} remove "Types0" and write "Types1" as 3.
            if ((values[i] != 0) == (defaultValue != 0))
                item.RemoveAttribute(name);
            else
                item.SetAttribute(name, static_cast<int>(values[i]));
            continue;
        }
        MString text;
        // Absent names take defaultValue; a present one is cut to 8 bits, so "300" reads as 44.
        values[i] = FindIndexedText(item, name, text) ? static_cast<uint8_t>(text.ToInteger(10)) : defaultValue;
    }
}

MSignalGenerator::MSignalGenerator()
{
    // The shared shape tables are built before SetDefaults rebuilds this generator's table.
    BuildShapeTables();
    // With the two inserts below, the drawn shape has four points in order: (0,0), (0.25,1),
    // (0.75,-1), (1,0), one rise and fall per period.
    envelope.AddPoint(MEnvelopePoint(0, 0, 15));
    envelope.AddPoint(MEnvelopePoint(1, 0, 15));
    envelope.points.InsertAt(1, new MEnvelopePoint(0.25, 1, 12));
    envelope.points.InsertAt(2, new MEnvelopePoint(0.75, -1, 12));
    AddDefaultPoints(transform, 0, 1);
    AddDefaultPoints(amplitudeTransform, -1, 1);
    // Steps alternate 1 and -1 across all 32 slots, whatever item count is used later.
    for (int32_t i = 0; i < kMaxSteps; ++i)
        stepValues[i] = i % 2 == 0 ? 1.0f : -1.0f;
    fSmoother.SetWidth(1);
    // Runs last: it resets the remaining settings, draws a random seed and builds the table from
    // everything set above.
    SetDefaults();
    // The preset identity is bound to this object.
    fPresetIdentity.SetOwner(this, "MSignalGenerator", 0);
}

MSignalGenerator::MSignalGenerator(const MSignalGenerator& other)
{
    CopyFrom(other);
    // CopyFrom does not touch the identity, so it is bound here to the new object.
    fPresetIdentity.SetOwner(this, "MSignalGenerator", 0);
}

MSignalGenerator& MSignalGenerator::operator=(const MSignalGenerator& other)
{
    // Self-assignment is skipped; the preset identity keeps this generator as its owner.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

// Copies field by field. Plain arrays go through memcpy with their full sizes. The preset identity
// and fLock are left alone.
void MSignalGenerator::CopyFrom(const MSignalGenerator& other)
{
    mode = other.mode;
    normalize = other.normalize;
    shapePosition = other.shapePosition;
    envelope = other.envelope;
    envelopeDepth = other.envelopeDepth;
    customSampleEnabled = other.customSampleEnabled;
    std::memcpy(customTable, other.customTable, sizeof(customTable));
    customSampleDepth = other.customSampleDepth;
    smoothness = other.smoothness;
    std::memcpy(stepValues, other.stepValues, sizeof(stepValues));
    stepItemCount = other.stepItemCount;
    std::memcpy(stepTypes, other.stepTypes, sizeof(stepTypes));
    stepBaseLowest = other.stepBaseLowest;
    stepQuantization = other.stepQuantization;
    stepDepth = other.stepDepth;
    phase = other.phase;
    skew = other.skew;
    fullSkew = other.fullSkew;
    halve = other.halve;
    std::memcpy(harmonicLevels, other.harmonicLevels, sizeof(harmonicLevels));
    std::memcpy(harmonicPhases, other.harmonicPhases, sizeof(harmonicPhases));
    fundamental = other.fundamental;
    transformEnabled = other.transformEnabled;
    amplitudeTransformEnabled = other.amplitudeTransformEnabled;
    transform = other.transform;
    amplitudeTransform = other.amplitudeTransform;
    harmonicCount = other.harmonicCount;
    std::memcpy(magnitudes, other.magnitudes, sizeof(magnitudes));
    std::memcpy(phases, other.phases, sizeof(phases));
    harmonicity = other.harmonicity;
    slope = other.slope;
    fullness = other.fullness;
    fundamentalMinimum = other.fundamentalMinimum;
    seed = other.seed;
    sampleRatio = other.sampleRatio;
    sharpen = other.sharpen;
    noise = other.noise;
    clean = other.clean;
    compress = other.compress;
    harmonize = other.harmonize;
    samplePosition = other.samplePosition;
    sampleAveraging = other.sampleAveraging;
    detectionMode = other.detectionMode;
    sampleFilePath = other.sampleFilePath;
    sampleAvailable = other.sampleAvailable;
    std::memcpy(sampleMagnitudes, other.sampleMagnitudes, sizeof(sampleMagnitudes));
    std::memcpy(samplePhases, other.samplePhases, sizeof(samplePhases));
    updatePending = other.updatePending;
    harmonicsRegenerationPending = other.harmonicsRegenerationPending;
    periodLength = other.periodLength;
    periodLengthReciprocal = other.periodLengthReciprocal;
    morphFraction = other.morphFraction;
    std::memcpy(fTable, other.fTable, sizeof(fTable));
    fSmoother = other.fSmoother;
    fFFT = other.fFFT;
    fSourceSample = other.fSourceSample;
    fExtractedPeriod = other.fExtractedPeriod;
    fAnalysisMessage = other.fAnalysisMessage;
    // A copy shares a lock the owner installed; the source's own lock dies
    // with the source, so a copy of a generator that uses it takes its own.
    fLockInUse = other.fLockInUse == &other.fLock ? &fLock : other.fLockInUse;
}

void MSignalGenerator::SetDefaults()
{
    mode = SignalGeneratorModeNormal;
    envelopeDepth = 0;
    stepDepth = 0;
    stepBaseLowest = true;
    stepQuantization = 1;
    customSampleEnabled = false;
    customSampleDepth = 0;
    smoothness = 0;
    // Harmonics restart as 32 entries with only the fundamental at full level.
    harmonicCount = 32;
    std::fill(std::begin(magnitudes), std::end(magnitudes), 0.0f);
    magnitudes[0] = 1.0f;
    std::fill(std::begin(phases), std::end(phases), 0.0f);
    std::fill(std::begin(sampleMagnitudes), std::end(sampleMagnitudes), 0.0f);
    std::fill(std::begin(samplePhases), std::end(samplePhases), 0.0f);
    harmonicity = 0.5;
    slope = -0.5;
    fullness = 0.5;
    fundamentalMinimum = 0.75;
    // Every reset draws a fresh seed, so the generated harmonics differ between resets.
    seed = MRandom::Next64();
    sampleRatio = 1;
    sampleAvailable = false;
    samplePosition = 0.2;
    sampleAveraging = 1;
    detectionMode = DetectionAccurateByPitch;
    phase = skew = fullSkew = halve = 0;
    std::fill(std::begin(harmonicLevels), std::end(harmonicLevels), 0.0);
    std::fill(std::begin(harmonicPhases), std::end(harmonicPhases), 0.0);
    sharpen = noise = clean = compress = harmonize = 0;
    fundamental = 1;
    transformEnabled = false;
    amplitudeTransformEnabled = false;
    // The table is rebuilt so it matches the reset settings straight away.
    UpdateWaveTable();
}

void MSignalGenerator::Store(XMLStoreContext& context)
{
    if (context.IsWriting())
        Save(*context.item);
    else
        Load(*context.item);
}

bool MSignalGenerator::Save(MXMLItem& item)
{
    // The mode and the normalise flag are written in both modes.
    item.SetAttribute("Mode", MSignalGeneratorModeNames::GetName(mode));
    item.SetAttribute("Normalize", normalize ? 1 : 0);
    // Only the active mode's settings are written: a harmonics preset carries no shape, steps or
    // operations, and a normal one carries no harmonics.
    if (mode == SignalGeneratorModeHarmonics) {
        XMLStoreContext harmonics{1, item.GetOrCreateSubItem("Harmonics")};
        StoreHarmonics(harmonics);
        StoreHarmonicsGenerator(harmonics);
    } else {
        item.SetAttribute("value", shapePosition);
        item.SetAttribute("Smoothness", smoothness);
        item.SetAttribute("EnvelopeDepth", envelopeDepth);
        StoreEnvelopeOn(item, true, "Envelope", envelope);
        MXMLItem* step = item.GetOrCreateSubItem("Step");
        // Clearing first drops "Item" and "Types" attributes past the current count, such as those
        // left by an earlier save with 16 steps when 8 remain.
        step->Clear();
        step->SetAttribute("StepItemCount", stepItemCount);
        step->SetAttribute("StepDepth", stepDepth);
        // Defaults are left out: StepBaseLowest appears only as 0, and StepQuantization only when
        // it differs from 1. Load reads the missing attributes back as these defaults.
        if (stepBaseLowest)
            step->RemoveAttribute("StepBaseLowest");
        else
            step->SetAttribute("StepBaseLowest", 0);
        if (stepQuantization == 1)
            step->RemoveAttribute("StepQuantization");
        else
            step->SetAttribute("StepQuantization", stepQuantization);
        XMLStoreContext steps{1, step};
        StoreIndexedFloats(steps, stepValues, stepItemCount, "Item", 0);
        // Types equal to 0 are removed rather than written.
        StoreIndexedBytes(steps, stepTypes, stepItemCount, "Types", 0, 0);
        XMLStoreContext operations{1, &item};
        StoreOperations(operations);
    }
    XMLStoreContext identity{1, &item};
    // The preset ID is written in both modes.
    fPresetIdentity.StoreCurrentPresetID(identity);
    return true;
}

bool MSignalGenerator::Load(MXMLItem& item)
{
    // Cleared first so a preset without "SampleFilePath" does not inherit the previous path.
    sampleFilePath.Clear();
    mode = SignalGeneratorModeFromName(item.GetAttribute("Mode", MString()));
    // An absent "Normalize" means true; Save always writes it.
    normalize = item.HasAttribute("Normalize") ? item.GetCachedAttribute().ToInteger(10) != 0 : true;
    if (mode == SignalGeneratorModeHarmonics) {
        // GetOrCreateSubItem adds an empty "Harmonics" element when it is missing, so the reads
        // below always have an element to look in.
        XMLStoreContext harmonics{0, item.GetOrCreateSubItem("Harmonics")};
        StoreHarmonics(harmonics);
        StoreHarmonicsGenerator(harmonics);
    } else {
        if (item.HasAttribute("Smoothness"))
            smoothness = ClampToRange(item.GetCachedAttribute().ToDouble(), 0, 1);
        StoreNumber(item, false, "value", shapePosition);
        // An absent depth reads as "0".
        envelopeDepth = item.GetAttribute("EnvelopeDepth", "0").ToDouble();
        StoreEnvelopeOn(item, false, "Envelope", envelope);
        if (MXMLItem* step = item.FindFirstSubItem("Step")) {
            if (step->HasAttribute("StepItemCount"))
                stepItemCount = ClampCount(step->GetCachedAttribute().ToInteger(10), 1, kMaxSteps);
            StoreNumber(*step, false, "StepDepth", stepDepth);
            stepBaseLowest = step->HasAttribute("StepBaseLowest") ? step->GetCachedAttribute().ToInteger(10) != 0 : true;
            stepQuantization = step->HasAttribute("StepQuantization")
                                   ? static_cast<int32_t>(step->GetCachedAttribute().ToInteger(10))
                                   : 1;
            XMLStoreContext steps{0, step};
            StoreIndexedFloats(steps, stepValues, stepItemCount, "Item", 0);
            // Types are read through ReadStepTypes, which maps unknown shapes to 0, rather than
            // through StoreIndexedBytes, which Save uses to write them.
            ReadStepTypes(*step, stepTypes, stepItemCount);
        }
        XMLStoreContext operations{0, &item};
        StoreOperations(operations);
    }
    XMLStoreContext identity{0, &item};
    fPresetIdentity.StoreCurrentPresetID(identity);
    // Both samples are freed before the table is rebuilt from the loaded settings.
    fSourceSample.Free();
    fExtractedPeriod.Free();
    UpdateWaveTable();
    return true;
}

void MSignalGenerator::StoreOperations(XMLStoreContext& context)
{
    const bool writing = context.IsWriting();
    MXMLItem& item = *context.item;
    // The "Operations" element is created on reads as well, so the stores below always have an
    // element.
    MXMLItem& operations = *item.GetOrCreateSubItem("Operations");
    StoreOptionalNumber(operations, writing, "Phase", phase, 0);
    StoreOptionalNumber(operations, writing, "Skew", skew, 0);
    StoreOptionalNumber(operations, writing, "FullSkew", fullSkew, 0);
    StoreOptionalNumber(operations, writing, "Halve", halve, 0);
    StoreOptionalFlag(operations, writing, "TransformEnable", transformEnabled, false);
    StoreOptionalFlag(operations, writing, "AmplitudeTransformEnable", amplitudeTransformEnabled, false);
    // Harmonic2 through Harmonic8 map to slots 0 through 6 of harmonicLevels and harmonicPhases.
    for (int32_t n = 2; n <= 8; ++n) {
        StoreOptionalNumber(operations, writing, IndexedName("Harmonic", n), harmonicLevels[n - 2], 0);
        StoreOptionalNumber(operations, writing, IndexedName("HarmonicPhase", n), harmonicPhases[n - 2], 0);
    }
    StoreOptionalNumber(operations, writing, "Fundamental", fundamental, 1);
    if (writing) {
        // The custom sample is saved only when enabled with a depth above 1e-8, as the raw 8192
        // floats (32768 bytes).
        if (customSampleEnabled && customSampleDepth > 1e-8) {
            MXMLItem* custom = item.GetOrCreateSubItem("CustomSample");
            custom->SetAttribute("Depth", customSampleDepth);
            custom->WriteBinaryTextFromBuffer(customTable, sizeof(customTable), true);
        }
    } else {
        // Values read are clamped: the four shape operations and the harmonic levels to -1..1, the
        // harmonic phases to 0..1.
        phase = ClampToRange(phase, -1, 1);
        skew = ClampToRange(skew, -1, 1);
        fullSkew = ClampToRange(fullSkew, -1, 1);
        halve = ClampToRange(halve, -1, 1);
        for (int32_t i = 0; i < 7; ++i) {
            harmonicLevels[i] = ClampToRange(harmonicLevels[i], -1, 1);
            harmonicPhases[i] = ClampToRange(harmonicPhases[i], 0, 1);
        }
        if (MXMLItem* custom = item.FindFirstSubItem("CustomSample")) {
            // A sample of any other size is not ours: the one held stays.
            std::vector<float> decoded;
            if (ReadExactFloats(*custom, kTableSize, decoded)) {
                customSampleEnabled = true;
                // The depth is read only once the table has decoded to exactly 8192 floats.
                StoreNumber(*custom, false, "Depth", customSampleDepth);
                std::memcpy(customTable, decoded.data(), sizeof(customTable));
            }
        } else {
            // Without a "CustomSample" element the custom sample is disabled and its depth zeroed.
            customSampleEnabled = false;
            customSampleDepth = 0;
        }
    }
    // The two transform envelopes are stored last, in both directions, inside "Operations".
    StoreEnvelopeOn(operations, writing, "Transform", transform);
    StoreEnvelopeOn(operations, writing, "AmplitudeTransform", amplitudeTransform);
}

void MSignalGenerator::StoreHarmonics(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    if (context.IsWriting()) {
        // Only harmonicCount entries of each spectrum are written, such as 32 floats, although the
        // arrays hold 256.
        item.SetAttribute("Count", harmonicCount);
        StoreSpectrum(*item.GetOrCreateSubItem("Magnitudes"), true, magnitudes, harmonicCount);
        StoreSpectrum(*item.GetOrCreateSubItem("Phases"), true, phases, harmonicCount);
        return;
    }
    if (item.HasAttribute("Count"))
        harmonicCount = ClampCount(item.GetCachedAttribute().ToInteger(10), 1, kMaxHarmonics);
    if (MXMLItem* stored = item.FindFirstSubItem("Magnitudes")) {
        StoreSpectrum(*stored, false, magnitudes, harmonicCount);
        // "Phases" is created if it is missing and read tolerantly through StoreSpectrum.
        StoreSpectrum(*item.GetOrCreateSubItem("Phases"), false, phases, harmonicCount);
    } else {
        // Without "Magnitudes", both spectra come from indexed attributes "X<i>" and "Y<i>"
        // instead.
        StoreIndexedFloats(context, magnitudes, harmonicCount, "X", 0);
        StoreIndexedFloats(context, phases, harmonicCount, "Y", 0);
    }
}

void MSignalGenerator::StoreHarmonicsGenerator(XMLStoreContext& context)
{
    MXMLItem& item = *context.item;
    const bool writing = context.IsWriting();
    StoreNumber(item, writing, "Harmonicity", harmonicity);
    StoreNumber(item, writing, "Slope", slope);
    StoreNumber(item, writing, "Fullness", fullness);
    StoreNumber(item, writing, "FundamentalMinimum", fundamentalMinimum);
    if (writing)
        item.SetAttribute("Seed", static_cast<unsigned long long>(seed));
    else if (item.HasAttribute("Seed"))
        seed = static_cast<uint64_t>(item.GetCachedAttribute().ToInteger(10));
    StoreNumber(item, writing, "SampleRatio", sampleRatio);
    StoreNumber(item, writing, "SamplePosition", samplePosition);
    StoreOptionalNumber(item, writing, "SampleAveraging", sampleAveraging, 1);
    if (writing)
        item.SetAttribute("DetectionMode", ::MHarmonicDetectionMode::GetName(detectionMode));
    else if (item.HasAttribute("DetectionMode"))
        detectionMode = HarmonicDetectionModeFromName(item.GetCachedAttribute());
    if (writing)
        item.SetAttribute("SampleFilePath", sampleFilePath);
    else if (item.HasAttribute("SampleFilePath"))
        sampleFilePath = item.GetCachedAttribute();
    // On reading, this flag decides whether the sample spectra below are read at all.
    StoreOptionalFlag(item, writing, "SampleAvailable", sampleAvailable, false);
    if (sampleAvailable && writing) {
        // Writes harmonicCount floats of each sample spectrum.
        StoreSpectrum(*item.GetOrCreateSubItem("SampleMagnitudes"), true, sampleMagnitudes, harmonicCount);
        StoreSpectrum(*item.GetOrCreateSubItem("SamplePhases"), true, samplePhases, harmonicCount);
    } else if (sampleAvailable) {
        // Only one float per harmonic is taken; anything else keeps the values.
        std::vector<float> decoded;
        // Each pair ties an array to its element name; decoded is reused for both.
        for (auto [name, values] : {std::pair{"SampleMagnitudes", sampleMagnitudes}, std::pair{"SamplePhases", samplePhases}}) {
            MXMLItem* stored = item.FindFirstSubItem(name);
            if (stored && ReadExactFloats(*stored, harmonicCount, decoded))
                std::memcpy(values, decoded.data(), sizeof(float) * static_cast<size_t>(harmonicCount));
        }
    }
    StoreOptionalNumber(item, writing, "PostProcess.Sharpen", sharpen, 0);
    StoreOptionalNumber(item, writing, "PostProcess.Noise", noise, 0);
    StoreOptionalNumber(item, writing, "PostProcess.Clean", clean, 0);
    StoreOptionalNumber(item, writing, "PostProcess.Compress", compress, 0);
    StoreOptionalNumber(item, writing, "PostProcess.Harmonize", harmonize, 0);
    if (!writing) {
        // Clamping happens only after reading; writes keep the values as they are.
        harmonicity = ClampToRange(harmonicity, -1, 1);
        slope = ClampToRange(slope, -1, 1);
        fullness = ClampToRange(fullness, 0, 1);
        fundamentalMinimum = ClampToRange(fundamentalMinimum, 0, 1);
        sampleRatio = ClampToRange(sampleRatio, 0, 1);
        samplePosition = ClampToRange(samplePosition, 0, 1);
        sharpen = ClampToRange(sharpen, -1, 1);
        noise = ClampToRange(noise, 0, 1);
        clean = ClampToRange(clean, 0, 1);
        compress = ClampToRange(compress, 0, 1);
        harmonize = ClampToRange(harmonize, 0, 1);
    }
}

bool MSignalGenerator::ApplyPendingUpdate()
{
    // With nothing pending, the table is left untouched and false is returned.
    if (!updatePending)
        return false;
    // Both flags are cleared before the work, so each pending change is consumed once.
    updatePending = 0;
    if (harmonicsRegenerationPending) {
        harmonicsRegenerationPending = 0;
        // Magnitudes are regenerated only when the harmonics settings changed; the table rebuild
        // follows either way.
        Update();
    }
    UpdateWaveTable();
    return true;
}
