#pragma once
// Special parameters: one rich settings object (an ADSR envelope, a signal
// generator) exposed as a fixed block of host parameters, one sub-parameter
// per local index. Host sets write straight into the object under the
// plug-in's processing lock and mark it changed; the object's own editor
// sends its edits back as automation. These are the custom family, which
// the modulation engine makes for its modulators ("Shape", "Envelope"),
// and the effect family, which the bridge makes from an effect's special
// declarations: the same classes with an effect to tell.

#include <cstdint>

#include "core/MEvent.h"
#include "core/MString.h"
#include "plugin/MAutomationAdapter.h"

class MADSR;
struct MEnvelope;
class MObject;
class MParameterEffect;
class MSignalGenerator;
class MSynchronizer;

// What every special parameter shares: the object's name, type 1, default
// 0.5, no units, randomisable.
// The presets of the special parameters' objects. The plug-in library links
// no presets: the preset library registers one for the process. A random
// draw of an ADSR or a whole signal generator first offers the object to
// it; without it, or when it took nothing, the object is drawn at random.
class MSpecialParameterPresets {
public:
    virtual ~MSpecialParameterPresets() = default;
    // True when the object took a random preset or settings mixed from
    // presets.
    virtual bool Randomize(MADSR& adsr) = 0;
    virtual bool Randomize(MSignalGenerator& generator) = 0;
};
MSpecialParameterPresets* MGetSpecialParameterPresets() noexcept;
// Not owned; null removes it.
void MSetSpecialParameterPresets(MSpecialParameterPresets* presets) noexcept;

class ParameterSpecialBaseCustom;

// The editors of the special parameters' objects live in the GUI library,
// which the plug-in library does not link: the editor library registers one
// binder for the process. Without it no editor is connected and envelope
// graphs cannot be declared.
class MSpecialParameterEditors {
public:
    virtual ~MSpecialParameterEditors() = default;
    // Connects the edits of the parameter's editor control to the host
    // (its own earlier handlers removed first).
    virtual void Attach(ParameterSpecialBaseCustom& parameter) = 0;
    // Brings the parameter's editor control up to date.
    virtual void Update(ParameterSpecialBaseCustom& parameter) = 0;
    // The envelope an envelope graph object shows, or null.
    virtual MEnvelope* GraphEnvelope(void* graph) = 0;
};
MSpecialParameterEditors* MGetSpecialParameterEditors() noexcept;
// Not owned; null removes it.
void MSetSpecialParameterEditors(MSpecialParameterEditors* editors) noexcept;

class ParameterSpecialMainBase : public MAutomationAdapter {
public:
    // join(group name, object name).
    MString GetParameterGroupName(int32_t index) override;
    MString GetParameterName(int32_t index) override;
    MString GetParameterUnitsName(int32_t index) override;
    int32_t GetParameterType(int32_t index) override;
    double GetParameterDefaultValue(int32_t index) override;
    bool IsRandomizable() override;
    void SetParameterInterpolation(int32_t index, bool on) override;
    double GetParameter(int32_t index) override;
    MString GetParameterValueName(int32_t index) override;
    MString GetParameterValueNameFrom01(int32_t index, double value) override;
    double ParseParameterValueName(int32_t index, const MString& text) override;

    MString fObjectName;

protected:
    // What a concrete class says about sub-parameter `index`: its name, its
    // normalised value, the text of the stored value that x maps to, and the
    // normalised value of a typed text.
    virtual MString SubName(int32_t index) = 0;
    virtual double SubGet(int32_t index) = 0;
    virtual MString SubText(int32_t index, double x) = 0;
    virtual double SubParse(int32_t index, const MString& text) = 0;
};

// The object and the place of its editor control, two events as the
// ordinary custom parameters have, and the processing lock every set and
// randomisation runs under. With an effect (the effect family) the lock is
// only tried and every stored value tells the effect (parameter -1).
class ParameterSpecialBaseCustom : public ParameterSpecialMainBase {
public:
    // Sets take the lock (the custom family throws "Could not acquire lock."
    // when it cannot be had; the effect family goes on without it), store,
    // then announce; an index out of the block is ignored. On the host's
    // audio thread both families only try the lock and go on without it.
    void SetParameter(int32_t index, uint8_t quiet, double value) override;
    void Randomize(double amount) override;
    // Through the registered editor binder, while an editor control exists.
    void AttachEditor() override;
    // The custom family also posts its update-editor event.
    void UpdateEditor() override;

    // The editor control in the slot, or null.
    void* GetEditorControl() const { return fEditorSlot ? *fEditorSlot : nullptr; }
    // What the editor's events come from: the editor control, or null.
    virtual void* GetEditedObject() const { return GetEditorControl(); }

    // Handlers of editor events: every sub-parameter, sub-parameter 0, the
    // first ten, the item's sub-parameter (WithChange: sent beside its value
    // first), the even (2 item) and odd (2 item + 1) sub-parameters, and the
    // level (10 + 2 item) and phase (11 + 2 item) of the harmonics
    // generator's harmonic item, for its 64 harmonics.
    void OnEditorSendAll(MOnNotifyParams*);
    void OnEditorSendFirst(MOnNotifyParams*);
    void OnEditorSendFirstTen(MOnNotifyParams*);
    void OnEditorSendItem(MOnItemParams<int>* params);
    void OnEditorSendItemWithChange(MOnItemParams<int>* params);
    void OnEditorSendEven(MOnItemParams<int>* params);
    void OnEditorSendOdd(MOnItemParams<int>* params);
    void OnEditorSendHarmonicLevel(MOnItemParams<int>* params);
    void OnEditorSendHarmonicPhase(MOnItemParams<int>* params);

    // The place where the object's editor control is held while an editor
    // exists (null when none may exist).
    MObject** fEditorSlot = nullptr;
    // The plug-in's processing lock (set by the creator; none for an
    // object no plug-in processes).
    MSynchronizer* fLock = nullptr;
    // The effect family's effect; null in the custom family.
    MParameterEffect* fEffect = nullptr;
    // Handlers refresh the editor (main thread).
    MOnNotifyEvent fUpdateEditorEvent;
    // Handlers react to every stored value, on the setting thread.
    MOnNotifyEvent fChangedEvent;

protected:
    // Stores the value x maps to; false when nothing is to be announced.
    virtual bool SubStore(int32_t index, double x) = 0;
    // The object's own randomisation under the lock; false when nothing
    // changed.
    virtual bool RandomizeObject(double amount) = 0;
    // Whether a quiet set still queues the editor refresh.
    virtual bool AnnouncesQuietSets() const { return false; }
    void Announce(uint8_t quiet);
};

// An ADSR's sub-parameters as a table of slots: each is a time, a level
// (shown in percent or decibels), a shape, a rate, or the parameter's own
// value, and points at the field it stores into.
class ParameterADSRBase : public ParameterSpecialBaseCustom {
public:
    enum SlotKind : uint8_t { kTime, kLevel, kLevelDecibels, kShape, kRate, kOwn };
    struct Slot {
        const char* name; // null: "Reserved " and the index
        SlotKind kind;
        double* field;
    };

    bool IsParameterInterpolated(int32_t index) override;

    MADSR& fADSR;

protected:
    ParameterADSRBase(MADSR& adsr, const Slot* slots, int32_t count);
    MString SubName(int32_t index) override;
    double SubGet(int32_t index) override;
    MString SubText(int32_t index, double x) override;
    double SubParse(int32_t index, const MString& text) override;
    bool SubStore(int32_t index, double x) override;
    // The ADSR's random settings shared by both kinds (the delay stays).
    void RandomizeTimesLevelsAndShapes();

private:
    const Slot* fSlots;
};

// The 11 sub-parameters of an ADSR: five times, sustain, smoothing, three
// shapes and a reserved value of the parameter's own (0.5 at first; its set
// touches and announces nothing).
class ParameterADSRT : public ParameterADSRBase {
public:
    static constexpr int32_t kCount = 11;
    explicit ParameterADSRT(MADSR& adsr);

    double fReserved = 0.5;

protected:
    bool RandomizeObject(double amount) override;

private:
    Slot fTable[kCount];
};

// The 21 sub-parameters of an ADSR with tremolo (effect family): seven
// times, six levels, five shapes and three rates; the reserved ones are
// kept by the parameter.
class ParameterADSR2T : public ParameterADSRBase {
public:
    static constexpr int32_t kCount = 21;
    explicit ParameterADSR2T(MADSR& adsr);

    double fReserved[kCount] = {};

protected:
    bool RandomizeObject(double amount) override;

private:
    Slot fTable[kCount];
};

// The first five points of a drawn envelope, four sub-parameters each
// ("Point {k} X", "Point {k} Y", "Point {k} curvature", "Point {k}
// smoothness"); a point the envelope does not have reads 0 and ignores sets,
// and the X of a locked point stays (effect family). Over an envelope
// (declarations of kind 4) the editor slot is the place of the envelope's
// graph object and the graph editor has a slot of its own; over an envelope
// graph (kind 5) the graph is the object and the editor slot holds its
// graph editor.
class ParameterEnvelopeT : public ParameterSpecialBaseCustom {
public:
    static constexpr int32_t kPoints = 5;
    explicit ParameterEnvelopeT(MEnvelope& envelope, void* graph = nullptr);
    bool IsParameterInterpolated(int32_t index) override;

    // The graph object and its graph editor, or null.
    void* GetGraph() const { return fGraph ? fGraph : GetEditorControl(); }
    void* GetGraphEditor() const
    {
        return fGraph ? GetEditorControl() : fGraphEditorSlot ? *fGraphEditorSlot : nullptr;
    }
    // Edits come from the graph, with or without its editor.
    void* GetEditedObject() const override { return GetGraph(); }

    MEnvelope& fEnvelope;
    // Kind 4: where the graph editor is held.
    void** fGraphEditorSlot = nullptr;

protected:
    MString SubName(int32_t index) override;
    double SubGet(int32_t index) override;
    MString SubText(int32_t index, double x) override;
    double SubParse(int32_t index, const MString& text) override;
    bool SubStore(int32_t index, double x) override;
    bool RandomizeObject(double) override { return false; }

private:
    // Kind 5: the graph object the envelope belongs to.
    void* fGraph;
};

// What one section of a signal generator stores, and how: its count, the
// word its group name ends with (none for the first section), and one
// function per question.
struct MSignalGeneratorSection {
    int32_t count;
    const char* word;
    MString (*name)(int32_t index);
    double (*get)(MSignalGenerator& generator, int32_t index);
    MString (*text)(int32_t index, double x);
    double (*parse)(int32_t index, const MString& text);
    // Answers whether the harmonics are to be built again from the
    // generator settings.
    bool (*store)(MSignalGenerator& generator, int32_t index, double x);
    // Null: the section's randomisation changes nothing.
    void (*randomize)(MSignalGenerator& generator, double amount);
};

// One section of a signal generator; each announces every set, quiet or
// not, and marks the generator changed for its next run.
class ParameterSignalGeneratorBaseT : public ParameterSpecialBaseCustom {
public:
    ParameterSignalGeneratorBaseT(MSignalGenerator& generator, const MSignalGeneratorSection& section);
    bool IsParameterInterpolated(int32_t index) override;
    MString GetParameterGroupName(int32_t index) override;

    MSignalGenerator& fGenerator;

protected:
    MString SubName(int32_t index) override;
    double SubGet(int32_t index) override;
    MString SubText(int32_t index, double x) override;
    double SubParse(int32_t index, const MString& text) override;
    bool SubStore(int32_t index, double x) override;
    bool RandomizeObject(double amount) override;
    bool AnnouncesQuietSets() const override { return true; }

private:
    const MSignalGeneratorSection& fSection;
};

// "Shape", "Custom morph", "Step sequencer", "Smoothness".
class ParameterSignalGeneratorT : public ParameterSignalGeneratorBaseT {
public:
    explicit ParameterSignalGeneratorT(MSignalGenerator& generator);
};

// "Value 1" .. "Value 32": the step values, -1 .. 1.
class ParameterSignalGeneratorStepSequencerT : public ParameterSignalGeneratorBaseT {
public:
    explicit ParameterSignalGeneratorStepSequencerT(MSignalGenerator& generator);
};

// "Shape 1" .. "Shape 32": the step types, 0 .. 36.
class ParameterSignalGeneratorStepSequencerTypesT : public ParameterSignalGeneratorBaseT {
public:
    explicit ParameterSignalGeneratorStepSequencerTypesT(MSignalGenerator& generator);
};

// "Phase", "Skew", "Full skew", "Halve", each -1 .. 1.
class ParameterSignalGeneratorTransformationsT : public ParameterSignalGeneratorBaseT {
public:
    explicit ParameterSignalGeneratorTransformationsT(MSignalGenerator& generator);
};

// "Level 1", "Phase 1" .. "Level 7", "Phase 7": the shape harmonics, levels
// -1 .. 1 and phases 0 .. 1 (effect family).
class ParameterSignalGeneratorShapeHarmonicsT : public ParameterSignalGeneratorBaseT {
public:
    explicit ParameterSignalGeneratorShapeHarmonicsT(MSignalGenerator& generator);
};

// The harmonics generator: its ten settings ("Generator - Harmonicity" ..
// "Post-processor - Harmonize"), then level and phase of 64 harmonics
// (effect family, declarations of kind 1).
class ParameterSignalGeneratorHarmonicsT : public ParameterSignalGeneratorBaseT {
public:
    explicit ParameterSignalGeneratorHarmonicsT(MSignalGenerator& generator);
};
